// What the effects' tests stand on: a manager made for the test and hooks
// whose answers the test sets and whose calls it records.
#pragma once
#include <string>
#include <vector>

#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"

namespace fxtest {

class FakeEffectsHooks : public EffectsHooks, public RecorderStateSource {
 public:
  FrameMode gameState = FrameMode::Tactical;
  bool paused = false;
  int recorder = 0;
  std::vector<float> bulletTimes;
  std::vector<std::string> calls;
  std::vector<EffItem*> modeSubjects;
  int sentArrivals = 0, sentRemovals = 0;

  void Called(const char* hook) override { calls.emplace_back(hook); }
  FrameMode CurrentGameState() override { return gameState; }
  bool IsGamePaused() override { return paused; }
  void RequestBulletTime(float life) override { bulletTimes.push_back(life); }
  RecorderMode RecorderState() const override { return RecorderMode(recorder); }
  bool IsModeSubject(EffItem* i) override {
    for (EffItem* m : modeSubjects)
      if (m == i) return true;
    return false;
  }
  void SendBulletArrived(ShootData*, const ArrivalRecord&) override { ++sentArrivals; }
  void SendEffectRemoved(EffItem*) override { ++sentRemovals; }
};

// A manager and the fake hooks for one test. The manager frees what is still
// listed when it goes, so effect objects must be made before it.
struct EffectsWorld {
  FakeEffectsHooks hooks;
  EffectsWorld() {
    SetEffectsHooks(&hooks);
    SetRecorderStateSource(&hooks);
    CreateEffectManager();
  }
  ~EffectsWorld() {
    FreeEffectManager();
    SetEffectsHooks(nullptr);
    SetRecorderStateSource(nullptr);
  }
  EffectManager& m() { return *gEffectManager; }
  // One frame: the clock clears the flag, the frame ticks.
  void Frame(float game, float real) {
    gEffectManager->ClearFrameFlag();
    gEffectManager->Tick(game, real);
  }
};

}  // namespace fxtest
