// The throw cursor's arc, rebuilt every frame in the throw mode, on the
// DEMO level (999 steps at most, each a segment query) beside the same arc
// in open air: the stepping alone, the yardstick. The world point under the
// cursor, never cached (a new frame each call), on DEMO and on a generated
// 100k-triangle level, beside Embree and a loop over every triangle on the
// same rays; per-call p50 and p99 as counters, rays per second as items;
// and the pick, Embree and the pick before the segment tree side by side
// with their ratios.
// What lies under the cursor (actors first), never cached, with demo
// soldiers standing on DEMO; the move mode's order preview each frame with
// the cursor moving, beside a bare path built between the same points.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "BakedDemo.h"
#include "BenchLevels.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "Paired.h"
#include "Percentiles.h"
#include "SoldierFolder.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "platform/window/Window.h"
#include "support/FixedViewHost.h"
#include "tactical/controller/Controller.h"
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

using Clock = std::chrono::steady_clock;
constexpr float kRayLength = 424.27502f;

double Nanoseconds(Clock::time_point t0) {
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - t0).count());
}

// An 800x600 view from above one side of the level down over its middle;
// every call is a new frame, so nothing is cached.
class PickHost : public FixedViewHost {
 public:
  explicit PickHost(float extent) : PickHost(Vec3(0, extent * 0.35f, -extent * 0.6f), Vec3(0, 0, 0)) {}
  PickHost(const Vec3& eye, const Vec3& at) : FixedViewHost(eye, at, 500.0f, true) {}
};

// Arg 0: DEMO; otherwise a generated level of that many triangles.
bench::Level& PickLevel(std::int64_t arg) { return arg == 0 ? bench::Demo() : bench::Generated(int(arg)); }

// Pixels spread over the screen, the same for every contender.
std::vector<std::pair<int, int>> Pixels() {
  std::vector<std::pair<int, int>> out;
  for (int y = 7; y < 600; y += 37)
    for (int x = 5; x < 800; x += 41) out.push_back({x, y});
  return out;
}

// The rays of those pixels (from the camera, kRayLength long).
std::vector<std::pair<Vec3, Vec3>> Rays(Controller& c) {
  std::vector<std::pair<Vec3, Vec3>> out;
  for (auto [x, y] : Pixels()) {
    Vec3 from, dir;
    if (c.ScreenRay(x, y, &from, &dir)) out.push_back({from, dir * kRayLength});
  }
  return out;
}

void BM_PickWorldPoint(benchmark::State& state) {
  bench::Level& l = PickLevel(state.range(0));
  SetCurrentCollisionWorld(l.world.get());
  PickHost host(l.world->m_Extent);
  Controller c(host);
  const auto pixels = Pixels();
  std::vector<double> ns;
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto [x, y] = pixels[i++ % pixels.size()];
    plat::window::SetCursorPos(x, y);
    c.FollowCursor();
    Vec3 p;
    const auto t0 = Clock::now();
    hits += c.PickWorldPoint(&p, 0, false);
    ns.push_back(Nanoseconds(t0));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
  state.counters["triangles"] = double(l.tris.size());
  bench::Percentiles(state, ns, "", "ns");
  c.Shutdown();
  SetCurrentCollisionWorld(nullptr);
}

void BM_PickEmbree(benchmark::State& state) {
  bench::Level& l = PickLevel(state.range(0));
  PickHost host(l.world->m_Extent);
  Controller c(host);
  const auto rays = Rays(c);
  bench::EmbreeScene scene(l.tris);
  std::vector<double> ns;
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& [from, d] = rays[i++ % rays.size()];
    const auto t0 = Clock::now();
    hits += scene.Hit(from, d);
    ns.push_back(Nanoseconds(t0));
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
  bench::Percentiles(state, ns, "", "ns");
  c.Shutdown();
}

