// Route planning on the strategic map: FindMapRoute over the demo world's
// route graph and terrain (the built demo folder's) and over a generated
// route graph of 500 vertices on a painted terrain (a sea with a ford,
// forest, plain), 1,000 pairs of points each (argument 0 the demo, 1 the
// generated one), beside the yardstick: Boost Graph's
// dijkstra_shortest_paths over the same graph with the same temporary start
// and goal edges and the same blended costs. Before timing, the costs of
// both answers are checked equal for every pair. Routes per ms of CPU time
// (Google Benchmark labels every rate "/s").
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/dijkstra_shortest_paths.hpp>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "DemoFolderCopy.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "render/Picture.h"
#include "strategic/StrategicWorld.h"

namespace {

constexpr int kVertices = 500;
constexpr int kPairs = 1000;
constexpr float kWeight = 0.3f;

struct Query {
  float x0, z0, x1, z1;
};

float Floor(float c) { return c > 0 ? c : 0.01f; }
float Blend(float p, float v) { return (1 - kWeight) * Floor(p) + kWeight * Floor(v); }

struct Setup {
  StrategicWorld world;
  std::vector<Query> queries;
};

void PaintCells(Picture& p, int c0, int r0, int c1, int r1, int pass, int vis) {
  for (int c = c0; c < c1; ++c)
    for (int r = r0; r < r1; ++r)
      p.pixels[std::size_t(r) * kMapCells + std::size_t(c)] =
          0xff000000u | std::uint32_t(pass) << 16 | std::uint32_t(vis) << 8;
}

Setup& Generated() {
  static Setup* s = [] {
    auto* setup = new Setup;
    Picture terrain;
    terrain.width = terrain.height = kMapCells;
    terrain.pixels.assign(std::size_t(kMapCells) * kMapCells, 0);
    PaintCells(terrain, 0, 0, 512, 512, 140, 180);      // plain
    PaintCells(terrain, 40, 60, 200, 220, 30, 30);      // forest
    PaintCells(terrain, 0, 250, 512, 270, 0, 0);        // a sea across
    PaintCells(terrain, 300, 250, 320, 270, 120, 100);  // its ford
    setup->world.SetPointMap(terrain);
    std::mt19937 rng(57);
    std::uniform_real_distribution<float> coord(10, 990), weight(1, 400), vis(0, 200), chance(0, 1);
    std::string text = "VerticesNum: " + std::to_string(kVertices) + "\n";
    std::vector<Point2> at(kVertices);
    for (auto& p : at) p = {coord(rng), coord(rng)};
    char buf[64];
    for (int i = 0; i < kVertices; ++i) {
      std::snprintf(buf, sizeof buf, "Vertex: %d Pos: %g %g\nPassWeights:", i, double(at[i].x), double(at[i].y));
      text += buf;
      std::vector<float> v(kVertices, 0);
      for (int j = 0; j < kVertices; ++j) {
        // Neighbours within 150 units, about one in three of them.
        const bool edge = i != j && std::hypot(at[i].x - at[j].x, at[i].y - at[j].y) < 150 && chance(rng) < 0.35f;
        std::snprintf(buf, sizeof buf, " %g", edge ? double(weight(rng)) : -1.0);
        text += buf;
        v[j] = vis(rng);
      }
      text += "\nVisWeights:";
      for (float x : v) {
        std::snprintf(buf, sizeof buf, " %g", double(x));
        text += buf;
      }
      text += "\n";
    }
    TextReader r(text.data(), text.size(), false);
    if (!setup->world.ReadRouteGraph(r)) std::abort();
    for (int q = 0; q < kPairs; ++q) setup->queries.push_back({coord(rng), coord(rng), coord(rng), coord(rng)});
    return setup;
  }();
  return *s;
}

// The demo folder's world: its terrain picture and route graph as the game
// reads them; the pairs anywhere on the map.
Setup& Demo() {
  static Setup* s = [] {
    auto* setup = new Setup;
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("sq_bench_route_" + std::to_string(::getpid()));
    std::string error;
    if (!bench::CopyOfDemoFolder(folder, error)) {
      std::fprintf(stderr, "bench_strategic_route: %s\n", error.c_str());
      std::abort();
    }
    const fs::path back = fs::current_path();
    fs::current_path(folder);
    plat::fs::InvalidateCache();
    const bool read = setup->world.LoadPathGraph();
    fs::current_path(back);
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!read || setup->world.VertexCount() == 0) std::abort();
    std::mt19937 rng(1957);
    std::uniform_real_distribution<float> coord(10, 990);
    for (int q = 0; q < kPairs; ++q) setup->queries.push_back({coord(rng), coord(rng), coord(rng), coord(rng)});
    return setup;
  }();
  return *s;
}

