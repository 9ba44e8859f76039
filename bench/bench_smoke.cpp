// One full smoke cloud (600 clusters, 3,000 puffs, 18,000 vertices of 32
// bytes) stepped by one frame of smoke time and its vertex array built,
// beside a memcpy of the same 576,000 bytes: the memory floor of any form
// that hands the puffs to the device each frame. Headless: nothing drawn.
// A cloud's start on the baked DEMO level (its three planes of walls, 26,406
// segment queries) beside the same count of bare segment tests.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "BakedDemo.h"
#include "collision/CollisionWorld.h"
#include "effects/Smoke.h"

namespace {

constexpr float kFrame = 4.5f / 30;  // a 30 fps frame of smoke time

// A cloud that keeps all 600 clusters: its emitters release far faster than
// the game's and never stop, so every freed slot is taken again.
SmokeCloud& FullCloud() {
  static SmokeCloud* cloud = [] {
    SmokeTuning().clusterRate = 0.02f;
    auto* c = new SmokeCloud(Vec3(), 1e7f, 1, -1, false);
    for (int i = 0; i < 400; ++i) c->Step(0.075f);
    return c;
  }();
  return *cloud;
}

void BM_SmokeCloudFrame(benchmark::State& state) {
  SmokeCloud& c = FullCloud();
  for (auto _ : state) {
    c.Step(kFrame);
    c.BuildVertices();
    benchmark::DoNotOptimize(c.Vertices());
  }
  state.counters["clusters"] = c.LiveClusters();
  state.counters["vertices"] = c.VertexCount();
}
BENCHMARK(BM_SmokeCloudFrame)->Unit(benchmark::kMicrosecond);

void BM_MemcpyVertices(benchmark::State& state) {
  std::vector<SmokeVertex> from(kSmokeVertices), to(kSmokeVertices);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), from.size() * sizeof(SmokeVertex));
    benchmark::DoNotOptimize(to.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(from.size() * sizeof(SmokeVertex)));
}
BENCHMARK(BM_MemcpyVertices)->Unit(benchmark::kMicrosecond);

// The senses' question through a full cloud's spheres: a line of sight that
// crosses the cloud's box and one that misses it.
void BM_SmokeSightTest(benchmark::State& state) {
  SmokeCloud& c = FullCloud();
  c.RebuildDenseSpheres();
  const Vec3 a(-30, 1.6f, 0.5f), b(30, 1.6f, 0.5f), high(0, 60, 0);
  int sphere = -1;
  for (auto _ : state) {
    benchmark::DoNotOptimize(c.BlocksSight(a, b, &sphere));
    benchmark::DoNotOptimize(c.BlocksSight(a + high, b + high, &sphere));
  }
  state.counters["spheres"] = double(c.Spheres().size());
}
BENCHMARK(BM_SmokeSightTest)->Unit(benchmark::kNanosecond);

void BM_SmokeCloudStartOnDemo(benchmark::State& state) {
  bench::BakedLevel& demo = bench::BakedDemo();
  SetCurrentCollisionWorld(demo.world.get());
  for (auto _ : state) {
    SmokeCloud c(Vec3(6, 0, -4), 90, 1, -1, true);
    benchmark::DoNotOptimize(&c);
  }
  SetCurrentCollisionWorld(nullptr);
}
BENCHMARK(BM_SmokeCloudStartOnDemo)->Unit(benchmark::kMillisecond);

// The yardstick: as many bare segment tests from the same points, 40 units.
void BM_BareSegmentsOnDemo(benchmark::State& state) {
  bench::BakedLevel& demo = bench::BakedDemo();
  CollisionWorld* w = demo.world.get();
  for (auto _ : state) {
    int hits = 0;
    for (int i = 0; i < 26406; ++i) {
      const float x = float(i % 81 - 40) * 0.5f + 6, z = float(i / 81 % 81 - 40) * 0.5f - 4;
      Vec3 from(x, 0.1f, z), to(x + (i % 2 ? 40.0f : -40.0f), 0.1f, z);
      SegmentHit hit;
      hits += w->TestSegment(from, to, 0, 0x9F, hit) ? 1 : 0;
    }
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_BareSegmentsOnDemo)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
