// The computer sides' strategic tick: three computer sides with 50 squads
// (patrolling 20 sectors of a painted terrain, meeting, chasing, fighting,
// resting) and 12 player squad shadows, 10,000 ticks at map speed (a game
// minute each), timed per tick; beside the yardstick, a naive loop of the
// irreducible work over flat arrays: every squad's move toward its goal and
// every pair's sight check with the same range formula. Counters: the p50
// and p99 of a tick in microseconds, the orders standing at the end, and
// how often a side hands its orders out (a full re-plan) per tick.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "quest/QuestSides.h"
#include "render/Picture.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

namespace {

constexpr int kSectors = 20, kComputerSquads = 50, kPlayerSquads = 12;
constexpr float kTick = 60.0f / 10000.0f;  // a game minute in strategic units

void Paint(Picture& p, int c0, int r0, int c1, int r1, int pass, int vis) {
  for (int c = c0; c < c1; ++c)
    for (int r = r0; r < r1; ++r)
      p.pixels[std::size_t(r) * kMapCells + std::size_t(c)] =
          0xff000000u | std::uint32_t(pass) << 16 | std::uint32_t(vis) << 8;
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
  for (int i = 0; i < kPlayerSquads; ++i) {
    AISquad* q = SideInSlot(0)->AddSquad(coord(rng), coord(rng), 4);
    q->shadow = true;
  }
}

void FreeAll() {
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
      const auto start = std::chrono::steady_clock::now();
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
