// The effect manager's frame: 1,000 live mixed effects (sprites, timers,
// bullets with their streaks, blood drops in flight) stepped once a frame,
// beside a naive form of the same work (a std::vector of unique_ptr with
// virtual steps, erase-remove and new/delete for every ended effect). The
// goal is a frame under 1 ms; each frame is also timed on its own for the
// p50 and p99 counters (microseconds). Headless: no device, the quads are
// only queued.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "effects/ShootData.h"
#include "effects/SpriteEffect.h"
#include "render/RenderBatch.h"

namespace {

constexpr int kEffects = 1000;
constexpr float kFrame = 1.0f / 30;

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
  CreateEffectManager();
  Refill();
  std::vector<double> us;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    gEffectManager->ClearFrameFlag();
    gEffectManager->Tick(kFrame, kFrame);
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

void BM_NaiveFrame(benchmark::State& state) {
  std::vector<std::unique_ptr<Naive>> list;
  auto refill = [&] {
    auto count = [&](auto* probe) {
      return std::count_if(list.begin(), list.end(),
                           [&](const auto& p) { return dynamic_cast<decltype(probe)>(p.get()) != nullptr; });
    };
    while (count(static_cast<NaiveSprite*>(nullptr)) < kEffects / 4) list.push_back(std::make_unique<NaiveSprite>());
    while (count(static_cast<NaiveTimer*>(nullptr)) < kEffects / 4) list.push_back(std::make_unique<NaiveTimer>());
    while (count(static_cast<NaiveBullet*>(nullptr)) < kEffects / 2) list.push_back(std::make_unique<NaiveBullet>());
  };
  refill();
  std::vector<double> us;
  for (auto _ : state) {
    const auto t = std::chrono::steady_clock::now();
    list.erase(std::remove_if(list.begin(), list.end(), [](auto& p) { return !p->Step(kFrame); }), list.end());
    us.push_back(bench::Since(t));
    state.PauseTiming();
    refill();
    state.ResumeTiming();
  }
  bench::Percentiles(state, us);
}
BENCHMARK(BM_NaiveFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
