/*
 * Drives groups that pull back from known enemies or have no usable weapon. On each update, units
 * without tasks or actions get new orders, and then the tasks of the group are run. The enemy list
 * is the shared state: retreat marks are chosen from it, and path searches ask about it through
 * callbacks that hold a pointer to the plan. Reports and losses that change the list therefore
 * re-mark the dangerous edges and drop the current orders. Those callbacks must be detached from
 * the actors before the plan is destroyed.
 */
#include "ai/RetreatPlans.h"

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/CombatPlans.h"
#include "ai/PositionQueries.h"
#include "ai/Rethink.h"
#include "ai/RoutinePlans.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AttackTasks.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "items/WeaponRules.h"
#include "world/SectorZones.h"
#include "world/World.h"

namespace {

// Serves as the starting value of the searches for a least time or danger, and as the segment cost
// from which a mark counts as out of reach.
constexpr float kRetreatFar = 1000000.0f;

// The path search hands back the untyped pointer it was given, which must be a RetreatPlan.
// Missing ends count as no danger.
bool RetreatEdgeTest(void* data, const NavNode* from, const NavEdge* edge) {
  if (!data || !from || !edge || !edge->target) return false;
  return static_cast<RetreatPlan*>(data)->IsEdgeDangerous(from->mark, edge->target->mark, edge->cost);
}

bool RetreatRouteTest(void* data, const NavMark* start, const NavMark* destination, float cost) {
  return data && static_cast<RetreatPlan*>(data)->IsEdgeDangerous(start, destination, cost);
}

void DropOwnRouteTests(ZMonster* a, void* plan) {
  a->m_Perception.SetOccupiedZone(0);
  // Tests set by another plan stay in place; only those that point at this plan are removed.
  if (a->m_Path.m_NavBlockTestData != plan) return;
  a->m_Path.m_NavBlockTest = nullptr;
  a->m_Path.m_NavRouteTest = nullptr;
  a->m_Path.m_NavBlockTestData = nullptr;
}

// The short hold of a unit with nothing to do (breakable as its kind is).
void QueueRetreatHold(ZMonster* a) {
  QueuedAction* hold = NewQueuedAction(ActionKind::akHold);
  if (!hold) return;
  hold->Time = hold->InitTime = 3 * RandomFloat();
  hold->Destination = hold->Origin = a->m_Position;
  hold->Options = -1;
  hold->Options1 = 0;
  hold->Deletable = true;
  a->m_Queue.QueueActions(hold);
}

}  // namespace

int CurrentLevelSector() {
  World* w = CurrentWorld();
  return w ? w->m_Sector : -1;
}

// A zone the actor already stands in wins at once; otherwise the one with the shortest walking
// time does, and zones without a route are passed over. The result belongs to the sector's zone
// list and must not be freed.
const SectorZone* FindExitZone(ZMonster* actor, int sector) {
  if (!actor || IsMultiplayerGame()) return nullptr;
  const auto& zones = SectorZonesOf(sector);
  for (const auto& z : zones)
    if (z && z->Holds(actor->m_Position)) return z.get();
  const SectorZone* best = nullptr;
  float bestTime = kRetreatFar;
  for (const auto& z : zones) {
    if (!z) continue;
    // Corners 0 and 2 are taken as opposite, so (0, 0) and (10, 6) give the middle (5, 3).
    const Vec3 mid = (z->corners[0] + z->corners[2]) * 0.5f;
    QueuedAction* route = actor->m_Path.BuildPath(mid, 1, false, 0, nullptr);
    if (!route) continue;
    const float t = SumActionTimes(route);
    FreeActionList(&route);
    if (t < bestTime) {
      bestTime = t;
      best = z.get();
    }
  }
  return best;
}

// The units drop their old tasks and actions, so that the first update finds them free for retreat
// orders.
RetreatPlan::RetreatPlan(int type, AiGroup* group) : Plan(group) {
  SetTypeDefaults(type);
  if (!group) return;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next) {
    FreeUnitTasks(&u->m_Tasks);
    if (ZMonster* a = u->Actor()) a->m_Queue.ClearActions(false);
  }
}

