#include "ai/PositionQueries.h"

#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiUnit.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

constexpr float kFar = 1000000.0f;

CollisionWorld* LevelOr(CollisionWorld* level) { return level ? level : CurrentCollisionWorld(); }

float BoxSize(const ZMonster* actor) {
  // The collision box is the actor's own (its pose's); read without changing it.
  return const_cast<ZMonster*>(actor)->GetCollisionBox()->diagonal;
}

template <class Fn>
void ForEachLevelMark(CollisionWorld* level, Fn fn) {
  if (!level) return;
  for (CPList* n = level->m_Marks; n; n = n->next)
    if (n->mark) fn(n->mark);
}

// Every member of a side hostile from the actor's side.
template <class Fn>
void ForEachHostile(const ZMonster* actor, Fn fn) {
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (gMultiPlayer->Attitude(actor->SideIndex, s) != atHostile) continue;
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();)
      if (ZMonster* m = AsActor(it.As<WorldObject>())) fn(m);
  }
}

// A threat seen from the searcher: its place and the unit direction to it
// (none for a threat standing on the searcher, which adds nothing).
struct ThreatFrom {
  Vec3 at, dir;
  float awayWeight = 1;
  bool valid = false;
};

ThreatFrom MakeThreatFrom(const Vec3& from, const Vec3& threat, float awayWeight) {
  ThreatFrom t;
  t.at = threat;
  t.awayWeight = awayWeight;
  const Vec3 d = threat - from;
  const float len = std::sqrt(Dot(d, d));
  if (!(len > 0)) return t;
  t.dir = d * (1.0f / len);
  t.valid = true;
  return t;
}

// What one threat adds to a mark's scores.
void ScoreThreat(const Vec3& from, const ThreatFrom& t, const Vec3& u, const Vec3& toMark, float& away, float& danger) {
  if (!t.valid) return;
  const float c = Dot(t.dir, u);
  if (c > 0) {
    const float dist = PointSegmentDistSq(t.at, from, toMark, nullptr);
    danger += dist >= 100 ? c * c : std::sqrt(100 - dist) + 5;
  } else {
    away += -c * t.awayWeight;
  }
}

// A navigation searcher standing for one danger channel (only its slot is read).
class ChannelSlot : public NavSearcher {
 public:
  explicit ChannelSlot(int slot) { m_NavSlot = slot; }
  float EstimateCost(NavNode*, NavNode*, const void*) override { return 0; }
  bool CheckLeg(NavLegContext&) override { return true; }
};

}  // namespace

Vec3 MarkAnchorPoint(const NavMark* mark, float diagonal) { return mark ? mark->ApproachPoint(diagonal) : Vec3(); }

Vec3 MarkAnchorPoint(const NavMark* mark, const ZMonster* actor) {
  return MarkAnchorPoint(mark, actor ? BoxSize(actor) : 0.0f);
}

BoundBox StraightRouteBox(ZMonster* actor) { return MakePathBox(*actor); }

bool IsStraightRouteClear(ZMonster* actor, const Vec3& point) {
  return actor && RouteSegmentCost(actor->m_Position, point, StraightRouteBox(actor)) < kFar;
}

NavMark* FindMarkForActor(ZMonster* actor, bool wide, CollisionWorld* level) {
  level = LevelOr(level);
  if (!level || !actor) return nullptr;
  const float s = BoxSize(actor);
  if (!wide) return level->FindNearestMark(actor->m_Position, s, 5.0f);
  NavMark* m = level->FindNearestMark(actor->m_Position, s, level->m_MarkSearchRadius);
  if (m && IsStraightRouteClear(actor, MarkAnchorPoint(m, s))) return m;
  NavMark* best = nullptr;
  float bestD = kFar;
  ForEachLevelMark(level, [&](NavMark* q) {
    const Vec3 c = MarkAnchorPoint(q, s);
    const float d = LengthSq(c - actor->m_Position);
    if (d < bestD && IsStraightRouteClear(actor, c)) {
      bestD = d;
      best = q;
    }
  });
  return best;
}

