// The frame driver's own cost per frame, without any subsystem behind its
// hooks: 16 sides of 30 small stand-in actors walked by the clock, the side
// passes and the health upkeep; and the cost of one clock query.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Monster/objects/ActorInterface.h"
#include "MultiPlayer/Manager.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/TimeManager.h"
#include "core/SafeList.h"

namespace {

struct SmallActor {
  float health = 100;
  float t = 0;
  int ticks = 0;
};

SmallActor* Of(const WorldObject* o) { return reinterpret_cast<SmallActor*>(const_cast<WorldObject*>(o)); }

struct BenchHooks : ShellHooks {
  void BodyUpdate(WorldObject* a, float game) override { Of(a)->health -= game * 0.001f; }
};

double g_now = 0;
double BenchClock() { return g_now; }

class Shell {
 public:
  explicit Shell(bool paused) {
    WorldObjectHooks::Reset();
    WorldObjectHooks& w = WorldObjectHooks::Get();
    w.isDead = [](const WorldObject* o) { return Of(o)->health <= 0; };
    w.update = [](WorldObject* o, float dt, float) { Of(o)->t += dt; };
    w.tick = [](WorldObject* o, float) { ++Of(o)->ticks; };
    w.step = [](WorldObject* o, float) { ++Of(o)->ticks; };
    SetShellHooks(&hooks_);
    app_ = std::make_unique<GameApplication>();
    gMultiPlayer = new MultiPlayerManager(&AppMultiPlayerHooks::Instance());
    TimeManager::SetClock(&BenchClock);
    gTimeManager = new TimeManager;
    app_->CreateLevelLists();
    actors_.resize(16 * 30);
    for (int s = 1; s < 16; ++s) gMultiPlayer->AddSide(true);
    for (int i = 0; i < 16 * 30; ++i) gMultiPlayer->AddMember(i / 30, reinterpret_cast<WorldObject*>(&actors_[i]));
    for (int i = 0; i < 64; ++i) app_->m_Objects->PushBack(reinterpret_cast<WorldObject*>(&objects_[i % 8]));
    GameType = gtCampaign;
    GameState = gsTactical;
    HUDState = 0;
    app_->m_Pauser.m_Pause = paused;
  }
  ~Shell() {
    delete gTimeManager;
    gTimeManager = nullptr;
    TimeManager::SetClock(nullptr);
    delete gMultiPlayer;
    gMultiPlayer = nullptr;
    app_.reset();
    SetShellHooks(nullptr);
    WorldObjectHooks::Reset();
  }

 private:
  BenchHooks hooks_;
  std::unique_ptr<GameApplication> app_;
  std::vector<SmallActor> actors_;
  SmallActor objects_[8];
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