Setup& SetupOf(const benchmark::State& state) { return state.range(0) == 0 ? Demo() : Generated(); }

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, float>>;

// The graph's own edges once; the temporary start and goal edges per query.
struct BoostRouter {
  explicit BoostRouter(const StrategicWorld& w) : world(w), n(w.VertexCount()), graph(std::size_t(n) + 2) {
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        if (w.PassWeight(i, j) > 0) boost::add_edge(i, j, Blend(w.PassWeight(i, j), w.VisWeight(i, j)), graph);
    dist.resize(std::size_t(n) + 2);
  }
  float Cost(const Query& q) {
    boost::clear_vertex(n, graph);
    boost::clear_vertex(n + 1, graph);
    float p = 0, v = 0;
    world.LineCost(q.x0, q.z0, q.x1, q.z1, p, v);
    if (p >= 0) boost::add_edge(n, n + 1, Blend(p, v), graph);
    for (int i = 0; i < n; ++i) {
      const Point2 at = world.VertexPosition(i);
      world.LineCost(q.x0, q.z0, at.x, at.y, p, v);
      if (p > 0) boost::add_edge(n, i, Blend(p, v), graph);
      world.LineCost(at.x, at.y, q.x1, q.z1, p, v);
      if (p > 0) boost::add_edge(i, n + 1, Blend(p, v), graph);
    }
    boost::dijkstra_shortest_paths(graph, n, boost::distance_map(dist.data()));
    return dist[std::size_t(n) + 1];
  }
  const StrategicWorld& world;
  int n;
  Graph graph;
  std::vector<float> dist;
};

int VertexAt(const StrategicWorld& w, const WayPoint& p) {
  for (int i = 0; i < w.VertexCount(); ++i)
    if (w.VertexPosition(i).x == p.x && w.VertexPosition(i).y == p.z) return i;
  return -1;
}

// The blended cost of a found route (the direct leg when it is empty).
float RouteCost(const StrategicWorld& w, const Query& q, const std::vector<WayPoint>& route) {
  float p = 0, v = 0;
  if (route.empty()) {
    w.LineCost(q.x0, q.z0, q.x1, q.z1, p, v);
    return p >= 0 ? Blend(p, v) : std::numeric_limits<float>::max();
  }
  w.LineCost(q.x0, q.z0, route.front().x, route.front().z, p, v);
  float total = Blend(p, v);
  for (std::size_t k = 0; k + 1 < route.size(); ++k) {
    const int a = VertexAt(w, route[k]), b = VertexAt(w, route[k + 1]);
    if (a < 0 || b < 0) return std::numeric_limits<float>::max();
    total += Blend(w.PassWeight(a, b), w.VisWeight(a, b));
  }
  w.LineCost(route.back().x, route.back().z, q.x1, q.z1, p, v);
  return total + Blend(p, v);
}

void CheckEqualCosts(benchmark::State& state) {
  Setup& s = SetupOf(state);
  BoostRouter boostRouter(s.world);
  for (const Query& q : s.queries) {
    const float best = boostRouter.Cost(q);
    const std::vector<WayPoint> route = s.world.FindMapRoute(kWeight, q.x0, q.z0, q.x1, q.z1);
    const bool reachable = best < std::numeric_limits<float>::max();
    const float found = RouteCost(s.world, q, route);
    if (reachable && std::fabs(found - best) > best * 1e-4f + 0.01f) {
      state.SkipWithError("FindMapRoute's route costs more than Boost's shortest path");
      return;
    }
  }
}

void BM_FindMapRoute(benchmark::State& state) {
  Setup& s = SetupOf(state);
  CheckEqualCosts(state);
  std::size_t found = 0;
  for (auto _ : state)
    for (const Query& q : s.queries) found += s.world.FindMapRoute(kWeight, q.x0, q.z0, q.x1, q.z1).size();
  benchmark::DoNotOptimize(found);
  state.counters["routes_per_ms"] =
      benchmark::Counter(double(state.iterations()) * kPairs / 1000.0, benchmark::Counter::kIsRate);
}

void BM_BoostDijkstra(benchmark::State& state) {
  Setup& s = SetupOf(state);
  BoostRouter router(s.world);
  float sum = 0;
  for (auto _ : state)
    for (const Query& q : s.queries) sum += router.Cost(q);
  benchmark::DoNotOptimize(sum);
  state.counters["routes_per_ms"] =
      benchmark::Counter(double(state.iterations()) * kPairs / 1000.0, benchmark::Counter::kIsRate);
}

}  // namespace

BENCHMARK(BM_FindMapRoute)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_BoostDijkstra)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK_MAIN();
