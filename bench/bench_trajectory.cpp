// Throw and launch solving over a flat floor and over the DEMO level, 2,000
// seeded release and target pairs each: the angle search against the closed
// form of the same flight, and the player's, the bot's and the launcher's
// solves against a brute-force scan of every 0.1 degree over the same query.
// Counters: segment tests per solve, the mean miss above or below the aimed
// point when the flight is over it (m), and the 99th percentile of one solve
// (us).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Monster/actions/Trajectory.h"
#include "Percentiles.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"

namespace {

// Release and target pairs a row solves (a few in a smoke run).
const int kPairs = bench::Sized(2000, 40);
constexpr float kFloor = 0.0f;

struct Pair {
  Vec3 release, target;
};

const std::vector<Pair>& Pairs() {
  static const std::vector<Pair> pairs = [] {
    std::mt19937 rng(20261215);
    std::uniform_real_distribution<float> dist(3, 35), turn(0, 6.2831855f), height(-2, 3);
    std::vector<Pair> p(kPairs);
    for (Pair& x : p) {
      const float d = dist(rng), a = turn(rng);
      x.release = {0, 1.6f, 0};
      x.target = {d * std::sin(a), std::max(kFloor, height(rng)), d * std::cos(a)};
    }
    return p;
  }();
  return pairs;
}

// The DEMO level baked in-process, current for the level's flight query.
HeadlessWorld& DemoWorld() {
  static std::unique_ptr<HeadlessWorld> world;
  static LevelMembers members;
  if (world) return *world;
  level::LevelDesc desc;
  std::string error;
  level::ReadLevelDesc(SQ_SOURCE_DIR "/data/levels/DEMO/level.txt", desc, error);
  level::BakeOptions options;
  options.lighting = false;
  level::BakeLevel(desc, options, members, error);
  world = std::make_unique<HeadlessWorld>();
  world->Load(members);
  return *world;
}

// Pairs on the DEMO ground: a soldier's hand 1.6 above a point of the yard,
// a target on the ground 3 to 35 away (walls and roofs in between).
const std::vector<Pair>& DemoPairs() {
  static const std::vector<Pair> pairs = [] {
    HeadlessWorld& w = DemoWorld();
    std::mt19937 rng(20261215);
    const float e = std::min(w.m_Extent * 0.6f, 40.0f);
    std::uniform_real_distribution<float> xz(-e, e), dist(3, 35), turn(0, 6.2831855f);
    std::vector<Pair> p(kPairs);
    for (Pair& x : p) {
      Vec3 from{xz(rng), 50, xz(rng)}, ground = from;
      DropPointToGround(from, ground, &w);
      x.release = ground + Vec3{0, 1.6f, 0};
      const float d = dist(rng), a = turn(rng);
      Vec3 to{ground.x + d * std::sin(a), 50, ground.z + d * std::cos(a)}, landing = to;
      DropPointToGround(to, landing, &w);
      x.target = landing;
    }
    return p;
  }();
  return pairs;
}

// The low-arc angle of the closed form, or NaN out of reach.
float ClosedFormAngle(float v, float x, float h) {
  const float g = kArcGravity, v2 = v * v;
  const float root = v2 * v2 - g * (g * x * x + 2 * h * v2);
  if (root < 0) return std::nanf("");
  return std::atan((v2 - std::sqrt(root)) / (g * x));
}

float Horizontal(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }

// How far above or below the target the flight passes when it is over it
// (open air, plain gravity); 1e9 when it never gets there.
float MissAtTarget(const Vec3& release, const Vec3& velocity, const Vec3& target) {
  const float flat = std::hypot(velocity.x, velocity.z);
  if (!(flat > 1e-6f)) return 1e9f;
  const float t = Horizontal(release, target) / flat;
  const float y = release.y + velocity.y * t - 0.5f * kArcGravity * t * t;
  return std::fabs(y - target.y);
}

void BM_FindLaunchAngle(benchmark::State& state) {
  const auto& pairs = Pairs();
  for (auto _ : state)
    for (const Pair& p : pairs) {
      float angle, best;
      int branch;
      benchmark::DoNotOptimize(FindLaunchAngle(20, p.target.y - p.release.y, Horizontal(p.release, p.target), angle,
                                               best, branch, 1, false));
    }
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_FindLaunchAngle);

// Yardstick: the closed form of the same low arc.
void BM_ClosedFormAngle(benchmark::State& state) {
  const auto& pairs = Pairs();
  for (auto _ : state)
    for (const Pair& p : pairs)
      benchmark::DoNotOptimize(ClosedFormAngle(20, Horizontal(p.release, p.target), p.target.y - p.release.y));
  state.SetItemsProcessed(state.iterations() * kPairs);
}
BENCHMARK(BM_ClosedFormAngle);

enum Solver { kPlayer, kBot, kLaunch };

// The thread's own CPU time in microseconds: on a busy machine the wall
// clock's tail is the scheduler's, not the solver's.
double ThreadMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

// range(1): 0 the flat floor, 1 the DEMO level.
void BM_Solve(benchmark::State& state) {
  const Solver solver = Solver(state.range(0));
  const bool demo = state.range(1) == 1;
  if (demo) SetCurrentCollisionWorld(&DemoWorld());
  const auto& pairs = demo ? DemoPairs() : Pairs();
  PlaneQuery plane(kFloor);
  LevelArcQuery level;
  ArcQuery& floor = demo ? static_cast<ArcQuery&>(level) : plane;
  std::vector<double> us, cpu;
  double error = 0;
  std::int64_t solved = 0;
  for (auto _ : state) {
    for (const Pair& p : pairs) {
      ArcSolution s;
      ThrowRange range;
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadMicros();
      const bool ok = solver == kLaunch ? SolveLaunch(floor, p.release, p.target, {0, 0, 1}, 76, 1, false, s)
                                        : SolveThrow(floor, p.release, p.target, {0, 0, 1}, 22,
                                                     solver == kPlayer ? &range : nullptr, s);
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      cpu.push_back(ThreadMicros() - c0);
      if (!ok) continue;
      error += MissAtTarget(p.release, s.velocity, s.target);
      ++solved;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  state.counters["tests_per_solve"] = double(floor.tests) / double(state.iterations() * kPairs);
  state.counters["miss_at_target_m"] = solved ? error / double(solved) : 0;
  bench::Percentiles(state, us);
  bench::Percentiles(state, cpu, "cpu_");
}
BENCHMARK(BM_Solve)
    ->ArgsProduct({{kPlayer, kBot, kLaunch}, {0, 1}})
    ->ArgNames({"player0_bot1_launch2", "plane0_demo1"});

// Yardstick: every 0.1 degree from -30 to 80 at the top speed, traced over
// the same floor; the angle whose landing comes nearest wins.
void BM_BruteForce(benchmark::State& state) {
  const bool demo = state.range(0) == 1;
  if (demo) SetCurrentCollisionWorld(&DemoWorld());
  const auto& pairs = demo ? DemoPairs() : Pairs();
  PlaneQuery plane(kFloor);
  LevelArcQuery level;
  ArcQuery& floor = demo ? static_cast<ArcQuery&>(level) : plane;
  std::vector<double> us, cpu;
  double error = 0;
  for (auto _ : state) {
    for (const Pair& p : pairs) {
      const auto t0 = std::chrono::steady_clock::now();
      const double c0 = ThreadMicros();
      const Vec3 dir = HorizontalDirection(p.release, p.target, {0, 0, 1});
      float best = 1e9f;
      for (int tenth = -300; tenth <= 800; ++tenth) {
        const float angle = float(tenth) * 0.1f * 0.017453292f;
        const Vec3 v = VelocityAlong(dir, angle, 22);
        Vec3 end;
        // The same query's work: the flight is traced over the floor too.
        TraceArc(floor, p.release, v, p.target.y, true, end);
        best = std::min(best, MissAtTarget(p.release, v, p.target));
      }
      us.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
      cpu.push_back(ThreadMicros() - c0);
      error += best;
    }
  }
  state.SetItemsProcessed(state.iterations() * kPairs);
  state.counters["tests_per_solve"] = double(floor.tests) / double(state.iterations() * kPairs);
  state.counters["miss_at_target_m"] = error / double(state.iterations() * kPairs);
  bench::Percentiles(state, us);
  bench::Percentiles(state, cpu, "cpu_");
}
BENCHMARK(BM_BruteForce)->Arg(0)->Arg(1)->ArgName("plane0_demo1")->Iterations(1);

}  // namespace
