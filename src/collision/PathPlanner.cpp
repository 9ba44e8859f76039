/*
 * Plans a walk between two free points by hooking them into the level's navigation graph for the
 * length of one search. PlanPath puts two local marks into the start and goal slots, links them to
 * nearby marks and lets the graph search, which calls back into RouteSearcher for estimates and
 * leg checks. The predecessor chain is then turned into legs in walking order. The graph is
 * changed meanwhile, so its slots and searcher pointer must be restored before returning.
 */
#include "collision/PathPlanner.h"

#include <cmath>

#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"

BoundBox PathBox() { return BoundBox({-0.15f, 0.1875f, -0.15f}, {0.15f, 1.7f, 0.15f}); }

namespace {

Vec3 Spot(const NavNode* n) { return n->mark->Centre(0.5f); }

class RouteSearcher : public NavSearcher {
 public:
  explicit RouteSearcher(CollisionWorld& w) : world_(w) {}
  // Level links cost the distance between centres too, so this estimate does not exceed the cost
  // of a chain of them.
  float EstimateCost(NavNode* node, NavNode* goal, const void*) override {
    return Vec3Distance(Spot(node), Spot(goal));
  }
  bool CheckLeg(NavLegContext& c) override {
    const float cost = FindRoute(Spot(c.previous), Spot(c.node), PathBox(), 75.0f, nullptr, nullptr, &world_);
    return cost < kNavImpossible;
  }

 private:
  CollisionWorld& world_;
};

constexpr float kJoinRadius = 3.0f;

}  // namespace

bool PlanPath(CollisionWorld& w, const Vec3& from, const Vec3& to, PlannedPath& out) {
  out = PlannedPath{};
  NavGraph* g = w.m_Graph.get();
  // An empty level's graph has just the two end slots, so fewer than three nodes means there is no
  // mark to walk over.
  if (!g || g->m_Count < 3) return false;
  // The two end points are marks for the length of this search only.
  NavMark start;
  NavMark goal;
  start.position = from;
  goal.position = to;
  NavNode* s = g->SetNode(g->StartSlot(), &start);
  NavNode* t = g->SetNode(g->GoalSlot(), &goal);
  // Join the two points to the marks around them; the search checks each
  // such leg only when it needs it.
  auto join = [&](const Vec3& p, bool toMark) {
    CPList* near = nullptr;
    // Without a new stamp, marks collected around the start would be skipped around the goal.
    w.NextQueryStamp();
    w.CollectMarksInRadius(p, kJoinRadius, &near);
    for (CPList* n = near; n; n = n->next) {
      NavNode* node = g->FindNodeOfMark(n->mark);
      if (!node || node == s) continue;
      const float d = Vec3Distance(p, n->mark->Centre(0.5f));
      // Collection works by whole cells, so farther marks turn up; those beyond 4.5 units are
      // dropped.
      if (d > kJoinRadius * 1.5f) continue;
      if (toMark) {
        g->AddEdge(s, node, d, false);
      } else {
        g->AddEdge(node, t, d, false);
      }
    }
    FreeCPList(&near, false);
  };
  join(from, true);
  join(to, false);
  // Both points near each other: the straight leg too.
  if (Vec3Distance(from, to) <= kJoinRadius * 1.5f) g->AddEdge(s, t, Vec3Distance(from, to), false);

  RouteSearcher searcher(w);
  g->m_Searcher = &searcher;
  const bool found = g->FindPath(s, t);
  out.expansions = g->m_LastExpansions;
  if (found) {
    // Walk back from the goal; legs come out last first.
    std::vector<NavNode*> nodes;
    // The size limit ends the walk even if the predecessors formed a loop.
    for (NavNode* n = t; n && nodes.size() <= std::size_t(g->m_Count); n = n->predecessor) {
      nodes.push_back(n);
      if (n == s) break;
    }
    if (nodes.back() == s) {
      out.found = true;
      for (std::size_t i = nodes.size() - 1; i > 0; --i) {
        NavNode* a = nodes[i];
        NavNode* b = nodes[i - 1];
        NavEdge* e = b->pathEdge;
        PlannedLeg leg;
        leg.from = a == s ? from : Spot(a);
        leg.to = b == t ? to : Spot(b);
        leg.cost = e ? e->CostWithDoors(&w) : 0;
        leg.ladder = e && (e->flags & neLink);
        leg.mark = b == t ? nullptr : b->mark;
        // Entry 0 is the count; the others are one-based with an optional sign, so -4 becomes
        // switch index 3.
        for (int d = 1; e && d <= e->DoorCount(); ++d) leg.doors.push_back(std::abs(e->doors[d]) - 1);
        out.total += leg.cost;
        out.legs.push_back(leg);
      }
    }
  }
  // The searcher and both end marks live on this stack frame, so the graph must let go of them on
  // success and failure alike.
  g->m_Searcher = nullptr;
  g->RemoveNode(g->GoalSlot());
  g->RemoveNode(g->StartSlot());
  return out.found;
}
