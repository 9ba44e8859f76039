// The throw cursor's arc, rebuilt every frame in the throw mode, on the
// DEMO level (999 steps at most, each a segment query) beside the same arc
// in open air: the stepping alone, the yardstick.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Monster/actions/Trajectory.h"
#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "tactical/controller/ThrowArc.h"

namespace {

struct Demo {
  LevelMembers members;
  std::unique_ptr<HeadlessWorld> world;
};

Demo& DemoLevel() {
  static Demo demo = [] {
    Demo d;
    level::LevelDesc desc;
    std::string error;
    level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", desc, error);
    level::BakeOptions options;
    options.lighting = false;
    level::BakeLevel(desc, options, d.members, error);
    d.world = std::make_unique<HeadlessWorld>();
    d.world->Load(d.members);
    return d;
  }();
  return demo;
}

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