// The list is emptied first, so that RecomputeDanger clears the marks instead of setting new ones.
// The route tests go last: an actor that kept them would call into a destroyed plan.
RetreatPlan::~RetreatPlan() {
  FreeUnitList(&m_Enemies);
  RecomputeDanger(true);
  ClearDangerChannel(m_Group ? m_Group->m_Units : nullptr);
  DropRouteTestsOf(this);
}

void RetreatPlan::DropStaleEnemies(float) {
  ZMonster* first = m_Group && m_Group->m_Units ? m_Group->m_Units->Actor() : nullptr;
  if (!first) return;
  // The first unit speaks for the group: its side is the index into each enemy's record of when it
  // was last seen.
  const std::size_t side = first->SideIndex;
  for (AiUnit** p = &m_Enemies; *p;) {
    ZMonster* x = (*p)->Actor();
    // An enemy stays while its actor exists and the side saw it no more than 3 ago. The size test
    // guards the index.
    if (x && side < x->m_Perception.LastTimeSinceIWasSeen.size() &&
        !(x->m_Perception.LastTimeSinceIWasSeen[side] > 3.0f)) {
      p = &(*p)->m_Next;
      continue;
    }
    AiUnit* gone = *p;
    *p = gone->m_Next;
    ReleaseAiUnit(gone);
  }
}

// Each call takes tasks and actions from the units, so that they choose again. With enemies, true
// marks the edges anew and false leaves the marks as they are; without enemies both clear them.
void RetreatPlan::RecomputeDanger(bool withDanger) {
  AiUnit* units = m_Group ? m_Group->m_Units : nullptr;
  for (AiUnit* u = units; u; u = u->m_Next) {
    FreeUnitTasks(&u->m_Tasks);
    if (ZMonster* a = u->Actor()) a->m_Queue.ClearActions(false);
  }
  if (withDanger && m_Enemies) {
    MarkDangerousEdges(units, RetreatEdgeTest, RetreatRouteTest, this);
    CollisionWorld* level = CurrentCollisionWorld();
    m_DangerGraph = level ? level->m_Graph.get() : nullptr;
  } else if (!m_Enemies) {
    ClearDangerChannel(units);
    m_DangerGraph = nullptr;
  }
  m_RecomputeTimer = 8;
}

// Measures each enemy against the nearest point of the edge from A to B. For an edge from (0, 0,
// 0) to (20, 0, 0), an enemy at (10, 0, 6) gives t = 0.5 and a squared distance of 36, under 100,
// so the edge is dangerous. Edges of cost below 2 pass untested.
bool RetreatPlan::IsEdgeDangerous(const NavMark* a, const NavMark* b, float cost) {
  if (cost < 2 || !a || !b) return false;
  const Vec3 A = MarkAnchorPoint(a, 0.2f), B = MarkAnchorPoint(b, 0.2f);
  const Vec3 ab = B - A;
  const float len2 = Dot(ab, ab);
  for (AiUnit* e = m_Enemies; e; e = e->m_Next) {
    ZMonster* x = e->Actor();
    if (!x) continue;
    float t = len2 > 0 ? Dot(x->m_Position - A, ab) / len2 : 0.0f;
    t = std::min(1.0f, std::max(0.0f, t));
    // An enemy level with the start or behind it does not count, since the edge leads away from
    // it. An edge of no length also ends here.
    if (!(t > 0)) continue;
    const float d2 = LengthSq(x->m_Position - (A + ab * t));
    if (d2 < 100) return true;
    float aimTime = 0;
    ActorShooterFacts them(*x);
    // Beyond 10, the edge is dangerous only if the enemy's chance to hit at that distance is above
    // a quarter.
    if (GetHitChance(them, nullptr, 3, nullptr, std::sqrt(d2), 0.8f, aimTime) > 0.25f) return true;
  }
  return false;
}

