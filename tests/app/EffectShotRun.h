// The running game held against golden pictures of its effects: the demo
// level entered at an hour, the tactical screen without the HUD, the game
// stepped in fixed steps of 1/60 s with seeded draws, so every run reaches
// the same frame.
#pragma once
#include "DemoShotRun.h"
#include "app/TimeManager.h"
#include "core/Random.h"
#include "effects/EffectManager.h"
#include "game/GameModes.h"

namespace apptest {

// The whole game; the tactical screen stays without the HUD.
class EffectShotRun : public DemoShotRunOf<ShellHooks> {
 protected:
  EffectShotRun() { startStep_ = 1.0f / 60; }
  void Step(GameApplication* app, int frames = 1, float seconds = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) {
      gTimeManager->ForceNextStep(seconds);
      RunFrames(app, 1);
    }
  }
  // The same steps, none of them drawn (what nobody looks at).
  void StepHeadless(GameApplication* app, int frames, float seconds = 1.0f / 60) {
    for (int i = 0; i < frames; ++i) {
      gTimeManager->ForceNextStep(seconds);
      StepUndrawn(app);
    }
  }
  // The same steps, only the last one drawn: the picture to compare.
  void StepToPicture(GameApplication* app, int frames) {
    StepHeadless(app, frames - 1);
    Step(app);
  }
  template <class Done>
  bool StepUntil(GameApplication* app, Done done, int most = 600, bool drawn = true) {
    for (int i = 0; i < most; ++i) {
      if (done()) return true;
      if (drawn)
        Step(app);
      else
        StepHeadless(app, 1);
    }
    return done();
  }
  // The console's slide in fixed steps too, so a slow machine (or the
  // sanitizers) reaches the same frame.
  bool Close(GameApplication* app) {
    gConsole->Close();
    for (int i = 0; i < 500 && IsConsoleOpen(); ++i) Step(app);
    return !IsConsoleOpen();
  }
  GameApplication* Start(int hour = 12) {
    GameApplication* app = StartInDemo(hour, GameKind::Skirmish);
    if (!app) return nullptr;
    EXPECT_NE(gEffectManager, nullptr) << "the game's effect manager";
    return gEffectManager ? app : nullptr;
  }
  // The draws from here on are the same in every run.
  static void Seed() {
    SeedRandom(11);
    SeedLooksRandom(5);
  }
};

}  // namespace apptest