NavMark* FindCoverMark(const Vec3& danger, ZMonster* actor, CollisionWorld* level) {
  level = LevelOr(level);
  if (!level || !actor) return nullptr;
  const BoundBox box = StraightRouteBox(actor);
  const float s = BoxSize(actor);
  const Vec3 from = actor->m_Position;
  // The directions to the threats are the same for every mark: made once.
  std::vector<ThreatFrom> threats;
  ForEachHostile(actor, [&](ZMonster* m) { threats.push_back(MakeThreatFrom(from, m->m_Position, 1.0f)); });
  threats.push_back(MakeThreatFrom(from, danger, 5.0f));
  float bestAway = -kFar, bestThreat = kFar;
  NavMark* result = nullptr;
  ForEachLevelMark(level, [&](NavMark* q) {
    const Vec3 v = q->position - from;
    const float lenSq = LengthSq(v);
    if (lenSq < 100 || lenSq > 10000) return;
    const Vec3 u = v * (1.0f / std::sqrt(lenSq));
    float away = 0, threat = 0;
    // The threat score only grows: past the best one the mark has lost.
    for (const ThreatFrom& t : threats) {
      ScoreThreat(from, t, u, v, away, threat);
      if (threat > bestThreat) return;
    }
    if (away < bestAway) return;
    if (RouteSegmentCost(from, MarkAnchorPoint(q, s), box, level) < kFar) {
      result = q;
      bestAway = away;
      bestThreat = threat;
    }
  });
  return result;
}

CPList* FindWatchMarks(ZMonster* actor, int* count, CollisionWorld* level) {
  level = LevelOr(level);
  if (count) *count = 0;
  if (!level || !actor) return nullptr;
  const float s = BoxSize(actor);
  CPList* result = nullptr;
  ForEachLevelMark(level, [&](NavMark* m) {
    if (SegmentCostWithin(MarkAnchorPoint(m, s), actor->m_Position, 60, level) >= kFar) return;
    for (CPList* l = m->children; l; l = l->next) {
      if (!l->mark || !l->mark->flag) continue;
      if (SegmentCostWithin(actor->m_Position, MarkAnchorPoint(l->mark, s), 60, level) >= kFar) {
        result = PoolNew<CPList>(m, result);
        if (count) ++*count;
        break;
      }
    }
  });
  return result;
}

QueuedAction* FindMarkRoute(ZMonster* actor, const Vec3& goal, int walkType) {
  if (!actor) return nullptr;
  AiGroup* group = GroupOfActor(actor);
  NavGraph* g = group && group->m_Plans ? group->m_Plans->GetNavGraph() : nullptr;
  CollisionWorld* level = CurrentCollisionWorld();
  if (!g && level) g = level->m_Graph.get();
  if (!g || g->m_Count < 2) return nullptr;
  const float s = BoxSize(actor);
  NavMark startMark, goalMark;
  startMark.position = actor->m_Position;
  goalMark.position = goal;
  NavNode* start = g->SetNode(g->StartSlot(), &startMark);
  NavNode* end = g->SetNode(g->GoalSlot(), &goalMark);
  QueuedAction* list = nullptr;
  if (start && end) {
    const BoundBox box = StraightRouteBox(actor);
    for (int i = 0; i < g->StartSlot(); ++i) {
      NavNode* n = g->Node(i);
      if (!n || !n->mark) continue;
      const NavMark* d = n->mark;
      const Vec3 c = MarkAnchorPoint(d, s);
      const Vec3 fromActor = actor->m_Position - d->position, fromGoal = goal - d->position;
      if (Dot(fromActor, d->side1) >= 0 || Dot(fromActor, d->side2) >= 0) {
        const float cost = DistanceCostWithin(actor->m_Position, c, box, 75.0f);
        if (cost > 0 && cost < kFar) g->AddEdge(start, n, cost);
      }
      if (Dot(fromGoal, d->side1) >= 0 || Dot(fromGoal, d->side2) >= 0) {
        const float cost = DistanceCostWithin(goal, c, box, 75.0f);
        if (cost > 0 && cost < kFar) g->AddEdge(n, end, cost);
      }
    }
    bool found = false;
    for (int t = 0; t < 10 && !found; ++t) found = FindActorPath(*g, start, end, actor, box, 10.0f + 5.0f * float(t));
    if (!found) found = FindActorPath(*g, start, end, actor, box, 0);
    if (found) {
      // Back from the goal: each node's step ends where the one after it
      // starts, linked in front, so the list runs from the start.
      Vec3 p = goal;
      NavNode* n = end;
      for (int guard = g->m_Count + 2; n && guard > 0; --guard) {
        NavMark* mark = nullptr;
        NavNode* before = NavGraph::StepPath(start, n, &mark);
        if (!mark) break;
        QueuedAction* step = NewQueuedAction(akStep);
        if (!step) break;
        const Vec3 origin = MarkAnchorPoint(mark, s);
        step->Destination = p;
        step->Origin = origin;
        step->Options = actor->SelectMoveAnimState(0, walkType, actor->CurrentPose, false);
        SetActionDuration(actor, step);
        step->next = list;
        list = step;
        p = origin;
        if (n == start) break;
        n = before;
      }
    }
  }
  g->RemoveNode(g->StartSlot());
  g->RemoveNode(g->GoalSlot());
  return list;
}

