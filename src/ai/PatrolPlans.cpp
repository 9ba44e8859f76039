/*
 * Moves groups that have no fight on hand: along a list of checkpoints, from zone to zone of the
 * zone tree, or in bounds where one unit runs while others cover. Each plan's Update gives tasks
 * to units that have none, then has RunGroupUnits carry them out; returning false ends the plan.
 * Units are remembered by actor id and looked up in the group's list, so a unit that has left
 * simply is not found. BoundingPlan builds on ZonePlan for its leader and its claim of zones but
 * has an Update of its own. Load must read in exactly the order Save writes.
 */
#include "ai/PatrolPlans.h"

#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionSave.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/PositionQueries.h"
#include "ai/RoutinePlans.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/MoveTasks.h"
#include "ai/tasks/WatchTasks.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

// This one is a plain distance, while the alert reach below is squared: 1,000,000 stands for 1000.
constexpr float kPatrolRunToLook = 25.0f;
constexpr float kPatrolAlertReachSq = 1000000.0f;
constexpr float kPatrolZoneSearch = 500000.0f;

AiUnit* UnitOfActorId(AiGroup* group, int id) {
  if (!group || id < 0) return nullptr;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next)
    if (u->m_ActorId == id) return u;
  return nullptr;
}

// Must run after the tasks are handed out: a unit that has a task, even just this pose, is passed
// over there.
void PutStandTasksInFront(AiGroup* group) {
  for (AiUnit* u = group->m_Units; u; u = u->m_Next)
    if (ZMonster* a = u->Actor()) u->m_Tasks = NewSetPoseTask(a, 2, u->m_Tasks);
}

// The noise answer of the route and zone plans: the hearers other than the
// nearest watch the maker; the nearest watches it when the way there is
// clear, else runs to look when it is near. Returns the nearest hearer
// when the maker is neither in clear view nor near (the zone plans move).
AiUnit* AnswerPatrolNoise(AiGroup* group, ZMonster* maker, float loudness) {
  // Written as a negation so that a loudness that is not a number is refused along with zero and
  // less.
  if (!group || !maker || !(loudness > 0)) return nullptr;
  std::vector<AiUnit*> hearers;
  AiUnit* nearest = nullptr;
  float bestD = 0;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a || !HearsNoise(maker, a, loudness)) continue;
    hearers.push_back(u);
    const float d = LengthSq(a->m_Position - maker->m_Position);
    if (!nearest || d < bestD) {
      nearest = u;
      bestD = d;
    }
  }
  const Vec3 at = maker->m_Position;
  for (AiUnit* u : hearers) {
    // A unit already watching is left at it, so repeated noises do not pile up watch tasks.
    if (u == nearest || HasUnitTask(u->m_Tasks, utWatchPoint)) continue;
    u->Actor()->m_Queue.ClearActions(false);
    PutWatchTaskInFront(u, at);
  }
  if (!nearest) return nullptr;
  ZMonster* a = nearest->Actor();
  // The nearest hearer drops its actions in all three cases, also when it is returned for the zone
  // plan to move.
  a->m_Queue.ClearActions(false);
  if (IsStraightRouteClear(a, at)) {
    if (!HasUnitTask(nearest->m_Tasks, utWatchPoint)) PutWatchTaskInFront(nearest, at);
    return nullptr;
  }
  if (Vec3Distance(a->m_Position, at) < kPatrolRunToLook) {
    if (!HasUnitTask(nearest->m_Tasks, utApproachPoint))
      nearest->m_Tasks = NewSetPoseTask(a, 2, NewApproachPointTask(at, true, nearest->m_Tasks));
    return nullptr;
  }
  return nearest;
}

ZoneNode* FirstExistingChild(ZoneNode* z) {
  for (ZoneNode* c : z->children)
    if (c) return c;
  return nullptr;
}

ZoneNode* LastExistingChild(ZoneNode* z) {
  for (int i = 3; i >= 0; --i)
    if (z->children[i]) return z->children[i];
  return nullptr;
}

// Null when z is the last existing child. The zone must have a parent, which the caller checks
// first.
ZoneNode* NextSiblingZone(ZoneNode* z) {
  ZoneNode* p = z->parent;
  bool after = false;
  for (ZoneNode* c : p->children) {
    if (after && c) return c;
    if (c == z) after = true;
  }
  return nullptr;
}

ZoneNode* FirstUnclaimedChild(ZoneNode* z) {
  for (ZoneNode* c : z->children)
    if (c && !c->claimedBy) return c;
  return nullptr;
}

}  // namespace

ZoneNode* PatrolZoneRoot() { return TheTacticalAi().m_ZoneRoot; }

// ---- type 2 ----

