// The frame driver's own cost per frame, without any subsystem behind its
// hooks: 16 sides of 30 model-less actors walked by the clock, the side
// passes and the health upkeep; and the cost of one clock query.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Monster/actors/ZMonster.h"
#include "Monster/objects/ObjectLists.h"
#include "Monster/objects/WorldObject.h"
#include "MultiPlayer/Manager.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "core/SafeList.h"

namespace {

struct BenchHooks : ShellHooks {
  void BodyUpdate(WorldObject*, float) override {}
};

double g_now = 0;
double BenchClock() { return g_now; }

class Shell {
 public:
  explicit Shell(bool paused) {
    SetShellHooks(&hooks_);
    app_ = std::make_unique<GameApplication>();
    gMultiPlayer = new MultiPlayerManager(&AppMultiPlayerHooks::Instance());
    TimeManager::SetClock(&BenchClock);
    gTimeManager = new TimeManager;
    app_->CreateLevelLists();
    for (int s = 1; s < 16; ++s) gMultiPlayer->AddSide(true);
    for (int i = 0; i < 16 * 30; ++i) gMultiPlayer->AddMember(i / 30, new ZMonster(i, Vec3(), nullptr, true));
    for (int i = 0; i < 64; ++i) app_->m_Objects->PushBack(new WorldObject(i, Vec3(), nullptr, true, 0, true));
    GameType = gtCampaign;
    GameState = gsTactical;
    HUDState = 0;
    app_->m_Pauser.m_Pause = paused;
  }
  ~Shell() {
    DeleteAllActors();
    DeleteAllObjects(*app_->m_Objects);
    delete gTimeManager;
    gTimeManager = nullptr;
    TimeManager::SetClock(nullptr);
    delete gMultiPlayer;
    gMultiPlayer = nullptr;
    app_.reset();
    SetShellHooks(nullptr);
  }

 private:
  BenchHooks hooks_;
  std::unique_ptr<GameApplication> app_;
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
