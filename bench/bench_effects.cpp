// The effect manager's frame: 1,000 live mixed effects (sprites, timers,
// bullets with their streaks, blood drops in flight) stepped once a frame
// and drawn,
// beside a naive form of the same work (a std::vector of unique_ptr with
// virtual steps, erase-remove and new/delete for every ended effect). The
// goal is a frame under 1 ms; each frame is also timed on its own for the
// p50 and p99 counters (microseconds). Headless: no device, the quads are
// only queued. The paired rows step ours and a naive list one right after
// the other in the same benchmark and print the ratio of their frames (ours /
// naive): the first pair holds the game's effects on both sides (the naive
// list calls the same step and draw functions on the same records), the
// second runs
// the naive loop's own steps (nothing to draw) through the manager, which
// leaves the manager's walk and sweep against the vector's.
// The effects' questions to the game (screen, pause, recorder, the sound
// manager's step) get the tactical screen's answers from a connected table,
// as the composition root connects them in the game: the defaults of an
// unconnected table note every call, which the game never pays.
// A bullet's streak shows for one frame after the bullet ends, in the
// game's draw; the naive frame draws its ended streaks too, the same work.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "effects/EffectsHooks.h"
#include "effects/ShootData.h"
#include "effects/SpriteEffect.h"
#include "render/RenderBatch.h"

namespace {

constexpr int kEffects = 1000;
constexpr float kFrame = 1.0f / 30;

// The answers of the game's connected tables on the tactical screen.
class TacticalEffectsHooks : public EffectsHooks {
 public:
  FrameMode CurrentGameState() override { return FrameMode::Tactical; }
  ScreenId CurrentHudState() override { return ScreenId::MainHud; }
  bool IsGamePaused() override { return false; }
  void RequestBulletTime(float) override {}
  bool IsModeSubject(EffItem*) override { return false; }
  void OpenSoundDevice() override {}
  void CloseSoundDevice() override {}
  void TickSoundManager(float, float) override {}
};
// Each benchmark installs it first (the slot's own set-up runs at start-up,
// in an order of its own).
void InstallTacticalHooks() {
  static TacticalEffectsHooks hooks;
  SetEffectsHooks(&hooks);
}

// A bullet flying 300 units at 900 units a second: a long streak.
ShootData Bullet() {
  ShootData b;
  b.direction = Vec3(0, 0, 1);
  b.speed = 900;
  b.flightTime = b.timeLeft = 300.0f / 900;
  b.tracer.width = 0.02f;
  b.tracer.segment = b.speed / 70;
  b.tracer.maxDistance = 299.8f;
  b.tracer.alive = true;
  return b;
}

// Keeps the mix at 1,000: a quarter of each kind, made again as they end.
void Refill() {
  EffectManager& m = *gEffectManager;
  while (m.Count(etSprite) < kEffects / 4) SpawnSpriteEffect(nullptr, Vec3(1, 2, 3), 0.01f, 1.0f, 0, nullptr, false);
  while (m.Count(etTimer) < kEffects / 4) StartEffectTimer(tfNone, 0.5f, nullptr, nullptr, false, false);
  while (m.Count(etShootData) < kEffects / 2) {
    EffItem* i = CreateShootDataItem(Bullet());
    static_cast<ShootData*>(i->data)->tracer.Init(static_cast<ShootData*>(i->data));
    i->realTime = false;
  }
}

void BM_EffectManagerFrame(benchmark::State& state) {
  InstallTacticalHooks();
  CreateEffectManager();
  Refill();
  std::vector<double> us;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    gEffectManager->ClearFrameFlag();
    gEffectManager->Tick(kFrame, kFrame);
    gEffectManager->Draw();
    WorldQuadQueue::FreeAll();
    us.push_back(bench::Since(t));
    state.PauseTiming();
    Refill();
    state.ResumeTiming();
  }
  state.counters["effects"] = double(gEffectManager->Count(-1));
  bench::Percentiles(state, us);
  FreeEffectManager();
}
BENCHMARK(BM_EffectManagerFrame)->Unit(benchmark::kMicrosecond);

// The yardstick: the same kinds of work in the plainest form.
struct Naive {
  virtual ~Naive() = default;
  virtual bool Step(float dt) = 0;
  virtual void Draw() {}
};
struct NaiveTimer : Naive {
  float left = 0.5f;
  bool Step(float dt) override { return (left -= dt) >= 0; }
};
struct NaiveSprite : Naive {
  float angle = 0;
  bool Step(float dt) override {
    angle += dt;
    return true;
  }
};
struct NaiveBullet : Naive {
  ShootData b = Bullet();
  bool Step(float dt) override {
    b.position = b.position + b.direction * (b.speed * dt);
    b.timeLeft -= dt;
    return b.timeLeft > -0.5f;
  }
};

// The naive list and its refill (which is not timed).
struct NaiveList {
  std::vector<std::unique_ptr<Naive>> list;
  NaiveList() { Refill(); }
  void Refill() {
    auto count = [&](auto* probe) {
      return std::count_if(list.begin(), list.end(),
                           [&](const auto& p) { return dynamic_cast<decltype(probe)>(p.get()) != nullptr; });
    };
    while (count(static_cast<NaiveSprite*>(nullptr)) < kEffects / 4) list.push_back(std::make_unique<NaiveSprite>());
    while (count(static_cast<NaiveTimer*>(nullptr)) < kEffects / 4) list.push_back(std::make_unique<NaiveTimer>());
    while (count(static_cast<NaiveBullet*>(nullptr)) < kEffects / 2) list.push_back(std::make_unique<NaiveBullet>());
  }
  void Frame() {
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& p) { return !p->Step(kFrame); }), list.end());
  }
};