RoutePlan::RoutePlan(AiGroup* group) : Plan(group) {
  SetTypeDefaults(2);
  if (m_Group && m_Group->m_Units) m_CurrentId = m_Group->m_Units->m_ActorId;
}

AiUnit* RoutePlan::CurrentUnit() const { return UnitOfActorId(m_Group, m_CurrentId); }

// Sends a unit without tasks to a checkpoint. True means that it stood on one (within 0.1) and was
// sent on: with checkpoints A, B, C a unit at B goes to C, and one at C back to A. A unit on none
// of them is sent to the first and gets false, which Update reads as not there yet.
bool RoutePlan::AssignNextCheckpoint(AiUnit* unit) {
  ZMonster* actor = unit ? unit->Actor() : nullptr;
  if (!actor || unit->m_Tasks || !m_Group || !m_Group->m_BehInfo) return false;
  CPList* list = m_Group->m_BehInfo->m_Checkpoints;
  if (!list) return false;
  CPList* taken = list;
  bool reached = false;
  for (CPList* n = list; n; n = n->next) {
    if (n->mark && Vec3Distance(MarkAnchorPoint(n->mark, actor), actor->m_Position) < 0.1f) {
      reached = true;
      taken = n->next ? n->next : list;
      break;
    }
  }
  if (!taken->mark) return reached;
  unit->m_Tasks = NewGoToTask(MarkAnchorPoint(taken->mark, actor), 0, nullptr);
  return reached;
}

bool RoutePlan::Update(float dt) {
  if (!m_Group || !m_Group->m_BehInfo || !m_Group->m_BehInfo->m_Checkpoints || m_Group->BehType() != 2) return false;
  AiUnit* current = CurrentUnit();
  // No current unit, because the last one left or the whole list has been gone through, means
  // starting again from the head of the list.
  if (!current) {
    current = m_Group->m_Units;
    m_CurrentId = current ? current->m_ActorId : -1;
  }
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    // The current unit is handled after the loop, where its arrival decides who is next.
    if (u == current) {
      // The units behind the one awaited wait for it.
      if (m_StartUp) break;
      continue;
    }
    AssignNextCheckpoint(u);
  }
  // This spaces the units out at the start. The first goes to the first checkpoint alone; once it
  // stands there and is sent on, the second becomes current and sets out, and so on. When the last
  // one has been sent on, m_StartUp goes and all units walk on their own.
  if (current && !current->m_Tasks && AssignNextCheckpoint(current)) {
    m_CurrentId = current->m_Next ? current->m_Next->m_ActorId : -1;
    if (!current->m_Next) m_StartUp = false;
  }
  PutStandTasksInFront(m_Group);
  RunGroupUnits(m_Group, 0, dt);
  return true;
}

// Called before the base class handles the loss, while the next unit can still be read from the
// leaving one. Without this the start would begin again at the head of the list.
void RoutePlan::PassCurrentOn(ZMonster* leaving) {
  AiUnit* current = CurrentUnit();
  if (current && current->Is(leaving)) m_CurrentId = current->m_Next ? current->m_Next->m_ActorId : -1;
}

void RoutePlan::OnUnitLeft(ZMonster* unit) {
  PassCurrentOn(unit);
  Plan::OnUnitLeft(unit);
}

void RoutePlan::OnUnitDown(ZMonster* unit) {
  PassCurrentOn(unit);
  Plan::OnUnitDown(unit);
}

ZMonster* RoutePlan::GetLeader() { return m_Group && m_Group->m_Units ? m_Group->m_Units->Actor() : nullptr; }

void RoutePlan::SetAlertPoint(const Vec3* point) {
  if (!m_Group || !point) return;
  AiUnit* best = nullptr;
  float bestD = kPatrolAlertReachSq;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a) continue;
    const float d = LengthSq(a->m_Position - *point);
    if (d < bestD) {
      bestD = d;
      best = u;
    }
  }
  // The unit's own tasks are chained behind the walk, so it takes its route up again afterwards.
  if (best) best->m_Tasks = NewGoToTask(*point, 0, best->m_Tasks);
}

void RoutePlan::OnNoise(ZMonster* maker, float loudness) { AnswerPatrolNoise(m_Group, maker, loudness); }

void RoutePlan::Save(TextWriter& w) {
  Plan::Save(w);
  // The key is written only while the start is going on; its absence loads as false.
  if (m_StartUp) w.WriteKey("STARTUP");
  WriteUnitRef(w, m_Group ? m_Group->m_Units : nullptr, CurrentUnit());
}

void RoutePlan::Load(TextReader& r) {
  Plan::Load(r);
  m_StartUp = r.IsKeyword("STARTUP", true);
  AiUnit* current = ReadUnitRef(r, m_Group ? m_Group->m_Units : nullptr);
  m_CurrentId = current ? current->m_ActorId : -1;
}

