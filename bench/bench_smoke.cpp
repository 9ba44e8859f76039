// One full smoke cloud (600 clusters, 3,000 puffs, 18,000 vertices of 32
// bytes) stepped by one frame of smoke time and its vertex array built,
// beside a memcpy of the same 576,000 bytes: the memory floor of any form
// that hands the puffs to the device each frame. Headless: nothing drawn,
// the cloud measures no level planes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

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

}  // namespace

BENCHMARK_MAIN();
