/*
 * Runs a group's visit to a dead ally, keeping the finder and the dead as actor ids that are
 * looked up again at each use. The constructor settles on a finder and wipes the group's old
 * orders; Update then hands a task to each unit that has run out of them. The event handlers end
 * the visit just by setting the finder id to -1, which Update takes as its signal to clear the
 * units and return false.
 */
#include "ai/FoundBodyPlan.h"

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/AiGroup.h"
#include "ai/RoutinePlans.h"
#include "ai/tasks/AiTask.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

// The first dead actor lying within 0.1 of the point (a saved body is found
// again by its place; no other kind of object can be one).
ZMonster* DeadActorLyingAt(const Vec3& p) {
  for (int i = 0; i < LiveActorCount(); ++i)
    if (ZMonster* a = LiveActor(i); a && a->IsDead() && LengthSq(a->m_Position - p) <= 0.01f) return a;
  return nullptr;
}

bool IsFinderDown(const ZMonster* a) { return !a || a->IsDead() || a->IsIncapacitated(); }

}  // namespace

FoundBodyPlan::FoundBodyPlan(AiGroup* group, const Vec3& bodyPoint, ZMonster* dead, ZMonster* finder)
    : Plan(group), m_BodyPoint(bodyPoint), m_DeadId(dead ? dead->GUMID : -1) {
  SetTypeDefaults(13);
  if (!finder && group) {
    float best = 1000000.0f;
    for (AiUnit* u = group->m_Units; u; u = u->m_Next) {
      ZMonster* a = u->Actor();
      if (!a) continue;
      const float d = Vec3Distance(a->m_Position, bodyPoint);
      // The sight test runs only for a unit nearer than the best so far. If none sees the point
      // the finder stays null, and the first Update ends the plan.
      if (d < best && a->m_Perception.CanSeePoint(bodyPoint, false, nullptr)) {
        best = d;
        finder = a;
      }
    }
  }
  m_FinderId = finder ? finder->GUMID : -1;
  ClearUnits();
}

ZMonster* FoundBodyPlan::Finder() const { return FindActorByGUMID(m_FinderId); }
ZMonster* FoundBodyPlan::Dead() const { return FindActorByGUMID(m_DeadId); }

void FoundBodyPlan::ClearUnits() {
  if (!m_Group) return;
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    u->ClearTasks();
    if (ZMonster* a = u->Actor()) a->m_Queue.ClearActions(false);
  }
}

void FoundBodyPlan::OnUnitLeft(ZMonster* unit) {
  if (unit && unit->GUMID == m_FinderId) m_FinderId = -1;
  Plan::OnUnitLeft(unit);
}

void FoundBodyPlan::OnUnitDown(ZMonster* unit) {
  // The loss of any unit, not only of the finder, ends the visit.
  m_FinderId = -1;
  Plan::OnUnitDown(unit);
}

bool FoundBodyPlan::OnEnemyReports(AiUnit*) {
  m_FinderId = -1;
  // False leaves the batch with the caller; MergeGroups, for one, then frees the list itself.
  return false;
}

void FoundBodyPlan::OnNoise(ZMonster* maker, float loudness) {
  m_FinderId = -1;
  Plan::OnNoise(maker, loudness);
}

bool FoundBodyPlan::Update(float dt) {
  ZMonster* finder = Finder();
  if (IsFinderDown(finder) || !m_Group) {
    ClearUnits();
    return false;
  }
  for (AiUnit* u = m_Group->m_Units; u; u = u->m_Next) {
    ZMonster* a = u->Actor();
    if (!a || u->m_Tasks) continue;
    if (a != finder) {
      u->m_Tasks = NewSetPoseTask(a, 2, NewAiTask(utFollowActor, nullptr, finder->GUMID, nullptr));
    } else if (Vec3Distance(a->m_Position, m_BodyPoint) > 1.5f) {
      u->m_Tasks = NewSetPoseTask(a, 2, NewAiTask(utRunTo, &m_BodyPoint, 0, nullptr));
    } else if (m_Waited) {
      ClearUnits();
      return false;
    } else {
      // m_Waited is set as the wait is handed out, so the next time the finder stands at the body
      // without a task the plan ends. A draw of 0.5 gives a wait of 2.
      u->m_Tasks = NewWaitTask(1.0f + 2.0f * RandomFloat());
      m_Waited = true;
    }
  }
  RunGroupUnits(m_Group, 0, dt);
  return true;
}

void FoundBodyPlan::Save(TextWriter& w) {
  Plan::Save(w);
  w.WriteVector(m_BodyPoint);
  if (ZMonster* dead = Dead())
    w.WriteVector(dead->m_Position);
  else
    w.WriteKey("null");
  WriteMonsterRef(w, Finder());
  w.WriteByte(m_Waited ? 1 : 0);
}

void FoundBodyPlan::Load(TextReader& r) {
  Plan::Load(r);
  r.ReadVector(&m_BodyPoint);
  m_BodyPoint = FiniteOrZero(m_BodyPoint);
  m_DeadId = -1;
  if (!r.IsKeyword("null", true)) {
    Vec3 at;
    r.ReadVector(&at);
    if (ZMonster* dead = DeadActorLyingAt(FiniteOrZero(at))) m_DeadId = dead->GUMID;
  }
  ZMonster* finder = ReadMonsterRefNow(r);
  m_FinderId = finder ? finder->GUMID : -1;
  m_Waited = r.ReadBool();
}