// ---- types 3 and 4 ----

ZonePlan::ZonePlan(int type, AiGroup* group, ZoneNode** zone, int share) : Plan(group) {
  SetTypeDefaults(type);
  if (m_Group) {
    for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
      // Tasks and actions left from an earlier plan would keep Update from giving out new ones.
      FreeUnitTasks(&u->m_Tasks);
      if (ZMonster* a = u->Actor()) a->m_Queue.ClearActions(false);
    }
    if (AiUnit* leader = m_Group->LowestRoleUnit()) m_LeaderId = leader->m_ActorId;
  }
  ZoneNode* cursor = zone && *zone ? *zone : PatrolZoneRoot();
  // Walks the tree depth first, each new claim using up one of share; -1 claims without limit.
  // With share 2 from an unclaimed root, the root and its first unclaimed child are claimed and
  // the walk ends, m_Current being that child. Zones of other groups are passed through without a
  // claim.
  while (cursor && (share > 0 || share == -1)) {
    if (!cursor->claimedBy) {
      cursor->claimedBy = m_Group;
      m_Current = cursor;
      if (share > 0) --share;
    } else if (cursor->claimedBy == m_Group) {
      m_Current = cursor;
    }
    if (ZoneNode* child = FirstUnclaimedChild(cursor))
      cursor = child;
    else if (cursor->parent)
      cursor = cursor->parent;
    else
      break;
  }
  if (zone) *zone = cursor;
}

AiUnit* ZonePlan::LeaderUnit() const { return UnitOfActorId(m_Group, m_LeaderId); }

// Takes one step of an endless depth-first walk that needs no stack: the previous zone tells
// whether the current one was entered from above or from below. Take a root R with children A and
// B, and A1 under A. From A, entered from R, the walk goes to A1, back up to A, across to B, up to
// R and down to A again.
void ZonePlan::StepZone(bool random) {
  ZoneNode* root = PatrolZoneRoot();
  if (!m_Current) {
    m_Previous = nullptr;
    m_Current = root;
  }
  if (!m_Current) return;
  if (m_Previous) {
    ZoneNode* was = m_Current;
    ZoneNode* sibling = nullptr;
    // Entered from the parent: go down if there is a child.
    if (m_Previous == m_Current->parent && FirstExistingChild(m_Current)) {
      m_Current = FirstExistingChild(m_Current);
      m_Previous = was;
    } else if (m_Current->parent && (sibling = NextSiblingZone(m_Current))) {
      m_Current = sibling;
      // The parent is recorded as previous, not the zone just left, so that the sibling counts as
      // entered from above and its own children are visited.
      m_Previous = was->parent;
    } else if (m_Current->parent) {
      m_Current = m_Current->parent;
      m_Previous = was;
    } else {
      // Back at the root: down again from its first child.
      m_Current = FirstExistingChild(m_Current);
      m_Previous = was;
    }
  } else {
    // With no previous zone the walk has no direction yet. This call only sets one, as if the zone
    // had been entered from its parent, or the root from its last child, and stays where it is.
    // The random start then adds 0 to 3 steps; they pass false, so they draw no steps of their
    // own.
    m_Previous = m_Current->parent ? m_Current->parent : LastExistingChild(m_Current);
    if (random)
      for (int n = RandomInt(4); n > 0; --n) StepZone(false);
  }
  if (m_Group) m_Group->m_Zone = m_Current;
}

void ZonePlan::MakeLeaderWalkTask(AiUnit* unit, const Vec3* point) {
  if (!unit || !point) return;
  FreeUnitTasks(&unit->m_Tasks);
  unit->m_Tasks = NewGoToTask(*point, m_Type == 4 ? 1 : 0, nullptr);
}

bool ZonePlan::Update(float dt) {
  AiUnit* leaderUnit = LeaderUnit();
  ZMonster* leader = leaderUnit ? leaderUnit->Actor() : nullptr;
  // No successor is chosen here: once the leader is lost or down the plan ends.
  if (!m_Group || !leader || leader->IsDead() || leader->IsIncapacitated()) return false;
  if (m_Group->m_Mode == 2 && m_Group->AbleUnitCount() > 1) return false;
  ZoneNode* root = PatrolZoneRoot();
  // A level without marks has no zones to walk.
  if (!root || !root->centre) return false;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    if (u->m_Tasks || !u->Actor()) continue;
    if (u != leaderUnit) {
      u->m_Tasks = NewFollowActorTask(leader, nullptr);
    } else if (m_AlertPending) {
      // The alert point is used once; when that walk is over the leader goes back to the zones.
      m_AlertPending = false;
      MakeLeaderWalkTask(u, &m_AlertPoint);
    } else {
      // The draw may be 0, in which case the leader heads for the current zone again.
      for (int n = RandomInt(4); n > 0; --n) StepZone(true);
      if (!m_Current) {
        m_Previous = nullptr;
        m_Current = root;
      }
      // A zone without a centre gives no task, so the leader draws again at the next update.
      if (m_Current->centre) {
        const Vec3 goal = MarkAnchorPoint(m_Current->centre, leader);
        MakeLeaderWalkTask(u, &goal);
      }
    }
  }
  PutStandTasksInFront(m_Group);
  RunGroupUnits(m_Group, 0, dt);
  return true;
}

