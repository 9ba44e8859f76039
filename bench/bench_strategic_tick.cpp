// The computer sides' strategic tick: three computer sides with 50 squads
// (patrolling 20 sectors of a painted terrain, meeting, chasing, fighting,
// resting) over a generated 500-vertex route graph (a 25 x 20 lattice, so
// every re-plan searches it), and 12 player squads walking the map whose
// shadows follow them; 10,000 ticks at map speed (a game minute each),
// timed per tick with the shadows' update. Beside the yardstick, a naive
// loop of the irreducible work over flat arrays: every squad's move toward
// its goal and every pair's sight check with the same range formula.
// Counters: the p50 and p99 of a tick in microseconds, the orders standing
// at the end, and how often a side hands its orders out (a full re-plan)
// per tick.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "quest/QuestSides.h"
#include "render/Picture.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

namespace {

constexpr int kSectors = 20, kComputerSquads = 50, kPlayerSquads = 12;
constexpr int kGraphColumns = 25, kGraphRows = 20;  // 500 vertices
constexpr float kTick = 60.0f / 10000.0f;           // a game minute in strategic units

void Paint(Picture& p, int c0, int r0, int c1, int r1, int pass, int vis) {
  for (int c = c0; c < c1; ++c)
    for (int r = r0; r < r1; ++r)
      p.pixels[std::size_t(r) * kMapCells + std::size_t(c)] =
          0xff000000u | std::uint32_t(pass) << 16 | std::uint32_t(vis) << 8;
}

// A lattice of route vertices over the map, each joined to its four
// neighbours, in the route graph file's words.
std::string RouteGraphText() {
  const int n = kGraphColumns * kGraphRows;
  const auto at = [](int i) {
    return Point2{50 + 900.0f * float(i % kGraphColumns) / float(kGraphColumns - 1),
                  50 + 900.0f * float(i / kGraphColumns) / float(kGraphRows - 1)};
  };
  std::string text = "VerticesNum: " + std::to_string(n);
  std::string pass, vis;
  for (int i = 0; i < n; ++i) {
    const Point2 p = at(i);
    pass.clear(), vis.clear();
    for (int j = 0; j < n; ++j) {
      const int dc = std::abs(i % kGraphColumns - j % kGraphColumns),
                dr = std::abs(i / kGraphColumns - j / kGraphColumns);
      const bool next = dc + dr == 1;
      const Point2 q = at(j);
      pass += next ? " " + std::to_string(int(std::hypot(q.x - p.x, q.y - p.y))) : " 0";
      vis += next ? " 1" : " 0";
    }
    text += "\nVertex: " + std::to_string(i) + " Pos: " + std::to_string(int(p.x)) + " " + std::to_string(int(p.y)) +
            "\nPassWeights:" + pass + "\nVisWeights:" + vis;
  }
  return text + "\n";
}

// The world, the sides and their squads, made afresh for each run.
void MakeSides(AIManager& manager) {
  CreateStrategicWorld();
  StrategicWorld& w = *TheStrategicWorld();
  w.Clear();
  Picture terrain;
  terrain.width = terrain.height = kMapCells;
  terrain.pixels.assign(std::size_t(kMapCells) * kMapCells, 0);
  Paint(terrain, 0, 0, 512, 512, 140, 180);  // plain
  Paint(terrain, 40, 60, 200, 220, 30, 30);  // forest
  w.SetPointMap(terrain);
  std::string text = "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"T\"";
  for (int i = 0; i < kSectors; ++i) text += " Sector Name \"S" + std::to_string(i) + "\" Visible 1";
  TextReader r(text.data(), text.size(), false);
  w.ReadWorld(r);
  static const std::string graph = RouteGraphText();
  TextReader g(graph.data(), graph.size(), false);
  if (!w.ReadRouteGraph(g)) std::abort();
  std::mt19937 rng(58);
  std::uniform_real_distribution<float> coord(50, 950);
  for (int i = 0; i < kSectors; ++i) w.Sector(i)->x = coord(rng), w.Sector(i)->z = coord(rng);
  const std::string sides =
      "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 0 \"P\" HintStr \"\" SIDE 1 \"A\" HintStr \"\" SIDE 2 \"B\" HintStr \"\" "
      "SIDE 3 \"C\" HintStr \"\" END";
  TextReader s(sides.data(), sides.size(), false);
  manager.ReadSides(s);
  OrderCoefs()[otChase] = {4, 100, 1, 24, 2};
  OrderCoefs()[otRetreat] = {1, 150, 1, 24, 2};
  OrderCoefs()[otPatrol] = {3, 600, 6, 12, 2};
  ResetQuestSides();
  SetQuestSideRelation(1005, 1007, 1);
  SetQuestSideRelation(1006, 1007, 1);
  for (int slot = 1; slot <= 3; ++slot)
    for (int i = 0; i < kSectors; i += 2) SideInSlot(slot)->CreateOrder(otPatrol, (i + slot) % kSectors, 0, 0);
  for (int i = 0; i < kComputerSquads; ++i) SideInSlot(1 + i % 3)->AddSquad(coord(rng), coord(rng), 6 + i % 6);
  for (int i = 0; i < kPlayerSquads; ++i) StratSquads().push_back(std::make_unique<StratSquad>(coord(rng), coord(rng)));
  SyncPlayerShadows();
}

// The player's squads walk back and forth across the map.
void WalkPlayerSquads(int tick) {
  int i = 0;
  for (auto& q : StratSquads()) {
    const float step = ((tick / 2000 + i) % 2 ? 1.0f : -1.0f) * kTick * 20.0f;
    q->Pos.x = std::clamp(q->Pos.x + step, 50.0f, 950.0f);
    q->Pos.y = std::clamp(q->Pos.y + step * 0.5f, 50.0f, 950.0f);
    ++i;
  }
}

void FreeAll() {
  FreeStratSquads();
  FreeSides();
  ResetOrderCoefs();
  ResetQuestSides();
  FreeStrategicWorld();
}

void BM_StrategicTick(benchmark::State& state) {
  const int ticks = bench::Sized(10000, 50);
  std::vector<double> times;
  std::size_t orders = 0;
  long handOuts = 0, ticksRun = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SeedRandom(58);
    AIManager manager{AIManager::Empty{}};
    MakeSides(manager);
    times.clear();
    state.ResumeTiming();
    for (int t = 0; t < ticks; ++t) {
      WalkPlayerSquads(t);
      const auto start = std::chrono::steady_clock::now();
      SyncPlayerShadows();
      manager.Tick(kTick);
      times.push_back(bench::Since(start));
      // A side that handed its orders out this tick restarted the count.
      for (int slot = 1; slot <= 3; ++slot) handOuts += SideInSlot(slot)->NotDistributedFor == 0 ? 1 : 0;
      ++ticksRun;
    }
    state.PauseTiming();
    orders = 0;
    for (int slot = 1; slot <= 3; ++slot) orders += SideInSlot(slot)->orders.size();
    FreeAll();
    state.ResumeTiming();
  }
  bench::Percentiles(state, times);
  state.counters["orders_at_end"] = double(orders);
  state.counters["plans_per_tick"] = ticksRun ? double(handOuts) / double(ticksRun) : 0.0;
}