void BM_PickLoop(benchmark::State& state) {
  bench::Level& l = PickLevel(state.range(0));
  PickHost host(l.world->m_Extent);
  Controller c(host);
  const auto rays = Rays(c);
  std::size_t i = 0, hits = 0;
  for (auto _ : state) {
    const auto& [from, d] = rays[i++ % rays.size()];
    float best = 1;
    for (const CollideTri* t : l.tris) {
      float at;
      if (t->IntersectSegment(from, d, at, false) && at < best) best = at;
    }
    hits += best < 1;
    benchmark::DoNotOptimize(best);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["hit_rate"] = double(hits) / double(state.iterations());
  c.Shutdown();
}

// Embree and the pick (arg 1: and the pick walking the grid cells, before
// the segment tree) on the same batches of 16 pixels, the order turning
// each round.
// ours_time_ratio: the pick's time over Embree's (the goal is at most 3),
// goal_met 1 when it holds. The pick's batches include moving the cursor.
void BM_PickPaired(benchmark::State& state) {
  bench::Level& l = PickLevel(state.range(0));
  SetCurrentCollisionWorld(l.world.get());
  PickHost host(l.world->m_Extent);
  Controller c(host);
  const auto pixels = Pixels();
  const auto rays = Rays(c);
  bench::EmbreeScene scene(l.tris);
  constexpr int kBatch = 16;
  std::size_t hits[3] = {};
  auto pick = [&](bool walk) {
    return [&, walk](std::size_t round) {
      l.world->m_WalkCells = walk;
      for (int k = 0; k < kBatch; ++k) {
        const auto [x, y] = pixels[(round * kBatch + std::size_t(k)) % pixels.size()];
        plat::window::SetCursorPos(x, y);
        c.FollowCursor();
        Vec3 p;
        hits[walk ? 2 : 1] += c.PickWorldPoint(&p, 0, false);
      }
      l.world->m_WalkCells = false;
    };
  };
  bench::Paired paired;
  paired.Add("embree", [&](std::size_t round) {
    for (int k = 0; k < kBatch; ++k) {
      const auto& [from, d] = rays[(round * kBatch + std::size_t(k)) % rays.size()];
      hits[0] += scene.Hit(from, d);
    }
  });
  paired.Add("ours", pick(false));
  if (state.range(1)) paired.Add("walk", pick(true));
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, kBatch);
  state.SetItemsProcessed(state.iterations() * kBatch);
  paired.Report(state);
  state.counters["goal_met"] = paired.TimeRatio(1) <= 3 ? 1 : 0;
  state.counters["hit_rate"] = double(hits[1]) / double(state.iterations() * kBatch);
  state.counters["embree_hit_rate"] = double(hits[0]) / double(state.iterations() * kBatch);
  c.Shutdown();
  SetCurrentCollisionWorld(nullptr);
}

BENCHMARK(BM_PickWorldPoint)->Arg(0)->Arg(100000);
BENCHMARK(BM_PickPaired)->Args({0, 0})->Args({100000, 0})->Args({0, 1})->Args({100000, 1});
BENCHMARK(BM_PickEmbree)->Arg(0)->Arg(100000);
BENCHMARK(BM_PickLoop)->Arg(0)->Arg(100000);

// Nine demo soldiers on DEMO round the level's middle, the first (main
// selected) in front of a camera 12 m above and 9 m behind her; every
// second one on a hostile side, unseen. Without a renderer only her body
// is skinned where she stands (the others' skins stay at the origin), so
// only she is met; their sphere tests still run. Level objects (switches,
// doors) are not loaded: a miss ends after the actors.
// Selection needs a controller to exist.
struct WithController : ActorHooks {
  bool HasController() override { return true; }
};

