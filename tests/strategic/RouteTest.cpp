// The terrain cost of a straight leg on small painted maps, and the route
// search over the route graph checked against a plain Dijkstra search of the
// same blended costs; damaged route graphs refused whole.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "render/Picture.h"
#include "strategic/StrategicWorld.h"

namespace {

class Route : public ::testing::Test {
 public:
  Route() { Paint(0, 0, kMapCells, kMapCells, 100, 50); }
  // Cells [c0, c1) x [r0, r1) of the terrain picture (red going, green
  // sight; pixel x is the column, y the row), which the world then takes.
  void Paint(int c0, int r0, int c1, int r1, int pass, int vis) {
    terrain_.width = terrain_.height = kMapCells;
    terrain_.pixels.resize(std::size_t(kMapCells) * kMapCells);
    for (int c = c0; c < c1; ++c)
      for (int r = r0; r < r1; ++r)
        terrain_.pixels[std::size_t(r) * kMapCells + std::size_t(c)] =
            0xff000000u | std::uint32_t(pass) << 16 | std::uint32_t(vis) << 8;
    EXPECT_TRUE(world_.SetPointMap(terrain_));
  }

 protected:
  bool ReadGraph(const std::string& text) {
    TextReader r(text.data(), text.size(), false);
    return world_.ReadRouteGraph(r);
  }
  std::pair<float, float> Cost(float x0, float z0, float x1, float z1) const {
    float p = 0, v = 0;
    world_.LineCost(x0, z0, x1, z1, p, v);
    return {p, v};
  }
  StrategicWorld world_;
  Picture terrain_;
};

// x 100 and 200 fall in cells 52 and 103 (ceil(v x 0.512 - 0.1)), z 500 in row 256.
TEST_F(Route, LineCostFollowsRunsOfEqualGround) {
  struct Case {
    const char* what;
    void (*paint)(Route&);
    float pass, vis;
    float back;  // the same leg walked the other way: a run's first cell is the new run's
  };
  const Case cases[] = {
      {"even ground: 51 cells at 255 - 100 and at 50", [](Route&) {}, 51 * 155 * 0.1f, 51 * 50 * 0.1f, 51 * 155 * 0.1f},
      {"two runs of going", [](Route& t) { t.Paint(78, 0, 512, 512, 200, 50); }, (26 * 155 + 25 * 55) * 0.1f,
       51 * 50 * 0.1f, (26 * 55 + 25 * 155) * 0.1f},
      {"a road of 255 is passed over", [](Route& t) { t.Paint(60, 0, 70, 512, 255, 50); }, 51 * 155 * 0.1f,
       51 * 50 * 0.1f, 51 * 155 * 0.1f},
      {"one impassable cell blocks the leg", [](Route& t) { t.Paint(90, 256, 91, 257, 0, 50); }, kImpassableLeg, -1,
       kImpassableLeg},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Paint(0, 0, kMapCells, kMapCells, 100, 50);
    c.paint(*this);
    const auto [p, v] = Cost(100, 500, 200, 500);
    EXPECT_NEAR(p, c.pass, 0.01f);
    if (c.vis >= 0) {
      EXPECT_NEAR(v, c.vis, 0.01f);
    }
    EXPECT_NEAR(Cost(200, 500, 100, 500).first, c.back, 0.01f);
  }
}

TEST_F(Route, APictureOverTheMapsSizeLeavesThemZero) {
  Picture big;
  big.width = 513, big.height = 4;
  big.pixels.assign(std::size_t(513) * 4, 0xffffffffu);
  EXPECT_FALSE(world_.SetPointMap(big));
  EXPECT_EQ(world_.PassabilityAt(100, 100), 0);
  EXPECT_EQ(Cost(100, 500, 200, 500).first, kImpassableLeg);
  // A smaller one fills its own cells; the rest stays impassable.
  Picture small;
  small.width = 2, small.height = 3;
  small.pixels.assign(6, 0xff644b00u);  // going 100, sight 75
  EXPECT_TRUE(world_.SetPointMap(small));
  EXPECT_EQ(world_.PassabilityAt(3.0f, 5.0f), 100);  // cell (1, 2)
  EXPECT_EQ(world_.PassabilityAt(3.0f, 7.0f), 0);    // cell (1, 3)
}

TEST_F(Route, LineCostOffTheMapIsNothingAndTheLastCellIsClamped) {
  for (float bad : {-1.0f, 1000.0f, std::numeric_limits<float>::quiet_NaN()}) {
    const auto [p, v] = Cost(bad, 500, 200, 500);
    EXPECT_EQ(p, 0.0f) << bad;
    EXPECT_EQ(v, 0.0f) << bad;
  }
  // 999.9 rounds up to cell 512, one past the map: it is the last cell.
  EXPECT_NEAR(Cost(999.9f, 500, 990, 500).first, Cost(999.0f, 500, 990, 500).first, 0.01f);
  EXPECT_GE(Cost(999.9f, 999.9f, 0, 0).first, 0.0f);
  // A diagonal leg measures its runs in Euclidean cells.
  const auto [p, v] = Cost(100, 100, 200, 200);
  EXPECT_NEAR(p, std::sqrt(2.0f) * 51 * 155 * 0.1f, 0.1f);
  EXPECT_NEAR(v, std::sqrt(2.0f) * 51 * 50 * 0.1f, 0.1f);
}

std::string GraphText(int n, const std::vector<std::pair<float, float>>& pos, const std::vector<float>& pass,
                      const std::vector<float>& vis) {
  std::string t = "VerticesNum: " + std::to_string(n) + "\n";
  for (int i = 0; i < n; ++i) {
    t += "Vertex: " + std::to_string(i) + " Pos: " + std::to_string(pos[i].first) + " " +
         std::to_string(pos[i].second) + "\nPassWeights:";
    for (int j = 0; j < n; ++j) t += " " + std::to_string(pass[i * n + j]);
    t += "\nVisWeights:";
    for (int j = 0; j < n; ++j) t += " " + std::to_string(vis[i * n + j]);
    t += "\n";
  }
  return t;
}

// Dijkstra over start (n), goal (n + 1) and the vertices, edges as the
// search builds them; the cheapest blended cost, infinity when unreachable.
float BruteForceCost(const StrategicWorld& w, float weight, float x0, float z0, float x1, float z1) {
  const int n = w.VertexCount();
  const int total = n + 2;
  std::vector<std::vector<std::pair<int, float>>> edges(static_cast<std::size_t>(total));
  auto blend = [&](float p, float v) {
    auto floor = [](float c) { return c > 0 ? c : 0.01f; };
    return (1 - weight) * floor(p) + weight * floor(v);
  };
  float p = 0, v = 0;
  w.LineCost(x0, z0, x1, z1, p, v);
  if (p >= 0) edges[n].push_back({n + 1, blend(p, v)});
  for (int i = 0; i < n; ++i) {
    const Point2 at = w.VertexPosition(i);
    w.LineCost(x0, z0, at.x, at.y, p, v);
    if (p > 0) edges[n].push_back({i, blend(p, v)});
    w.LineCost(at.x, at.y, x1, z1, p, v);
    if (p > 0) edges[i].push_back({n + 1, blend(p, v)});
    for (int j = 0; j < n; ++j)
      if (w.PassWeight(i, j) > 0) edges[i].push_back({j, blend(w.PassWeight(i, j), w.VisWeight(i, j))});
  }
  std::vector<float> dist(std::size_t(total), std::numeric_limits<float>::infinity());
  std::vector<bool> done(std::size_t(total), false);
  dist[n] = 0;
  for (;;) {
    int u = -1;
    for (int i = 0; i < total; ++i)
      if (!done[i] && std::isfinite(dist[i]) && (u < 0 || dist[i] < dist[u])) u = i;
    if (u < 0) break;
    done[u] = true;
    for (auto [t, c] : edges[u]) dist[t] = std::min(dist[t], dist[u] + c);
  }
  return dist[n + 1];
}

// The blended cost of a found route (the direct leg when it is empty).
float RouteCost(const StrategicWorld& w, float weight, float x0, float z0, float x1, float z1,
                const std::vector<WayPoint>& route) {
  auto blend = [&](float p, float v) {
    auto floor = [](float c) { return c > 0 ? c : 0.01f; };
    return (1 - weight) * floor(p) + weight * floor(v);
  };
  auto vertexAt = [&](const WayPoint& wp) {
    for (int i = 0; i < w.VertexCount(); ++i)
      if (w.VertexPosition(i).x == wp.x && w.VertexPosition(i).y == wp.z) return i;
    return -1;
  };
  float p = 0, v = 0;
  if (route.empty()) {
    w.LineCost(x0, z0, x1, z1, p, v);
    return p >= 0 ? blend(p, v) : std::numeric_limits<float>::infinity();
  }
  w.LineCost(x0, z0, route.front().x, route.front().z, p, v);
  float total = blend(p, v);
  for (std::size_t k = 0; k + 1 < route.size(); ++k) {
    const int a = vertexAt(route[k]), b = vertexAt(route[k + 1]);
    if (a < 0 || b < 0 || w.PassWeight(a, b) <= 0) return std::numeric_limits<float>::infinity();
    total += blend(w.PassWeight(a, b), w.VisWeight(a, b));
  }
  w.LineCost(route.back().x, route.back().z, x1, z1, p, v);
  return total + blend(p, v);
}

TEST_F(Route, FindMapRouteFindsTheCheapestRouteOfTheGraph) {
  std::mt19937 rng(57);
  std::uniform_real_distribution<float> coord(20, 980), weight(1, 400), visWeight(0, 200), chance(0, 1);
  // A sea across the middle with a gap: legs across it are impassable.
  Paint(0, 240, 512, 270, 0, 0);
  Paint(300, 240, 320, 270, 180, 120);
  for (int round = 0; round < 6; ++round) {
    const int n = 5 + round * 6;
    std::vector<std::pair<float, float>> pos(static_cast<std::size_t>(n));
    for (auto& p : pos) p = {coord(rng), coord(rng)};
    std::vector<float> pass(std::size_t(n * n), -1.0f), vis(std::size_t(n * n), 0.0f);
    for (int i = 0; i < n * n; ++i)
      if (chance(rng) < 0.3f) pass[i] = weight(rng), vis[i] = visWeight(rng);
    ASSERT_TRUE(ReadGraph(GraphText(n, pos, pass, vis)));
    ASSERT_EQ(world_.VertexCount(), n);
    for (int q = 0; q < 20; ++q) {
      const float x0 = coord(rng), z0 = coord(rng), x1 = coord(rng), z1 = coord(rng);
      const float w = q % 3 == 0 ? 0.0f : q % 3 == 1 ? 0.5f : 0.2f;
      const float best = BruteForceCost(world_, w, x0, z0, x1, z1);
      const std::vector<WayPoint> route = world_.FindMapRoute(w, x0, z0, x1, z1);
      for (const WayPoint& wp : route) EXPECT_FALSE(wp.flagged);
      if (!std::isfinite(best)) {
        EXPECT_TRUE(route.empty());
        continue;
      }
      EXPECT_NEAR(RouteCost(world_, w, x0, z0, x1, z1, route), best, best * 1e-4f + 0.01f)
          << "round " << round << " query " << q;
    }
  }
}

TEST_F(Route, ASearchWithoutAWayLeavesNoTemporaryEdgesBehind) {
  // Vertex 0 in a pocket of land in the sea, vertex 1 on the mainland.
  Paint(0, 0, 512, 512, 0, 0);
  Paint(0, 0, 256, 512, 100, 50);
  Paint(400, 400, 420, 420, 100, 50);
  ASSERT_TRUE(ReadGraph(GraphText(2, {{800, 800}, {100, 100}}, {-1, -1, -1, -1}, {0, 0, 0, 0})));
  // Into the pocket: no way.
  EXPECT_TRUE(world_.FindMapRoute(0, 50, 50, 805, 805).empty());
  // An edge left from that search's goal would let this one through the
  // pocket: it must go direct.
  EXPECT_TRUE(world_.FindMapRoute(0, 50, 50, 120, 120).empty());
  float p = 0, v = 0;
  world_.LineCost(50, 50, 120, 120, p, v);
  EXPECT_GT(p, 0);
}

TEST_F(Route, ADamagedGraphIsRefusedWholeAndEveryLegGoesDirect) {
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"more than 500 vertices", "VerticesNum: 501"},
      {"a vertex index beyond the count", "VerticesNum: 2 Vertex: 2 Pos: 1 1 PassWeights: 1 1 VisWeights: 1 1"},
      {"a weight that is no number", "VerticesNum: 2 Vertex: 0 Pos: 1 1 PassWeights: nan 1 VisWeights: 1 1"},
      {"a negative visibility", "VerticesNum: 2 Vertex: 0 Pos: 1 1 PassWeights: 1 1 VisWeights: 1 -1"},
      {"a row cut short", "VerticesNum: 2 Vertex: 0 Pos: 1 1 PassWeights: 1"},
      {"a stray key", "VerticesNum: 1 Vertex: 0 Pos: 1 1 PassWeights: 1 VisWeights: 1 Vertex 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(ReadGraph(c.text));
    EXPECT_EQ(world_.VertexCount(), 0);
    EXPECT_LT(world_.PassWeight(0, 1), 0);
    EXPECT_TRUE(world_.FindMapRoute(0, 100, 100, 900, 900).empty());
  }
  EXPECT_TRUE(ReadGraph("VerticesNum: 1 Vertex: 0 Pos: 5 6 PassWeights: -1 VisWeights: 0"));
  EXPECT_EQ(world_.VertexPosition(0).x, 5.0f);
}

}  // namespace
