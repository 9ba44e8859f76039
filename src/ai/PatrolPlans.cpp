#include "ai/PatrolPlans.h"

#include <vector>

#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/PositionQueries.h"
#include "ai/RoutinePlans.h"
#include "ai/TacticalAi.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/MoveTasks.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

constexpr float kPatrolRunToLook = 25.0f;
constexpr float kPatrolAlertReachSq = 1000000.0f;
constexpr float kPatrolZoneSearch = 500000.0f;

AiUnit* UnitOfActorId(AiGroup* group, int id) {
  if (!group || id < 0) return nullptr;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next)
    if (u->m_ActorId == id) return u;
  return nullptr;
}

void PutStandTasksInFront(AiGroup* group) {
  for (AiUnit* u = group->m_Units; u; u = u->m_Next)
    if (ZMonster* a = u->Actor()) u->m_Tasks = NewSetPoseTask(a, 2, u->m_Tasks);
}

// The noise answer of the route and zone plans: the hearers other than the
// nearest watch the maker; the nearest watches it when the way there is
// clear, else runs to look when it is near. Returns the nearest hearer
// when the maker is neither in clear view nor near (the zone plans move).
AiUnit* AnswerPatrolNoise(AiGroup* group, ZMonster* maker, float loudness) {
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
    if (u == nearest || HasUnitTask(u->m_Tasks, utWatchPoint)) continue;
    u->Actor()->m_Queue.ClearActions(false);
    PutWatchTaskInFront(u, at);
  }
  if (!nearest) return nullptr;
  ZMonster* a = nearest->Actor();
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
  if (!current) {
    current = m_Group->m_Units;
    m_CurrentId = current ? current->m_ActorId : -1;
  }
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    if (u == current) {
      // The units behind the one awaited wait for it.
      if (m_StartUp) break;
      continue;
    }
    AssignNextCheckpoint(u);
  }
  if (current && !current->m_Tasks && AssignNextCheckpoint(current)) {
    m_CurrentId = current->m_Next ? current->m_Next->m_ActorId : -1;
    if (!current->m_Next) m_StartUp = false;
  }
  PutStandTasksInFront(m_Group);
  RunGroupUnits(m_Group, 0, dt);
  return true;
}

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
  if (best) best->m_Tasks = NewGoToTask(*point, 0, best->m_Tasks);
}

void RoutePlan::OnNoise(ZMonster* maker, float loudness) { AnswerPatrolNoise(m_Group, maker, loudness); }

void RoutePlan::Save(TextWriter& w) {
  Plan::Save(w);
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
      FreeUnitTasks(&u->m_Tasks);
      if (ZMonster* a = u->Actor()) a->m_Queue.ClearActions(false);
    }
    if (AiUnit* leader = m_Group->LowestRoleUnit()) m_LeaderId = leader->m_ActorId;
  }
  ZoneNode* cursor = zone && *zone ? *zone : PatrolZoneRoot();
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
    if (m_Previous == m_Current->parent && FirstExistingChild(m_Current)) {
      m_Current = FirstExistingChild(m_Current);
      m_Previous = was;
    } else if (m_Current->parent && (sibling = NextSiblingZone(m_Current))) {
      m_Current = sibling;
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
      m_AlertPending = false;
      MakeLeaderWalkTask(u, &m_AlertPoint);
    } else {
      for (int n = RandomInt(4); n > 0; --n) StepZone(true);
      if (!m_Current) {
        m_Previous = nullptr;
        m_Current = root;
      }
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
  m_Previous = nullptr;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) FreeUnitTasks(&u->m_Tasks);
  m_Current = found;
}

void ZonePlan::Save(TextWriter& w) {
  Plan::Save(w);
  w.WriteVector(m_SparePoint);
  w.WriteFloat(m_SpareValue);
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