void ZonePlan::OnUnitLeft(ZMonster* unit) {
  if (unit && unit->GUMID == m_LeaderId) m_LeaderId = -1;
  Plan::OnUnitLeft(unit);
}

void ZonePlan::OnUnitDown(ZMonster* unit) {
  if (unit && unit->GUMID == m_LeaderId) m_LeaderId = -1;
  Plan::OnUnitDown(unit);
}

ZMonster* ZonePlan::GetLeader() {
  AiUnit* u = LeaderUnit();
  return u ? u->Actor() : nullptr;
}

void ZonePlan::SetAlertPoint(const Vec3* point) {
  if (!point) return;
  m_AlertPending = true;
  m_AlertPoint = *point;
  // Freeing the leader's tasks makes the next Update pick up the alert point at once instead of
  // after the walk in progress.
  if (AiUnit* u = LeaderUnit()) FreeUnitTasks(&u->m_Tasks);
}

void ZonePlan::OnNoise(ZMonster* maker, float loudness) {
  if (!AnswerPatrolNoise(m_Group, maker, loudness)) return;
  // Far and out of clear view: the patrol moves to the maker's zone.
  float best = kPatrolZoneSearch;
  Vec3 at = maker->m_Position;
  at.y += 0.3f;
  ZoneNode* found = FindNearestZone(PatrolZoneRoot(), at, &best);
  if (!found) return;
  m_Group->m_Zone = m_Current;
  // The walk loses its direction, so StepZone starts afresh from the zone found. All tasks are
  // freed, since the leader would otherwise finish its old walk first.
  m_Previous = nullptr;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) FreeUnitTasks(&u->m_Tasks);
  m_Current = found;
}

void ZonePlan::Save(TextWriter& w) {
  Plan::Save(w);
  w.WriteVector(m_SparePoint);
  w.WriteFloat(m_SpareValue);
  // Zones are saved by id, with -1 for none, and looked up in the tree again on loading.
  w.WriteInt(m_Previous ? m_Previous->id : -1);
  w.WriteInt(m_Current ? m_Current->id : -1);
  if (m_AlertPending) {
    w.WriteKey("CheckPoint");
    w.WriteVector(m_AlertPoint);
  }
  WriteUnitRef(w, m_Group ? m_Group->m_Units : nullptr, LeaderUnit());
}

void ZonePlan::Load(TextReader& r) {
  Plan::Load(r);
  r.ReadVector(&m_SparePoint);
  m_SparePoint = FiniteOrZero(m_SparePoint);
  m_SpareValue = FiniteOrZero(r.ReadFloat());
  const int previous = r.ReadInt();
  const int current = r.ReadInt();
  m_Previous = previous >= 0 ? FindZoneById(PatrolZoneRoot(), previous) : nullptr;
  m_Current = current >= 0 ? FindZoneById(PatrolZoneRoot(), current) : nullptr;
  m_AlertPending = r.IsKeyword("CheckPoint", true);
  if (m_AlertPending) {
    r.ReadVector(&m_AlertPoint);
    m_AlertPoint = FiniteOrZero(m_AlertPoint);
  }
  AiUnit* leader = ReadUnitRef(r, m_Group ? m_Group->m_Units : nullptr);
  m_LeaderId = leader ? leader->m_ActorId : -1;
}

// ---- type 5: the bounding advance ----

namespace {

// A segment cost of this or more counts as no way through.
constexpr float kBoundFar = 1000000.0f;
constexpr int kCoverPointTries = 20;
// A run that ends this near its step is there; a unit this near a step stands on it.
constexpr float kStepReach = 0.6f;
// Free draws of a cover point beside the leg before the leg start is taken.
constexpr int kFreeCoverDraws = 100;

bool BoundActorDown(const ZMonster* a) { return !a || a->IsDead() || a->IsIncapacitated(); }

float BoundBoxSize(ZMonster* a) { return a->GetCollisionBox()->diagonal; }

}  // namespace

// The base constructor has already claimed zones, cleared the units and chosen the leader. The
// target comes before the scout, because the scout is accepted only with a route to it.
BoundingPlan::BoundingPlan(AiGroup* group, ZoneNode** zone, int share) : ZonePlan(5, group, zone, share) {
  if (!group) return;
  m_Current = nullptr;
  PickTargetMark();
  ChooseScout();
}

