// The spotting and light state an actor carries (who spots it, the light at
// it, the list of actors that see it), kept inside the actor record. The
// spotting code gives it its members.
#pragma once

class ZMonster;

struct SpotState {
  SpotState() = default;
  SpotState(const SpotState&) = delete;
  SpotState& operator=(const SpotState&) = delete;
  ~SpotState() { ClearSpottedBy(); }
  // Frees the list of actors that see the owner.
  void ClearSpottedBy() {}
};