void KeepMoveSteps(QueuedAction** list) {
  if (!list) return;
  QueuedAction** p = list;
  while (QueuedAction* a = *p) {
    if (a->WType == akStep) {
      p = &a->next;
      continue;
    }
    *p = a->next;
    a->next = nullptr;
    FreeActionList(&a);
  }
}

void ClearDangerChannel(AiUnit* units) {
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    a->m_Perception.SetOccupiedZone(0);
    a->m_Path.m_NavBlockTest = nullptr;
    a->m_Path.m_NavRouteTest = nullptr;
    a->m_Path.m_NavBlockTestData = nullptr;
  }
}

int MarkDangerousEdges(AiUnit* units, NavEdgeTestFn edgeTest, NavNodeTestFn nodeTest, void* context) {
  if (!units) return 0;
  ClearDangerChannel(units);
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level ? level->m_Graph.get() : nullptr;
  if (!g) return 0;
  int channel = 0;
  for (int i = 1; i <= 13 && i < kNavSlots; ++i)
    if (g->m_SlotUsers[i] <= 0) {
      channel = i;
      break;
    }
  if (!channel) return 0;
  g->m_SlotUsers[channel] = 0;
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    a->m_Perception.SetOccupiedZone(channel);
    a->m_Path.m_NavBlockTest = edgeTest;
    a->m_Path.m_NavRouteTest = nodeTest;
    a->m_Path.m_NavBlockTestData = context;
  }
  ChannelSlot slot(channel);
  g->ResetSlot(&slot);
  return channel;
}

void ZeroTimerWhenIdle(AiUnit* units, float* timer) {
  if (!timer) return;
  for (AiUnit* u = units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (a && !a->m_Queue.Actions && !a->IsDead() && !a->IsIncapacitated()) {
      *timer = 0;
      return;
    }
  }
}

void WriteUnitRef(TextWriter& w, const AiUnit* list, const AiUnit* unit) {
  if (!unit) {
    w.WriteKey("NoRef", false);
    return;
  }
  int i = 0;
  for (const AiUnit* u = list; u && u != unit; u = u->m_Next) ++i;
  w.WriteInt(i);
}

AiUnit* ReadUnitRef(TextReader& r, AiUnit* list) {
  if (r.IsKeyword("NoRef", true)) return nullptr;
  int n = r.ReadInt();
  if (n < 0) return nullptr;
  AiUnit* u = list;
  while (u && n-- > 0) u = u->m_Next;
  return u;
}