// Compares the way to each mark with the way to each enemy. With one enemy, a mark directly
// opposite gets away 1 and danger 0. A null answer means no enemies or no usable mark, and callers
// must have another order ready.
NavMark* RetreatPlan::FindRetreatMark(ZMonster* actor) {
  CollisionWorld* level = CurrentCollisionWorld();
  if (!actor || !m_Enemies || !level) return nullptr;
  const Vec3 from = actor->m_Position;
  std::vector<Vec3> toEnemy, enemyAt;
  for (AiUnit* e = m_Enemies; e; e = e->m_Next)
    if (ZMonster* x = e->Actor()) {
      enemyAt.push_back(x->m_Position);
      toEnemy.push_back(Vec3Normalize(x->m_Position - from));
    }
  const BoundBox box = StraightRouteBox(actor);
  NavMark* best = nullptr;
  float bestAway = 0, bestDanger = kRetreatFar;
  for (CPList* n = level->m_Marks; n; n = n->next) {
    NavMark* m = n->mark;
    if (!m) continue;
    const Vec3 centre = MarkAnchorPoint(m, actor);
    const Vec3 d = m->position - from;
    const float len = std::sqrt(Dot(d, d));
    // Marks underfoot are no retreat, and the division below needs a length above zero.
    if (len < 1) continue;
    const Vec3 u = d * (1.0f / len);
    float away = 0, danger = 0;
    for (std::size_t i = 0; i < toEnemy.size(); ++i) {
      const float k = Dot(u, toEnemy[i]);
      if (k > 0) {
        const float d2 = PointSegmentDistSq(enemyAt[i], from, d, nullptr);
        // Passing at 10 or more costs at most 1, the squared cosine. Passing closer costs more
        // than 5: at distance 6 it is sqrt(100 - 36) + 5 = 13.
        danger += d2 >= 100 ? k * k : std::sqrt(100 - d2) + 5;
      } else {
        away += -k;
      }
    }
    // A mark must be no worse than the best in both measures, and a tie goes to the later one. The
    // collision test waits until after this cheap comparison.
    if (away < bestAway || danger > bestDanger) continue;
    if (RouteSegmentCost(from, centre, box) >= kRetreatFar) continue;
    best = m;
    bestAway = away;
    bestDanger = danger;
  }
  return best;
}

// Overwrites the task list, so callers make sure it is empty first. On false the unit is
// unchanged.
bool RetreatPlan::GiveFallBackOrders(AiUnit* u, ZMonster* a) {
  if (NavMark* m = FindRetreatMark(a)) {
    u->m_Tasks = NewSetPoseTask(a, 2, NewGoToAvoidingTask(MarkAnchorPoint(m, a), 0, nullptr));
    return true;
  }
  return false;
}

// Both updates that use this call it last, so that orders given in a tick also start in it.
void RetreatPlan::RunStanding(float dt) {
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    u->m_Tasks = NewSetPoseTask(a, 2, u->m_Tasks);
    RunPlanUnitTasks(a, &u->m_Tasks, 0, dt);
  }
}

bool RetreatPlan::Update(float dt) {
  m_RecomputeTimer -= dt;
  // The periodic call passes false: it frees the units for new orders in the loop below.
  if (m_RecomputeTimer <= 0) RecomputeDanger(false);
  DropStaleEnemies(dt);
  const int sector = CurrentLevelSector();
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a || u->m_Tasks || a->m_Queue.Actions) continue;
    if (const SectorZone* exit = FindExitZone(a, sector)) {
      u->m_Tasks = NewLeaveSectorTask(exit->corners);
    } else if (!GiveFallBackOrders(u, a)) {
      // No mark was found. With enemies known the unit fights; without them it holds for a moment,
      // then is asked again.
      if (m_Enemies)
        u->m_Tasks = ChooseAttack(a, m_Enemies, 0);
      else
        QueueRetreatHold(a);
    }
  }
  RunStanding(dt);
  return true;
}