BoundingPlan::~BoundingPlan() {
  // The route and the list nodes belong to the plan, but the candidates' marks belong to the
  // level; false leaves them alone.
  FreeActionList(&m_Route);
  FreeCPList(&m_Candidates, false);
  DropTarget();
}

void BoundingPlan::DropTarget() {
  if (m_OwnsTarget && m_Target) {
    // An owned mark is freed by way of a one-node list, whose nodes and marks FreeCPList releases
    // together. A mark of the level is merely forgotten.
    CPList* node = PoolNew<CPList>(m_Target, nullptr);
    FreeCPList(&node, true);
  }
  m_Target = nullptr;
  m_OwnsTarget = false;
}

void BoundingPlan::PickTargetMark() {
  DropTarget();
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* g = level ? level->m_Graph.get() : nullptr;
  // The graph's last two nodes are the searches' own: with no other node
  // there is nothing to head for.
  const int marks = g ? g->m_Count - 2 : 0;
  if (marks <= 0) {
    m_State = kNoRoute;
    return;
  }
  m_Target = g->GetNodeMark(RandomInt(marks));
}

// Picks the able unit with the best role score, other than the leader, and finds its route to the
// target. The first in the list wins a tie. Without such a unit, a target or a route the state
// becomes kNoRoute, on which Update ends the plan.
void BoundingPlan::ChooseScout() {
  FreeActionList(&m_Route);
  AiUnit* best = nullptr;
  float bestScore = 0;
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (u->m_ActorId == m_LeaderId || BoundActorDown(a)) continue;
    const float s = RoleScore(0, a);
    if (!best || s > bestScore) {
      best = u;
      bestScore = s;
    }
  }
  if (best && m_Target) {
    ZMonster* a = best->Actor();
    m_Route = FindMarkRoute(a, MarkAnchorPoint(m_Target, a), 1);
    KeepMoveSteps(&m_Route);
  }
  // A route exists only if a unit was found above, so best is not null here.
  if (m_Route) {
    m_ScoutId = best->m_ActorId;
    m_State = kBound;
  } else {
    m_ScoutId = -1;
    m_BusyId = -1;
    m_State = kNoRoute;
  }
}

// Measures the leg from the covering unit to the next route step and collects marks beside it for
// the guards. It needs the scout, the leader and the route, so Update calls it only after the two
// have changed roles.
void BoundingPlan::PlanLeg() {
  FreeCPList(&m_Candidates, false);
  m_CandidateCount = 0;
  AiUnit* scout = UnitOfActorId(m_Group, m_ScoutId);
  ZMonster* s = scout ? scout->Actor() : nullptr;
  ZMonster* leader = GetLeader();
  if (!s || !leader || !m_Route) return;
  m_LegStart = s->m_Position;
  const Vec3 next = m_Route->Destination;
  const Vec3 d = next - m_LegStart;
  const float len = std::sqrt(Dot(d, d));
  // A leg of no length gets a fixed direction, which avoids a division by zero. The length is held
  // at 5 or more, so that the limits and draws taken from it keep some room.
  m_LegDir = len > 0 ? d * (1.0f / len) : Vec3(1, 0, 0);
  m_LegLength = std::max(len, 5.0f);
  const float across = std::sqrt(m_LegDir.x * m_LegDir.x + m_LegDir.z * m_LegDir.z);
  // The level perpendicular of the leg: a direction of (0.6, 0, 0.8) gives (-0.8, 0, 0.6). A
  // vertical leg has none and gets the z axis.
  m_LegNormal = across > 0 ? Vec3(-m_LegDir.z / across, 0, m_LegDir.x / across) : Vec3(0, 0, 1);
  CollisionWorld* level = CurrentCollisionWorld();
  if (!level) return;
  const BoundBox box = StraightRouteBox(leader);
  const float diag = BoundBoxSize(leader);
  for (CPList* n = level->m_Marks; n; n = n->next) {
    NavMark* m = n->mark;
    if (!m) continue;
    const Vec3 c = MarkAnchorPoint(m, diag);
    const float t = Dot(c - m_LegStart, m_LegDir);
    // Only marks in the first half of the leg are kept: on a leg of 20, those more than 0 and less
    // than 10 along it.
    if (!(t > 0 && t < 0.5f * m_LegLength)) continue;
    // A mark is dropped only if it can be reached from neither end of the leg, with twice its
    // length as the limit.
    if (RouteSegmentCostWithin(m_LegStart, c, box, 2 * m_LegLength) >= kBoundFar &&
        RouteSegmentCostWithin(next, c, box, 2 * m_LegLength) >= kBoundFar)
      continue;
    m_Candidates = PoolNew<CPList>(m, m_Candidates);
    ++m_CandidateCount;
  }
}

