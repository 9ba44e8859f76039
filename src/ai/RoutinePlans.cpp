/*
 * Runs groups in quiet times or under script control, and holds the helpers other plans share for
 * hearing, watching and orders. An Update gives work to units with an empty queue where its plan
 * has any to give, then runs the queues; false tells the caller that the plan is over. Noise
 * handlers do not run anything themselves: they put a watch task in front of the queue, and a
 * later Update carries it out. Orders from outside the AI are recognised by a mark among the
 * actor's pending events, which the helpers test before they clear actions.
 */
#include "ai/RoutinePlans.h"

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/CoverTasks.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/CalmIdleTask.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

void RunGroupUnits(AiGroup* group, int flag, float dt) {
  if (!group) return;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next)
    if (ZMonster* actor = u->Actor()) RunUnitTasks(actor, &u->m_Tasks, flag, dt);
}

// Certain up to half the loudness, impossible from the full loudness on. With loudness 20 the draw
// is compared with 1 at distance 10, 0.5 at 15 and 0 at 20. It divides by loudness, so callers
// reject zero first.
bool HearsNoise(const ZMonster* maker, const ZMonster* listener, float loudness) {
  const float d = Vec3Distance(maker->m_Position, listener->m_Position);
  return RandomFloat() < (loudness - d) / (0.5f * loudness);
}

void PutWatchTaskInFront(AiUnit* unit, const Vec3& point) {
  AiTask* watch = NewWatchPointTask(point);
  watch->Next = unit->m_Tasks;
  unit->m_Tasks = watch;
}

int SideAiKindOf(const ZMonster* actor) {
  GameSide* side = gMultiPlayer && actor ? gMultiPlayer->Side(actor->SideIndex) : nullptr;
  return side ? side->m_Kind : 1;
}

// ---- type 1 ----

IdlePlan::IdlePlan(AiGroup* group) : Plan(group) { SetTypeDefaults(1); }

bool IdlePlan::Update(float dt) {
  if (!m_Group || !m_Group->m_BehInfo) return false;
  const int beh = m_Group->BehType();
  if (beh == 2 || beh == 3 || beh == 6 || beh == 7) return false;
  RunGroupUnits(m_Group, 0, dt);
  return true;
}

void IdlePlan::OnNoise(ZMonster* maker, float loudness) {
  // Written as a negation so that a NaN loudness is refused too.
  if (!m_Group || !maker || !(loudness > 0)) return;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    ZMonster* actor = u->Actor();
    if (!actor || !HearsNoise(maker, actor, loudness)) continue;
    const Vec3 at = maker->m_Position;
    u->m_Tasks = NewAiTask(utWatchPoint, &at, 0, u->m_Tasks);
  }
}

// ---- type 16 ----

void ClearActionsUnlessOnOrders(ZMonster* actor) {
  if (actor && !actor->m_Path.m_EmergencyPlan && !OnOrdersGiven(actor)) actor->m_Queue.ClearActions(false);
}

bool RunPlanUnitTasks(ZMonster* actor, AiTask** queue, int flag, float dt) {
  if (actor && actor->m_Path.m_EmergencyPlan) return true;
  return RunUnitTasks(actor, queue, flag, dt);
}

// The mark is a pending event with key 0 and no source. It counts only while actions are queued,
// so a leftover mark on an idle actor protects nothing.
bool OnOrdersGiven(const ZMonster* actor) {
  if (!actor || !actor->m_Queue.Actions) return false;
  for (const ActorPerception::PendingEvent& e : actor->m_Perception.m_PendingEvents)
    if (e.key == 0 && !e.source) return true;
  return false;
}

CalmPlan::CalmPlan(AiGroup* group) : Plan(group) {
  SetTypeDefaults(16);
  if (m_Group)
    for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) FreeUnitTasks(&u->m_Tasks);
}