bool NoWeaponPlan::Update(float dt) {
  DropStaleEnemies(dt);
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    const bool calm = a->m_Perception.HearVisCam[2] >= 0.5f;
    if (calm && CanFire(*a, false)) {
      // Armed again: back to an ordinary group (this list changes).
      JoinNearestGroup(a);
      // The walk cannot go on over a changed list, so the other units wait for the next update.
      return true;
    }
    if (calm && !HasUnitTask(u->m_Tasks, utPickUpItem)) {
      if (a->m_Queue.PerformIdleChecks > 0) {
        a->m_Queue.PerformIdleChecks -= dt;
      } else {
        RethinkUnitWeapon(a, &u->m_Tasks);
        // The long wait set by the re-think is cut to a short one, as these units need a weapon
        // soon. A timer of -1 is left alone, so the next calm update visits again.
        if (a->m_Queue.PerformIdleChecks > 0) a->m_Queue.PerformIdleChecks = 1 + 3 * RandomFloat();
      }
    }
    if (!u->m_Tasks && !a->m_Queue.Actions && !GiveFallBackOrders(u, a)) QueueRetreatHold(a);
  }
  RunStanding(dt);
  return true;
}

// Gives no orders of its own: the units work off the tasks they already have.
bool RunOnlyRetreatPlan::Update(float dt) {
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next)
    if (ZMonster* a = u->Actor()) RunPlanUnitTasks(a, &u->m_Tasks, 0, dt);
  return true;
}

void RetreatPlan::OnUnitLeft(ZMonster* unit) {
  Plan::OnUnitLeft(unit);
  // A unit outside the group must not go on asking this plan about edges.
  if (unit) DropOwnRouteTests(unit, this);
}

void RetreatPlan::OnUnitJoined(ZMonster* unit) {
  ZMonster* first = m_Group && m_Group->m_Units ? m_Group->m_Units->Actor() : nullptr;
  // The newcomer shares the channel and tests of the first unit, but only while those belong to
  // this plan.
  if (unit && first && first != unit && first->m_Path.m_NavBlockTestData == this) {
    unit->m_Perception.SetOccupiedZone(first->m_Path.m_NavSlot);
    unit->m_Path.m_NavBlockTest = RetreatEdgeTest;
    unit->m_Path.m_NavRouteTest = RetreatRouteTest;
    unit->m_Path.m_NavBlockTestData = this;
  }
  Plan::OnUnitJoined(unit);
}

void RetreatPlan::OnEnemyDown(ZMonster* enemy) {
  Plan::OnEnemyDown(enemy);
  // Re-marking costs the units their orders, so it is done only if the enemy was on the list.
  if (enemy && RemoveUnitRecord(&m_Enemies, enemy)) RecomputeDanger(true);
}

bool RetreatPlan::OnEnemyReports(AiUnit* batch) {
  const bool any = TakeEnemyReports(&m_Enemies, batch);
  if (any) RecomputeDanger(true);
  return true;
}

void RetreatPlan::OnNoise(ZMonster* maker, float loudness) {
  // An enemy already on the list is no news, and a unit already watching a point is not turned to
  // a new one.
  if (!maker || FindUnitRecord(m_Enemies, maker)) return;
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a || HasUnitTask(u->m_Tasks, utWatchPoint) || !HearsNoise(maker, a, loudness)) continue;
    a->m_Queue.ClearActions(false);
    PutWatchTaskInFront(u, maker->m_Position);
  }
}

NavGraph* RetreatPlan::GetNavGraph() {
  if (!m_UseLevelGraph && m_Enemies) return m_DangerGraph;
  return Plan::GetNavGraph();
}

void RetreatPlan::Save(TextWriter& w) {
  Plan::Save(w);
  SaveUnitList(w, m_Enemies);
}

// Reads in the order Save writes: the base plan, then the enemies. The graph pointer is not saved,
// and a timer of 0 makes the first retreat update drop the loaded orders.
void RetreatPlan::Load(TextReader& r) {
  Plan::Load(r);
  FreeUnitList(&m_Enemies);
  m_Enemies = LoadUnitList(r);
  m_RecomputeTimer = 0;
  m_DangerGraph = nullptr;
}