// Keeps guards off the leg's ends and apart from one another. For a box diagonal of 2 the point
// must be at least 4 from both ends and 8 from every unit, the guard's own place included.
bool BoundingPlan::IsCoverPoint(const Vec3& point, ZMonster* guard) const {
  const float r = 2 * BoundBoxSize(guard);
  if (Vec3Distance(point, m_LegStart) < r) return false;
  if (m_Route && Vec3Distance(point, m_Route->Destination) < r) return false;
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next)
    if (ZMonster* a = u->Actor(); a && Vec3Distance(point, a->m_Position) < 2 * r) return false;
  return true;
}

// Tries the collected marks in random order, then free points beside the leg. If none passes in 20
// tries, the last one tried is returned all the same, so the caller always gets a point.
Vec3 BoundingPlan::FindCoverPoint(ZMonster* guard) {
  const BoundBox box = StraightRouteBox(guard);
  Vec3 point = m_LegStart;
  for (int tries = 0; tries < kCoverPointTries; ++tries) {
    if (m_Candidates) {
      // A candidate drawn and taken out of the list.
      CPList** p = &m_Candidates;
      // A drawn mark leaves the list even if it is then refused, so later guards on this leg do
      // not try it again. The count must go down with the list, as it bounds the draw.
      for (int i = RandomInt(m_CandidateCount); i > 0 && (*p)->next; --i) p = &(*p)->next;
      CPList* taken = *p;
      *p = taken->next;
      taken->next = nullptr;
      point = MarkAnchorPoint(taken->mark, guard);
      FreeCPList(&taken, false);
      --m_CandidateCount;
    } else {
      bool reachable = false;
      for (int draw = 0; draw < kFreeCoverDraws && !reachable; ++draw) {
        const float r1 = RandomFloat(), r2 = RandomFloat();
        // The points fill a square around the leg: on a length of 20, draws of 0.5 and 0.75 give a
        // point 10 ahead and 5 to the side.
        point = m_LegStart + m_LegDir * (r1 * m_LegLength) + m_LegNormal * (r2 * m_LegLength - 0.5f * m_LegLength);
        reachable = RouteSegmentCostWithin(m_LegStart, point, box, 2 * m_LegLength) < kBoundFar;
      }
      // IsCoverPoint refuses the leg start itself, so another try follows unless this was the
      // last.
      if (!reachable) point = m_LegStart;
    }
    if (guard->CanStandAt(point) && IsCoverPoint(point, guard)) break;
  }
  return point;
}

bool BoundingPlan::StepTakenByOther(const Vec3& step, const AiUnit* runner) const {
  for (AiUnit* u = m_Group ? m_Group->m_Units : nullptr; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (u != runner && a && !BoundActorDown(a) && Vec3Distance(a->m_Position, step) <= kStepReach) return true;
  }
  return false;
}

