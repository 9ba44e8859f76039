// The throw cursor's arc, rebuilt every frame in the throw mode, on the
// DEMO level (999 steps at most, each a segment query) beside the same arc
// in open air: the stepping alone, the yardstick.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "BakedDemo.h"
#include "Monster/actions/Trajectory.h"
#include "tactical/controller/ThrowArc.h"

namespace {

bench::BakedLevel& DemoLevel() { return bench::BakedDemo(); }

// The flight's mask against the baked level.
class DemoQuery : public ArcQuery {
 protected:
  bool TestSegment(const Vec3& a, const Vec3& b, Vec3& at) override {
    Vec3 from = a, to = b;
    SegmentHit hit;
    if (!DemoLevel().world->TestSegment(from, to, 0x1049Fu, 0xFFFFFFFFu, hit)) return false;
    at = hit.m_Point;
    return true;
  }
};

// A flight that never comes down within 999 steps: straight up, fast.
void BM_ThrowArcOnDemo(benchmark::State& state) {
  DemoLevel();  // baked before the clock runs
  DemoQuery q;
  const bool openAir = state.range(0) == 1;
  OpenAirQuery air;
  for (auto _ : state) {
    std::vector<Vec3> arc = BuildTrajectory(openAir ? static_cast<ArcQuery&>(air) : static_cast<ArcQuery&>(q),
                                            Vec3(0, 40, 0), Vec3(0.5f, 60, 0.5f), nullptr, 0.1f);
    benchmark::DoNotOptimize(arc.data());
    state.counters["points"] = double(arc.size());
  }
  state.SetLabel(openAir ? "open air (stepping only)" : "DEMO level");
}
BENCHMARK(BM_ThrowArcOnDemo)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