bool CalmPlan::Update(float dt) {
  if (!m_Group) return true;
  const bool fighting = PlayerSideHasEnemies();
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    ZMonster* actor = u->Actor();
    if (!actor) continue;
    if (!u->m_Tasks) u->m_Tasks = NewSetPoseTask(actor, 2, NewCalmIdleTask());
    const int kind = SideAiKindOf(actor);
    int flag = 0;
    if (fighting) {
      // Bystanders of an idle side run farther and never crouch.
      if (kind != 1 && !HasUnitTask(u->m_Tasks, utTakeCover) && !OnOrdersGiven(actor))
        u->m_Tasks =
            kind == 3 ? BuildTakeCoverTask(actor, 100, 0, u->m_Tasks) : BuildTakeCoverTask(actor, 49, 0.5f, u->m_Tasks);
    } else if (kind == 1) {
      flag = m_Group->m_BehInfo && m_Group->BehType() == 7 ? 1 : 0;
    } else {
      const int beh = m_Group->BehType();
      flag = !m_Group->m_BehInfo || beh == 3 || beh == 6 || beh == 7 ? 1 : 0;
    }
    // Taken before the run, because the run itself may drop the calm task. When that happens the
    // loop returns at once, and the units further down the list get no run in this call.
    const bool wasCalm = HasUnitTask(u->m_Tasks, utCalmIdle);
    RunUnitTasks(actor, &u->m_Tasks, flag, dt);
    // One unit's calm turned into an alarm: the group's calm is over.
    if (wasCalm && !HasUnitTask(u->m_Tasks, utCalmIdle)) return false;
  }
  return true;
}

void CalmPlan::OnNoise(ZMonster* maker, float loudness) {
  if (!m_Group || !maker || !(loudness > 0)) return;
  const bool fighting = PlayerSideHasEnemies();
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    ZMonster* actor = u->Actor();
    if (!actor) continue;
    if (fighting && actor->m_Identity.SideType != 1) continue;
    // A unit already watching something draws nothing.
    if (HasUnitTask(u->m_Tasks, utWatchPoint) || !HearsNoise(maker, actor, loudness)) continue;
    if (actor->m_Identity.SideType == 2) {
      ZMonster* main = MainSelected();
      // Squared distance: a main actor 6 along one axis and 8 along the other gives 100 and still
      // counts as near.
      if (main && LengthSq(main->m_Position - actor->m_Position) <= 100 && actor->m_Perception.CanSee(main, true))
        continue;
    }
    actor->m_Queue.ClearActions(false);
    PutWatchTaskInFront(u, maker->m_Position);
  }
}

// ---- type 17 ----

ScriptedHoldPlan::ScriptedHoldPlan(AiGroup* group) : Plan(group) { SetTypeDefaults(17); }

bool ScriptedHoldPlan::Update(float) { return true; }

// ---- type 18 ----

ScriptedFollowPlan::ScriptedFollowPlan(AiGroup* group, ZMonster* leader)
    : Plan(group), m_LeaderId(leader ? leader->GUMID : -1) {
  SetTypeDefaults(18);
}

// Looked up by id on each call; a stored pointer would dangle once the leader is deleted.
ZMonster* ScriptedFollowPlan::Leader() const { return FindActorByGUMID(m_LeaderId); }

bool ScriptedFollowPlan::Update(float dt) {
  ZMonster* leader = Leader();
  if (!leader || leader->IsDead() || leader->IsIncapacitated()) return false;
  if (m_Group)
    for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next)
      if (!u->m_Tasks) u->m_Tasks = NewAiTask(utFollowActor, nullptr, leader->GUMID, nullptr);
  RunGroupUnits(m_Group, 1, dt);
  return true;
}

void ScriptedFollowPlan::Save(TextWriter& w) {
  Plan::Save(w);
  WriteMonsterRef(w, Leader());
}

void ScriptedFollowPlan::Load(TextReader& r) {
  Plan::Load(r);
  ZMonster* leader = ReadMonsterRefNow(r);
  // Without a leader the id returns to -1, the constructor's value for none.
  m_LeaderId = leader ? leader->GUMID : -1;
}