// Works in turns, one runner at a time; m_BusyId names it, and no state is advanced until it has
// finished. In kBound the leader runs to the next step of the route, then changes roles with the
// scout. In kPlaceGuards the remaining units are sent to cover one after another, after which
// kBound lets the new leader run.
bool BoundingPlan::Update(float dt) {
  AiUnit* leaderUnit = LeaderUnit();
  ZMonster* leader = leaderUnit ? leaderUnit->Actor() : nullptr;
  if (!m_Group || !m_Group->m_Units || BoundActorDown(leader) || m_State == kNoRoute) return false;
  if (m_BusyId < 0 && m_State == kBound) {
    // A step another unit of the group stands on cannot be reached: the
    // runner goes past it to the next one (the pair leapfrogs where the
    // route's steps lie close together, along a wall say).
    while (m_Route && StepTakenByOther(m_Route->Destination, leaderUnit)) {
      QueuedAction* head = m_Route;
      m_Route = head->next;
      // The step is cut off before it is freed, otherwise the rest of the route would go with it.
      head->next = nullptr;
      FreeActionList(&head);
    }
    // The run ends within reach of the step; that counts as there.
    if (m_Route && Vec3Distance(leader->m_Position, m_Route->Destination) > kStepReach) {
      // The runner stops aiming from its last turn as covering unit before it sets out.
      leader->m_Queue.ClearActions(false);
      FreeUnitTasks(&leaderUnit->m_Tasks);
      leaderUnit->m_Tasks = NewRunToTask(m_Route->Destination, 0, nullptr);
      m_BusyId = leaderUnit->m_ActorId;
    } else {
      m_BusyId = -1;
      if (QueuedAction* head = m_Route) {
        m_Route = head->next;
        head->next = nullptr;
        FreeActionList(&head);
      }
      // The route is used up. A new target is drawn only if the old one was reached; otherwise
      // ChooseScout looks for a fresh route to the same one.
      if (!m_Route) {
        if (m_Target && Vec3Distance(leader->m_Position, MarkAnchorPoint(m_Target, leader)) <= 0.1f) PickTargetMark();
        ChooseScout();
      }
      // The unit that has just run now covers, and the one that covered, or was just chosen, runs
      // next.
      const int mover = m_LeaderId;
      m_LeaderId = m_ScoutId;
      m_ScoutId = mover;
      AiUnit* newLeader = LeaderUnit();
      // With the scout lost, its id of -1 has become the leader's and the plan ends here.
      if (!newLeader || !m_Route) return false;
      if (AiUnit* cover = UnitOfActorId(m_Group, m_ScoutId); cover && cover->Actor()) {
        FreeUnitTasks(&cover->m_Tasks);
        cover->m_Tasks = NewSetPoseTask(cover->Actor(), 1, NewAimAtTask(m_Route->Destination, 2));
      }
      // No guard yet, so placing begins at the head of the list. PlanLeg comes after the change of
      // roles because it measures from the unit now covering.
      m_GuardId = -1;
      PlanLeg();
      m_State = kPlaceGuards;
    }
  } else if (m_BusyId < 0 && m_State == kPlaceGuards) {
    AiUnit* guard = UnitOfActorId(m_Group, m_GuardId);
    // The guard sent last has arrived: it aims at a random one of the marks it can watch, and the
    // next unit gets its turn.
    if (guard && guard->Actor()) {
      ZMonster* g = guard->Actor();
      int count = 0;
      CPList* marks = FindWatchMarks(g, &count);
      if (count > 0) {
        CPList* pick = marks;
        for (int i = RandomInt(count); i > 0 && pick->next; --i) pick = pick->next;
        FreeUnitTasks(&guard->m_Tasks);
        guard->m_Tasks = NewSetPoseTask(g, 1, NewAimAtTask(MarkAnchorPoint(pick->mark, g), 2));
      }
      FreeCPList(&marks, false);
    }
    // Should the last guard have been lost meanwhile, placing starts over from the first unit.
    AiUnit* next = guard ? guard->m_Next : m_Group->m_Units;
    while (next && (next->m_ActorId == m_LeaderId || next->m_ActorId == m_ScoutId || !next->Actor()))
      next = next->m_Next;
    if (!next) {
      m_GuardId = -1;
      m_State = kBound;
    } else {
      m_GuardId = next->m_ActorId;
      ZMonster* g = next->Actor();
      const Vec3 point = FindCoverPoint(g);
      g->m_Queue.ClearActions(false);
      FreeUnitTasks(&next->m_Tasks);
      next->m_Tasks = NewRunToTask(point, 0, nullptr);
      m_BusyId = next->m_ActorId;
    }
  }
  // A runner without tasks has arrived or is gone, which frees the plan for its next move. This
  // must come before the loop below, whose pose task would make the runner look busy.
  if (AiUnit* busy = UnitOfActorId(m_Group, m_BusyId); !busy || !busy->m_Tasks) m_BusyId = -1;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    // Only the runner gets pose 2 each time; the units that cover and guard keep the pose 1 given
    // with their aim.
    if (a && u->m_ActorId == m_BusyId) u->m_Tasks = NewSetPoseTask(a, 2, u->m_Tasks);
  }
  RunGroupUnits(m_Group, 0, dt);
  return true;
}

void BoundingPlan::ClearRefsTo(const ZMonster* unit) {
  if (!unit) return;
  if (unit->GUMID == m_ScoutId) m_ScoutId = -1;
  if (unit->GUMID == m_GuardId) m_GuardId = -1;
  // Forgetting a lost runner keeps the plan from waiting for it; the leader's id is left to
  // ZonePlan.
  if (unit->GUMID == m_BusyId) m_BusyId = -1;
}

void BoundingPlan::OnUnitLeft(ZMonster* unit) {
  ClearRefsTo(unit);
  ZonePlan::OnUnitLeft(unit);
}

void BoundingPlan::OnUnitDown(ZMonster* unit) {
  ClearRefsTo(unit);
  ZonePlan::OnUnitDown(unit);
}

void BoundingPlan::SetAlertPoint(const Vec3* point) {
  if (!point) return;
  ZonePlan::SetAlertPoint(point);
  m_BusyId = -1;
  FreeActionList(&m_Route);
  FreeCPList(&m_Candidates, false);
  m_CandidateCount = 0;
  // kBound with an empty route makes the next Update find no step to run to, so it goes straight
  // to ChooseScout and a route to the new target.
  m_State = kBound;
  // An owned target must be released before the pointer is overwritten, or it would be lost.
  DropTarget();
  m_Target = FindAreaAt(*point, true);
}

