// The frame driver's own cost per frame, without any subsystem behind its
// seams: 16 sides of 30 actors (real actors whose own tick is a counter)
// walked by the clock, the side passes and the health upkeep, 64 level
// objects stepped and ticked; and the cost of one clock query.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/CompositionRoot.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "objects/WorldObject.h"

namespace {

// An actor whose tick only counts: the frame's walk is what is measured.
class SmallActor : public ZMonster {
 public:
  SmallActor() : ZMonster(0, {0, 0, 0}, "bench.act", false) {}
  void Tick(float dt) override { t += dt; }
  float t = 0;
};

class SmallObject : public WorldObject {
 public:
  bool Step(float) override {
    ++steps;
    return false;
  }
  void Tick(float) override { ++steps; }
  int steps = 0;
};

double g_now = 0;
double BenchClock() { return g_now; }

class Shell {
 public:
  explicit Shell(bool paused) {
    SetLogSilent(true);
    ConnectGame();
    app_ = std::make_unique<GameApplication>();
    gMultiPlayer = new MultiPlayerManager(&AppMultiPlayerHooks::Instance());
    TimeManager::SetClock(&BenchClock);
    gTimeManager = new TimeManager;
    app_->CreateLevelLists();
    for (int s = 1; s < 16; ++s) gMultiPlayer->AddSide(true);
    for (int i = 0; i < 16 * 30; ++i) {
      actors_.push_back(std::make_unique<SmallActor>());
      gMultiPlayer->AddMember(i / 30, actors_.back().get());
    }
    for (int i = 0; i < 64; ++i) app_->m_Objects->PushBack(&objects_[i % 8]);
    SetGameType(GameKind::Campaign);
    GameState = FrameMode::Tactical;
    HUDState = ScreenId::MainHud;
    app_->m_Pauser.m_Pause = paused;
  }
  ~Shell() {
    app_->m_Objects->Clear();
    for (auto& a : actors_) gMultiPlayer->RemoveMember(a->SideIndex, a.get());
    actors_.clear();
    delete gTimeManager;
    gTimeManager = nullptr;
    TimeManager::SetClock(nullptr);
    delete gMultiPlayer;
    gMultiPlayer = nullptr;
    app_.reset();
    DisconnectGame();
    SetLogSilent(false);
  }

 private:
  std::unique_ptr<GameApplication> app_;
  std::vector<std::unique_ptr<SmallActor>> actors_;
  SmallObject objects_[8];
};

void BM_TacticalFrame(benchmark::State& state) {
  Shell shell(state.range(0) != 0);
  for (auto _ : state) {
    g_now += 0.016;
    FrameStep();
  }
  state.SetLabel(state.range(0) ? "paused" : "running");
}
BENCHMARK(BM_TacticalFrame)->Arg(0)->Arg(1);

void BM_ClockQuery(benchmark::State& state) {
  TimeManager::SetClock(nullptr);
  TimeManager clock;
  for (auto _ : state) benchmark::DoNotOptimize(clock.QueryElapsed());
}
BENCHMARK(BM_ClockQuery);

}  // namespace
