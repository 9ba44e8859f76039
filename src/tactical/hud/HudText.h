// The HUD's texts and gauge figures that follow from numbers alone.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tactical/controller/ActionNames.h"

namespace hud {
using ::ActionNameId;
// The rounds a burst of length n fires (below 1: every round loaded).
std::string BurstText(int n, int rounds, int experience);
// The cursor info's lines under a shot's burst: where it would strike and
// how likely (chance < 0: not shown), the aimed-shot hint, or why it would
// not reach; a lamp on the line of fire when nothing else is said.
struct ShotInfo {
  int mode = 0, zone = 0;
  float chance = -1;
  bool aimedHint = false, lamp = false;
};
std::vector<std::string> ShotLines(const ShotInfo& shot);
// "Speed" text of a time scale.
std::string GameSpeedText(float scale);
// The concealment indicator's y for a concealment 0..1.
int ConcealmentY(float concealment, float sy);
// The adrenaline curve's colour: white to red as adrenaline rises, blue in
// the first 30 % of a flash, blending back after.
std::uint32_t AdrenalineColour(float adrenaline, float flash, float flashLength);
// The same from an actor's adrenaline block: the flash is a medikit's
// calming (time elapsed in slot 5, its length in slot 6).
std::uint32_t AdrenalineCurveColour(const std::array<float, 7>& block);
}  // namespace hud