class Squad {
 public:
  Squad() {
    benchsupport::TheFolder();
    SetActorHooks(&hooks_);
    SetCurrentCollisionWorld(DemoLevel().world.get());
    gMultiPlayer = &sides_;
    InitActorStatics();
    const int enemy = benchsupport::AddHostileSide(sides_);
    for (int i = 0; i < 9; ++i) {
      const float angle = float(i) * 0.7f;
      const Vec3 at = Ground(i == 0 ? Vec3(0, 0, 0) : Vec3(4.0f * std::cos(angle), 0, 6.0f + 4.0f * std::sin(angle)));
      actors_.push_back(benchsupport::AddDemoSoldier(sides_, i % 2 ? enemy : 0, at));
    }
    for (ZMonster* a : actors_) a->Update(1.0f / 60, 1.0f / 60);
    SetMainSelected(actors_[0]);
    if (MainSelected() != actors_[0]) std::fprintf(stderr, "the soldier was not selected\n");
    const Vec3 me = actors_[0]->m_Position;
    host_ = std::make_unique<PickHost>(me + Vec3(0, 12, -9), me + Vec3(0, 0, 6));
  }
  ~Squad() {
    SetMainSelected(nullptr);
    benchsupport::RemoveDemoSoldiers(sides_, actors_);
    SetActorHooks(nullptr);
    gMultiPlayer = nullptr;
    SetCurrentCollisionWorld(nullptr);
  }
  static Vec3 Ground(Vec3 p) {
    p.y = 50;
    Vec3 ground = p;
    DropPointToGround(p, ground, DemoLevel().world.get());
    return ground;
  }
  ZMonster& Main() { return *actors_[0]; }
  const std::vector<ZMonster*>& Actors() const { return actors_; }
  PickHost& Host() { return *host_; }

 private:
  WithController hooks_;
  MultiPlayerManager sides_;
  std::vector<ZMonster*> actors_;
  std::unique_ptr<PickHost> host_;
};

// The screen grid plus every soldier's place on the screen.
void BM_ClassifyUnderCursor(benchmark::State& state) {
  Squad squad;
  Controller c(squad.Host());
  auto pixels = Pixels();
  for (int round = 0; round < 12; ++round)
    for (ZMonster* a : squad.Actors()) {
      float x, y;
      if (c.ProjectToScreen(a->m_Position + Vec3(0, 0.9f, 0), &x, &y)) pixels.push_back({int(x), int(y)});
    }
  std::vector<double> ns;
  std::size_t i = 0, actors = 0;
  for (auto _ : state) {
    const auto [x, y] = pixels[i++ % pixels.size()];
    plat::window::SetCursorPos(x, y);
    c.FollowCursor();
    CursorTarget t;
    const auto t0 = Clock::now();
    c.ClassifyUnderCursor(x, y, &t);
    ns.push_back(Nanoseconds(t0));
    actors += t.actor != nullptr;
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["actor_rate"] = double(actors) / double(state.iterations());
  bench::Percentiles(state, ns, "", "ns");
  c.Shutdown();
}
BENCHMARK(BM_ClassifyUnderCursor);

// Arg 0: the move mode's preview, the cursor on a new pixel each frame;
// arg 1: BuildPath alone from her to the point each of those pixels picks.
void BM_MovePreview(benchmark::State& state) {
  Squad squad;
  Controller c(squad.Host());
  c.SetMode(kModeMove, nullptr, false);
  std::vector<std::pair<int, int>> pixels;
  std::vector<Vec3> points;
  for (auto [x, y] : Pixels()) {
    plat::window::SetCursorPos(x, y);
    c.FollowCursor();
    Vec3 p;
    if (!c.PickWorldPoint(&p, 0, false)) continue;
    pixels.push_back({x, y});
    points.push_back(p + Vec3(0, 0.02f, 0));
  }
  const bool bare = state.range(0) == 1;
  ZMonster& a = squad.Main();
  std::vector<double> us;
  std::size_t i = 0, walks = 0;
  OrderPreview record;
  for (auto _ : state) {
    const std::size_t k = i++ % pixels.size();
    if (bare) {
      const auto t0 = Clock::now();
      QueuedAction* path = a.m_Path.BuildPath(points[k], a.m_Queue.GetQueuedEndWalkType(), false, 1, nullptr);
      us.push_back(bench::Since(t0));
      walks += path != nullptr;
      FreeActionList(&path);
    } else {
      plat::window::SetCursorPos(pixels[k].first, pixels[k].second);
      c.FollowCursor();
      const auto t0 = Clock::now();
      c.PreviewOrder(&record, false);
      us.push_back(bench::Since(t0));
      walks += record.Kind == ActionKind::akStep;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["walk_rate"] = double(walks) / double(state.iterations());
  bench::Percentiles(state, us);
  state.SetLabel(bare ? "BuildPath alone" : "move-mode preview");
  c.Shutdown();
}
BENCHMARK(BM_MovePreview)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
