// The navigation search on the demo level's graph against Boost Graph's A*,
// and the leaf table against the swept-box query it stands in for.
#include <gtest/gtest.h>

#include <boost/graph/adjacency_list.hpp>
#include <boost/graph/astar_search.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "level/LevelBaker.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"

namespace {

// The same straight-line estimate that Heuristic gives Boost, so both searches are guided alike. A
// call to CheckLeg fails the test, but it still returns true so that the search runs on and its
// cost can be compared.
class DistanceSearcher : public NavSearcher {
 public:
  float EstimateCost(NavNode* n, NavNode* goal, const void*) override {
    return std::sqrt(LengthSq(n->mark->Centre() - goal->mark->Centre()));
  }
  bool CheckLeg(NavLegContext&) override {
    ADD_FAILURE() << "the level's links are proven";
    return true;
  }
};

using Graph = boost::adjacency_list<boost::vecS, boost::vecS, boost::directedS, boost::no_property,
                                    boost::property<boost::edge_weight_t, double>>;

struct Heuristic : boost::astar_heuristic<Graph, double> {
  const std::vector<Vec3>* centres;
  Vec3 goal;
  double operator()(std::size_t v) const { return std::sqrt(double(LengthSq((*centres)[v] - goal))); }
};

struct FoundGoal {};
// astar_search offers no early stop, so the visitor throws when the goal comes off the queue. The
// distances live in the caller's vector and outlast the throw.
struct StopAtGoal : boost::default_astar_visitor {
  std::size_t goal;
  void examine_vertex(std::size_t v, const Graph&) const {
    if (v == goal) throw FoundGoal();
  }
};

}  // namespace

TEST(NavigationTest, FindPathCostsWhatBoostsAStarFinds) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(DemoMembers()));
  NavGraph& g = *w.m_Graph;
  // The last two nodes are left out. Every edge target met below must have an index under n,
  // because add_edge would grow the graph for a larger one while dist and pred hold n entries.
  const int n = g.m_Count - 2;
  ASSERT_GT(n, 1000);
  std::vector<Vec3> centres(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) centres[std::size_t(i)] = g.GetNodeMark(i)->Centre();
  DistanceSearcher searcher;
  g.m_Searcher = &searcher;
  std::mt19937 rng(5);
  std::uniform_int_distribution<int> pick(0, n - 1);
  for (bool doorsOpen : {false, true}) {
    if (doorsOpen)
      for (int d = 0; d < w.SwitchCount(); ++d) w.SwitchDoor(d);
    // Boost keeps each weight as a plain number, so the graph is built anew once the doors have
    // switched.
    Graph bg(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
      for (NavEdge* e = g.GetNodeEdges(i); e; e = e->next)
        boost::add_edge(std::size_t(i), std::size_t(e->target->index), double(e->CostWithDoors(&w)), bg);
    int found = 0;
    for (int k = 0; k < 500; ++k) {
      const int s = pick(rng), t = pick(rng);
      std::vector<double> dist(static_cast<std::size_t>(n));
      std::vector<std::size_t> pred(static_cast<std::size_t>(n));
      Heuristic h;
      h.centres = &centres;
      h.goal = centres[std::size_t(t)];
      StopAtGoal vis;
      vis.goal = std::size_t(t);
      bool reached = false;
      try {
        boost::astar_search(bg, std::size_t(s), h,
                            boost::distance_map(dist.data()).predecessor_map(pred.data()).visitor(vis));
      } catch (const FoundGoal&) {
        reached = true;
      }
      float cost = kNavImpossible;
      const bool ours = g.FindPath(g.Node(s), g.Node(t), &cost);
      ASSERT_EQ(ours, reached) << s << " -> " << t;
      if (!reached) continue;
      ++found;
      // The tolerance grows with the route: at a cost of 50 it is 0.051.
      EXPECT_NEAR(cost, dist[std::size_t(t)], 1e-3 * (1 + dist[std::size_t(t)])) << s << " -> " << t;
    }
    // Most picks must have a route, or agreement on unreachable pairs alone could pass the test.
    EXPECT_GT(found, 400);
  }
  // The searcher is a local that dies before the world, so the graph must not keep its address.
  g.m_Searcher = nullptr;
}

TEST(NavigationTest, EveryLeafBlockedBandMoveIsSweepBlocked) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(DemoMembers()));
  std::mt19937 rng(9);
  std::uniform_real_distribution<float> xz(-w.m_Extent * 0.98f, w.m_Extent * 0.98f), y(0.05f, 0.95f);
  const Vec3 mn{-0.15f, 0.1875f, -0.15f}, mx{0.15f, 1.7f, 0.15f};
  int leafBlocked = 0;
  for (int i = 0; i < 20000; ++i) {
    const float h = y(rng);
    // The second height differs by at most 0.135 from the first: 0.9 with a draw of 0.95 gives
    // 1.035, which the next line skips.
    Vec3 a{xz(rng), h, xz(rng)}, b{xz(rng), h + (y(rng) - 0.5f) * 0.3f, xz(rng)};
    // The check runs one way only: a move the leaf table lets through is not compared.
    if (b.y <= 0 || b.y >= 1 || !w.LeafBlocks(a, b)) continue;
    ++leafBlocked;
    // The same move walked through the grid without the shortcut.
    std::unique_ptr<std::uint32_t[]> table = std::move(w.m_LeafTable);
    EXPECT_TRUE(w.TraceSweptBoxGrid(a, b, mn, mx, nullptr, nullptr))
        << a.x << " " << a.z << " -> " << b.x << " " << b.z;
    // The table goes back before the next move, which LeafBlocks must judge with it in place.
    w.m_LeafTable = std::move(table);
  }
  EXPECT_GT(leafBlocked, 1000);
}