void BoundingPlan::Save(TextWriter& w) {
  ZonePlan::Save(w);
  WriteCPEntry(w, m_Target);
  AiUnit* busy = UnitOfActorId(m_Group, m_BusyId);
  ZMonster* b = busy ? busy->Actor() : nullptr;
  // A runner that is down is saved as -1, so the loaded plan does not wait for it.
  w.WriteInt(BoundActorDown(b) ? -1 : b->GUMID);
  int steps = 0;
  for (const QueuedAction* a = m_Route; a; a = a->next) ++steps;
  // The count goes ahead of the steps, as Load needs it to know where they end.
  w.WriteInt(steps);
  for (const QueuedAction* a = m_Route; a; a = a->next) WriteQueuedAction(w, *a);
  AiUnit* units = m_Group ? m_Group->m_Units : nullptr;
  WriteUnitRef(w, units, UnitOfActorId(m_Group, m_ScoutId));
  WriteUnitRef(w, units, UnitOfActorId(m_Group, m_GuardId));
  WriteCPList(w, m_Candidates);
  w.WriteInt(m_CandidateCount);
  w.WriteInt(m_State);
  w.WriteVector(m_LegStart);
  w.WriteVector(m_LegDir);
  w.WriteVector(m_LegNormal);
  w.WriteFloat(m_LegLength);
}

void BoundingPlan::Load(TextReader& r) {
  ZonePlan::Load(r);
  DropTarget();
  const int id = r.ReadInt();
  if (id == -1) {
    // An id of -1 marks a target that is not one of the level's: its data follows in the text, and
    // the plan owns the mark made for it. Other ids are looked up among the level's marks.
    m_Target = new NavMark;
    m_OwnsTarget = true;
    if (!ReadCPEntry(r, m_Target)) {
      LogMessage(5, "AI bounding plan: damaged target point (line %llu)", static_cast<unsigned long long>(r.Line()));
      DropTarget();
    }
  } else if (id >= 0) {
    CollisionWorld* level = CurrentCollisionWorld();
    m_Target = level ? level->FindMarkById(id) : nullptr;
  }
  const int busy = r.ReadInt();
  // The id is not checked here; if no unit has it, the first Update resets it to -1.
  m_BusyId = busy >= 0 ? busy : -1;
  FreeActionList(&m_Route);
  const int steps = r.ReadInt();
  QueuedAction** tail = &m_Route;
  // The saved count is not relied on alone: reading also stops at kMaxSavedActions or once the
  // reader has failed. A step that cannot be read is left out.
  for (int i = 0; i < steps && i < kMaxSavedActions && !r.Failed(); ++i)
    if (QueuedAction* a = ReadQueuedAction(r, nullptr)) {
      *tail = a;
      while (*tail) tail = &(*tail)->next;
    }
  AiUnit* units = m_Group ? m_Group->m_Units : nullptr;
  AiUnit* scout = ReadUnitRef(r, units);
  AiUnit* guard = ReadUnitRef(r, units);
  m_ScoutId = scout ? scout->m_ActorId : -1;
  m_GuardId = guard ? guard->m_ActorId : -1;
  FreeCPList(&m_Candidates, false);
  m_Candidates = ReadCPList(r);
  // Candidates are level marks: anything else read here is dropped.
  int listed = 0;
  for (CPList** p = &m_Candidates; *p;) {
    if ((*p)->mark && (*p)->mark->id >= 0) {
      p = &(*p)->next;
      ++listed;
      continue;
    }
    CPList* odd = *p;
    *p = odd->next;
    odd->next = nullptr;
    // Unlike the level's marks, these were made by the reading, so true frees the mark along with
    // its node.
    FreeCPList(&odd, true);
  }
  m_CandidateCount = r.ReadInt();
  // The count bounds the random draw in FindCoverPoint, so it may not exceed the list: a saved 9
  // with 4 marks kept becomes 4.
  if (m_CandidateCount < 0 || m_CandidateCount > listed) m_CandidateCount = listed;
  m_State = r.ReadInt();
  // An unknown state becomes kNoRoute, which ends the plan at its next Update.
  if (m_State < kNoRoute || m_State > kPlaceGuards) m_State = kNoRoute;
  r.ReadVector(&m_LegStart);
  r.ReadVector(&m_LegDir);
  r.ReadVector(&m_LegNormal);
  m_LegStart = FiniteOrZero(m_LegStart);
  m_LegDir = FiniteOrZero(m_LegDir);
  m_LegNormal = FiniteOrZero(m_LegNormal);
  // The same lower limit of 5 as in PlanLeg, which also covers a damaged value read as zero.
  m_LegLength = std::max(5.0f, FiniteOrZero(r.ReadFloat()));
}
