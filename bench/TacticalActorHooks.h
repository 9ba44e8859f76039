// The actors' and senses' questions to the game, answered as the game's
// connected tables answer them on the tactical screen: the defaults of an
// unconnected table note every call (a lock and a search of the notes),
// which the game never pays. Smoke is the effects' own search (none burns
// in these benchmarks); the AI's notices go nowhere, as the tactical AI is
// not run here (bench_ai times it).
#pragma once
#include "Monster/actors/ActorHooks.h"
#include "Monster/senses/SenseHooks.h"
#include "effects/Smoke.h"
#include "game/GameModes.h"

namespace bench {

class TacticalActorHooks : public ActorHooks {
 public:
  bool IsAppRunning() override { return true; }
  ScreenId HudState() override { return ScreenId::MainHud; }
  void NotifyAiEvent(int, int, int, ZMonster*, ZMonster*) override {}
};

class TacticalSenseHooks : public SenseHooks {
 public:
  bool SmokePuffBlocks(int effect, int puff, const Vec3& from, const Vec3& to) override {
    return SmokeSphereBlocks(effect, puff, from, to);
  }
  bool FindBlockingSmoke(const Vec3& from, const Vec3& to, int* effect, int* puff) override {
    return FindSmokeSphere(from, to, effect, puff);
  }
  bool ControllerPlanning() override { return false; }
};

// Installs both for the rest of the run.
inline void InstallTacticalActorHooks() {
  static TacticalActorHooks actors;
  static TacticalSenseHooks senses;
  SetActorHooks(&actors);
  SetSenseHooks(&senses);
}

}  // namespace bench
