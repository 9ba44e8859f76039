#include "ai/RoutinePlans.h"

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/tasks/AiTask.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

void RunGroupUnits(AiGroup* group, int flag, float dt) {
  if (!group) return;
  for (AiUnit* u = group->m_Units; u; u = u->m_Next)
    if (ZMonster* actor = u->Actor()) RunUnitTasks(actor, &u->m_Tasks, flag, dt);
}

bool HearsNoise(const ZMonster* maker, const ZMonster* listener, float loudness) {
  const float d = Vec3Distance(maker->m_Position, listener->m_Position);
  return RandomFloat() < (loudness - d) / (0.5f * loudness);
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
  if (!m_Group || !maker || !(loudness > 0)) return;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    ZMonster* actor = u->Actor();
    if (!actor || !HearsNoise(maker, actor, loudness)) continue;
    const Vec3 at = maker->m_Position;
    u->m_Tasks = NewAiTask(utWatchPoint, &at, 0, u->m_Tasks);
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
  m_LeaderId = leader ? leader->GUMID : -1;
}