void BM_NaiveFrame(benchmark::State& state) {
  InstallTacticalHooks();
  NaiveList naive;
  std::vector<double> us;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    naive.Frame();
    us.push_back(bench::Since(t));
    state.PauseTiming();
    naive.Refill();
    state.ResumeTiming();
  }
  bench::Percentiles(state, us);
}
BENCHMARK(BM_NaiveFrame)->Unit(benchmark::kMicrosecond);

// The naive loop's steps as the manager's items: their data are the naive
// records, stepped and deleted the same way. The manager's step pointer is
// its one indirect call, as the virtual call is the vector's: the step itself
// is called directly.
template <class T>
bool PlainStep(void* p, float dt) {
  return static_cast<T*>(p)->T::Step(dt);
}
template <class T>
void PlainFree(void* p, int) {
  delete static_cast<T*>(p);
}
template <class T>
void AddPlain(int type) {
  auto* item = new EffItem(type, new T);
  item->onStep = &PlainStep<T>;
  item->onFree = &PlainFree<T>;
  item->realTime = false;
  item->LinkInto(0);
}
void RefillPlain() {
  EffectManager& m = *gEffectManager;
  while (m.Count(etSprite) < kEffects / 4) AddPlain<NaiveSprite>(etSprite);
  while (m.Count(etTimer) < kEffects / 4) AddPlain<NaiveTimer>(etTimer);
  while (m.Count(etShootData) < kEffects / 2) AddPlain<NaiveBullet>(etShootData);
}

// The game's own effects in the naive form: each made by the game's spawner,
// taken out of the manager and stepped by a virtual call to the same step
// function on the same record, freed through its free function when it ends.
struct NaiveGame : Naive {
  EffItem* node;
  explicit NaiveGame(EffItem* item) : node(item) { node->Unlink(); }
  ~NaiveGame() override {
    if (node->onFree) node->onFree(node->data, kFreeEnded);
    delete node;
  }
  bool Step(float dt) override { return node->onStep(node->data, dt); }
  void Draw() override {
    if (node->onDraw) node->onDraw(node->data);
  }
};

struct NaiveGameList {
  std::vector<std::unique_ptr<Naive>> list;
  NaiveGameList() { Refill(); }
  void Refill() {
    auto count = [&](int type) {
      return std::count_if(list.begin(), list.end(),
                           [&](const auto& p) { return static_cast<NaiveGame*>(p.get())->node->type == type; });
    };
    while (count(etSprite) < kEffects / 4)
      list.push_back(
          std::make_unique<NaiveGame>(SpawnSpriteEffect(nullptr, Vec3(1, 2, 3), 0.01f, 1.0f, 0, nullptr, false)));
    while (count(etTimer) < kEffects / 4)
      list.push_back(std::make_unique<NaiveGame>(StartEffectTimer(tfNone, 0.5f, nullptr, nullptr, false, false)));
    while (count(etShootData) < kEffects / 2) {
      EffItem* i = CreateShootDataItem(Bullet());
      static_cast<ShootData*>(i->data)->tracer.Init(static_cast<ShootData*>(i->data));
      list.push_back(std::make_unique<NaiveGame>(i));
    }
  }
  // Stepped, the ended ones deleted, the others drawn, and the streaks of
  // the bullets that ended in this frame.
  void Frame() {
    ForgetEndedStreaks();
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& p) { return !p->Step(kFrame); }), list.end());
    for (auto& p : list) p->Draw();
    DrawEndedStreaks();
  }
};

// Ours and the naive frame alternately, which goes first alternating.
template <class NaiveKind>
void RunPaired(benchmark::State& state, void (*refill)()) {
  InstallTacticalHooks();
  CreateEffectManager();
  refill();
  NaiveKind naive;
  std::vector<double> ours, theirs, ratio;
  double sumOurs = 0, sumTheirs = 0;
  int i = 0;
  for (auto _ : state) {
    auto runOurs = [&] {
      const auto t = std::chrono::steady_clock::now();
      gEffectManager->ClearFrameFlag();
      gEffectManager->Tick(kFrame, kFrame);
      gEffectManager->Draw();
      WorldQuadQueue::FreeAll();
      ours.push_back(bench::Since(t));
    };
    auto runNaive = [&] {
      const auto t = std::chrono::steady_clock::now();
      naive.Frame();
      WorldQuadQueue::FreeAll();
      theirs.push_back(bench::Since(t));
    };
    if (i++ & 1) {
      runOurs(), runNaive();
    } else {
      runNaive(), runOurs();
    }
    sumOurs += ours.back();
    sumTheirs += theirs.back();
    ratio.push_back(ours.back() / std::max(0.001, theirs.back()));
    state.PauseTiming();
    refill();
    naive.Refill();
    state.ResumeTiming();
  }
  state.counters["effects"] = double(gEffectManager->Count(-1));
  naive.list.clear();
  bench::Percentiles(state, ours, "ours_");
  bench::Percentiles(state, theirs, "naive_");
  state.counters["ratio_of_sums"] = sumTheirs > 0 ? sumOurs / sumTheirs : 0;
  if (!ratio.empty()) {
    std::sort(ratio.begin(), ratio.end());
    state.counters["ratio_p50"] = ratio[ratio.size() / 2];
  }
  FreeEffectManager();
}

// The game's effects through the manager beside the naive list of the same
// effects with the same steps: the frame's ratio.
void BM_FramePaired(benchmark::State& state) { RunPaired<NaiveGameList>(state, &Refill); }
BENCHMARK(BM_FramePaired)->Unit(benchmark::kMicrosecond);

// The naive loop's own steps through the manager: its walk and sweep alone
// against the vector's.
void BM_ManagerPaired(benchmark::State& state) { RunPaired<NaiveList>(state, &RefillPlain); }
BENCHMARK(BM_ManagerPaired)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