// The irreducible work: each squad steps toward its goal over the terrain,
// then sees every other squad with the same range formula.
void BM_NaiveTick(benchmark::State& state) {
  const int ticks = bench::Sized(10000, 50);
  const int n = kComputerSquads + kPlayerSquads;
  std::vector<double> times;
  for (auto _ : state) {
    state.PauseTiming();
    AIManager manager{AIManager::Empty{}};
    MakeSides(manager);
    const StrategicWorld& w = *TheStrategicWorld();
    std::mt19937 rng(58);
    std::uniform_real_distribution<float> coord(50, 950);
    std::vector<float> x(n), z(n), gx(n), gz(n), alert(n, 20);
    std::vector<unsigned char> seen(std::size_t(n) * n);
    for (int i = 0; i < n; ++i) x[i] = coord(rng), z[i] = coord(rng), gx[i] = coord(rng), gz[i] = coord(rng);
    times.clear();
    state.ResumeTiming();
    for (int t = 0; t < ticks; ++t) {
      const auto start = std::chrono::steady_clock::now();
      for (int i = 0; i < n; ++i) {
        const float dx = gx[i] - x[i], dz = gz[i] - z[i], d = std::hypot(dx, dz);
        const float f = std::fmax(10.0f, float(w.PassabilityAt(x[i], z[i]))) * 0.1f;
        if (d > 0) x[i] += kTick * f * dx / d, z[i] += kTick * f * dz / d;
      }
      for (int i = 0; i < n; ++i) {
        const float seeing = float(w.VisibilityAt(x[i], z[i])) * alert[i];
        for (int j = 0; j < n; ++j) {
          const float d = std::hypot(x[j] - x[i], z[j] - z[i]);
          const float range = seeing / (163.333f - float(w.VisibilityAt(x[j], z[j])) * 0.444f) + 10.0f;
          seen[std::size_t(i) * n + j] = d < range;
        }
      }
      benchmark::DoNotOptimize(seen.data());
      times.push_back(bench::Since(start));
    }
    state.PauseTiming();
    FreeAll();
    state.ResumeTiming();
  }
  bench::Percentiles(state, times);
}

BENCHMARK(BM_StrategicTick)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(3));
BENCHMARK(BM_NaiveTick)->Unit(benchmark::kMillisecond)->Iterations(bench::Iterations(3));

}  // namespace

BENCHMARK_MAIN();
