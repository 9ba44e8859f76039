/*
 * Keeps a global list of timed warnings and turns them, or a suddenly met enemy, into a short plan
 * owned by one unit. CheckWarnings matches the list against a unit and calls a reaction; the
 * reaction builds a task chain and hands it to NewEmergencyPlan; StepEmergencyPlan then runs the
 * chain until its tasks or its time run out. The list is shared by all units, and CheckWarnings
 * starts no reaction on a unit that already has a plan. Plans ordered from outside take the same
 * path with a very long time.
 */
#include "ai/Emergency.h"

#include <cmath>
#include <utility>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/PositionQueries.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/WatchTasks.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/WeaponRules.h"

namespace {

// Returns the head pointer by reference, so that callers can push, unlink and append through it.
GlobalWarning*& WarningList() {
  static GlobalWarning* head = nullptr;
  return head;
}

// The -1 given without a manager can't equal a warning's side, which is 0 to 255, so DodgeDanger
// then treats no warning as the local player's.
int LocalSide() { return gMultiPlayer ? gMultiPlayer->LocalSideIndex() : -1; }

// Without a manager everyone counts as neutral, and CheckWarnings then ignores lines of fire.
int AttitudeOfSides(int from, int to) { return gMultiPlayer ? int(gMultiPlayer->Attitude(from, to)) : int(atNeutral); }

EmergencyPlan* NewPlanFor(ZMonster* unit, AiTask* tasks, float seconds) {
  return &NewEmergencyPlan(unit, tasks, seconds);
}

// 0 stands for empty hands and for an item that is no weapon.
int HeldWeaponClass(const ZMonster* unit) {
  const Item* item = unit->BodyInfo.GetItemInHands();
  const WeaponInfo* weapon = item ? item->WeaponInfoOf() : nullptr;
  return weapon ? GetWeaponClass(*weapon) : 0;
}

// Where the unit stands on a cover mark.
Vec3 CoverPoint(const NavMark* mark, const ZMonster* unit) { return MarkAnchorPoint(mark, unit); }

}  // namespace

// ---- the plan record ----

EmergencyPlan::~EmergencyPlan() { FreeUnitTasks(&m_Tasks); }

void EmergencyPlan::Save(TextWriter& w) const {
  w.WriteFloat(m_TimeLeft);
  SaveUnitTasks(w, m_Tasks);
}

void EmergencyPlan::Load(TextReader& r) {
  m_TimeLeft = FiniteOrZero(r.ReadFloat());
  // The old queue goes first, or reading into a used plan would leak it.
  FreeUnitTasks(&m_Tasks);
  m_Tasks = LoadUnitTasks(r);
  // Neither value is in the record: a loaded plan ends when its tasks run out and calls nothing at
  // its end.
  m_EndWhenDone = true;
  m_OnEnd = nullptr;
}

void FreeEmergencyPlan(ZMonster* unit) {
  if (unit) unit->m_Path.m_EmergencyPlan.Free();
}

// The plan takes over the task chain and frees it in its destructor. The returned reference holds
// only until the unit's plan is replaced or freed.
EmergencyPlan& NewEmergencyPlan(ZMonster* unit, AiTask* tasks, float seconds) {
  auto plan = std::make_unique<EmergencyPlan>();
  plan->m_Tasks = tasks;
  plan->m_TimeLeft = seconds;
  EmergencyPlan& made = *plan;
  unit->m_Path.m_EmergencyPlan.Adopt(std::move(plan));
  return made;
}

// ---- warnings ----

GlobalWarning* GlobalWarnings() { return WarningList(); }

// A line of fire from exactly the same origin is merged, not added: only its time can grow, while
// its ends and side stay. With 1.2 s left, a new 3 s raises it to 3 and a new 1 s changes nothing.
void AddGlobalWarning(int kind, int side, const Vec3& origin, const Vec3& end, const Vec3& end2, float seconds) {
  if (kind == wkLineOfFire) {
    for (GlobalWarning* w = WarningList(); w; w = w->m_Next) {
      if (w->m_Kind == wkLineOfFire && w->m_Origin.x == origin.x && w->m_Origin.y == origin.y &&
          w->m_Origin.z == origin.z) {
        if (w->m_TimeLeft < seconds) w->m_TimeLeft = seconds;
        return;
      }
    }
  }
  auto* w = new GlobalWarning;
  w->m_Kind = kind;
  // The cast turns a side of -1 into 255, the same value an unset warning has.
  w->m_Side = std::uint8_t(side);
  w->m_Origin = origin;
  w->m_End = end;
  w->m_Dest2 = end2;
  w->m_TimeLeft = seconds;
  w->m_Next = WarningList();
  WarningList() = w;
}

void AddPointWarning(int kind, int side, const Vec3& origin, const Vec3& end, float seconds) {
  auto* w = new GlobalWarning;
  w->m_Kind = kind;
  w->m_Side = std::uint8_t(side);
  w->m_Origin = origin;
  // Both ends get the one point, so code that reads m_Dest2 finds a usable position here too.
  w->m_End = w->m_Dest2 = end;
  w->m_TimeLeft = seconds;
  w->m_Next = WarningList();
  WarningList() = w;
}

void AgeGlobalWarnings(float dt) {
  // p points at the link that leads to the current warning, so the head is unlinked like any
  // other. It moves on only when the warning is kept; a warning at exactly 0 lives until the next
  // call.
  GlobalWarning** p = &WarningList();
  while (GlobalWarning* w = *p) {
    w->m_TimeLeft -= dt;
    if (w->m_TimeLeft < 0) {
      *p = w->m_Next;
      delete w;
    } else {
      p = &w->m_Next;
    }
  }
}

void FreeGlobalWarnings() {
  while (GlobalWarning* w = WarningList()) {
    WarningList() = w->m_Next;
    delete w;
  }
}

void SaveWarnings(TextWriter& w) {
  for (const GlobalWarning* g = WarningList(); g; g = g->m_Next) {
    w.WriteKey("GlobalWarning");
    w.WriteInt(g->m_Kind);
    w.WriteInt(g->m_Side);
    w.WriteVector(g->m_Origin);
    w.WriteVector(g->m_End);
    w.WriteKey("Dest2", false);
    w.WriteVector(g->m_Dest2);
    w.WriteFloat(g->m_TimeLeft);
  }
}

void LoadWarnings(TextReader& r) {
  FreeGlobalWarnings();
  GlobalWarning** tail = &WarningList();
  int kept = 0;
  while (!r.Failed() && !r.AtEnd() && r.IsKeyword("GlobalWarning", true)) {
    auto* g = new GlobalWarning;
    g->m_Kind = r.ReadInt();
    const int side = r.ReadInt();
    // A side that doesn't fit the byte becomes 255 instead of wrapping round to a real side: 256
    // would otherwise turn into 0.
    g->m_Side = std::uint8_t(side >= 0 && side < 256 ? side : 255);
    r.ReadVector(&g->m_Origin);
    r.ReadVector(&g->m_End);
    g->m_Origin = FiniteOrZero(g->m_Origin);
    g->m_End = FiniteOrZero(g->m_End);
    // The second end is optional in a record; without it both edges of the line of fire fall
    // together.
    g->m_Dest2 = g->m_End;
    if (r.IsKeyword("Dest2", true)) {
      r.ReadVector(&g->m_Dest2);
      g->m_Dest2 = FiniteOrZero(g->m_Dest2);
    }
    g->m_TimeLeft = FiniteOrZero(r.ReadFloat());
    // The surplus record has been read in full by now, so the reader stands at the next one and
    // the loop can go on dropping.
    if (kept >= kMaxLoadedRecords) {
      LogMessage(5, "AI warning dropped (line %llu): more than %d", static_cast<unsigned long long>(r.Line()),
                 kMaxLoadedRecords);
      delete g;
      continue;
    }
    *tail = g;
    // Appending at the tail keeps the saved order; pushing at the head would reverse the list with
    // each save and load.
    tail = &g->m_Next;
    ++kept;
  }
}

// The plan test is repeated for each warning because a reaction may have just made a plan. The
// first warning that yields one therefore wins, while a reaction that declines leaves the later
// warnings their chance.
void CheckWarnings(ZMonster* unit) {
  if (!unit) return;
  for (GlobalWarning* w = WarningList(); w; w = w->m_Next) {
    // A reaction may free the plan; the warning list itself stays.
    switch (w->m_Kind) {
      case wkDangerPoint:
        if (!unit->m_Path.m_EmergencyPlan && Vec3Distance(unit->m_Position, w->m_End) < 12.0f &&
            unit->m_Perception.CanSeePoint(w->m_End, true, nullptr))
          DodgeDanger(unit, *w);
        break;
      case wkLineOfFire: {
        if (AttitudeOfSides(unit->SideIndex, w->m_Side) != atHostile || unit->m_Path.m_EmergencyPlan) break;
        const Vec3& u = unit->m_Position;
        float t1 = 0, t2 = 0;
        // The fire covers a wedge with two edges, from the origin to m_End and to m_Dest2. A t
        // strictly between 0 and 1 means the unit stands alongside that edge, not behind the
        // shooter or beyond the end.
        const float d1 = PointSegmentDistSq(u, w->m_Origin, w->m_End - w->m_Origin, &t1);
        const float d2 = PointSegmentDistSq(u, w->m_Origin, w->m_Dest2 - w->m_Origin, &t2);
        const Vec3 b = w->m_End - u, c = w->m_Dest2 - u;
        // A dot product of zero or less means the two ends lie at least 90 degrees apart as seen
        // from the unit. Ends at (4, 1) and (-4, 1) give -15, so it is between them; (4, 10) and
        // (-4, 10) give 84, and then only an edge within 5 units counts.
        const bool between = b.x * c.x + b.z * c.z <= 0;
        if (((t1 > 0 && t1 < 1) || (t2 > 0 && t2 < 1)) && (between || d1 < 25.0f || d2 < 25.0f))
          HitTheGround(unit, w->m_Origin, w->m_TimeLeft);
        break;
      }
      case wkDangerArea:
        if (!unit->m_Path.m_EmergencyPlan && Vec3Distance(unit->m_Position, w->m_End) < 30.0f &&
            unit->m_Perception.CanSeePoint(w->m_End, true, nullptr))
          LookAwayFromDanger(unit, *w);
        break;
      default:
        break;
    }
  }
}

void StepEmergencyPlan(ZMonster* unit, float dt) {
  EmergencyPlan* plan = unit ? unit->m_Path.m_EmergencyPlan.get() : nullptr;
  if (!plan) return;
  if (plan->m_Tasks) RunUnitTasks(unit, &plan->m_Tasks, 0, dt);
  plan->m_TimeLeft -= dt;
  // Running out of time ends the plan even with tasks left. An empty queue ends it only if
  // m_EndWhenDone is set; otherwise the plan idles until its time is up.
  if (plan->m_TimeLeft > 0 && (plan->m_Tasks || !plan->m_EndWhenDone)) return;
  // The hook runs while the plan is still in place, so a new plan made inside it would be freed by
  // the next line.
  if (plan->m_OnEnd) plan->m_OnEnd(unit);
  FreeEmergencyPlan(unit);
}

// ---- reactions ----

void DodgeDanger(ZMonster* unit, const GlobalWarning& warning) {
  // The old plan goes before cover is sought, so a unit that finds none is left without a plan.
  FreeEmergencyPlan(unit);
  NavMark* cover = FindCoverMark(warning.m_End, unit);
  if (!cover) return;
  float delay = 0;
  const bool fromPlayer = warning.m_Side == LocalSide();
  // A danger from the local player's side that starts outside the unit's view is noticed late:
  // after 1.5 s if the middle of its path is visible, after 3 s if only the end is, and not at all
  // otherwise.
  if (fromPlayer && !unit->m_Perception.IsInViewCone(warning.m_Origin)) {
    if (unit->m_Perception.CanSeePoint((warning.m_Origin + warning.m_End) * 0.5f, true, nullptr))
      delay = 1.5f;
    else if (unit->m_Perception.CanSeePoint(warning.m_End, true, nullptr))
      delay = 3;
    else
      return;
  }
  if (fromPlayer) delay += 2 * RandomFloat();
  // The chain is built from its end: the unit waits out the delay, takes the pose, then goes to
  // cover.
  AiTask* tasks = NewGoToAvoidingTask(CoverPoint(cover, unit), 0, nullptr);
  tasks = NewSetPoseTask(nullptr, 2, tasks);
  if (delay > 0) tasks = NewTimeLimitTask(delay, true, tasks);
  // The plan must outlast the wait or the run would never start: a delay of 4 s against a warning
  // of 3 s gives 5 s, while 1.5 s against 4 s keeps the 4.
  NewPlanFor(unit, tasks, delay >= warning.m_TimeLeft ? delay + 1 : warning.m_TimeLeft);
}

void LookAwayFromDanger(ZMonster* unit, const GlobalWarning& warning) {
  FreeEmergencyPlan(unit);
  const Vec3 toward = warning.m_End - unit->m_Position;
  const float len = std::sqrt(LengthSq(toward));
  // Standing on the danger point gives no direction to turn from.
  const Vec3 away = len > 0 ? unit->m_Position - toward * (1.0f / len) : unit->m_Position;
  AiTask* watch = NewWatchPointTask(away);
  watch->Next = NewTimeLimitTask(warning.m_TimeLeft, true, nullptr);
  NewPlanFor(unit, watch, warning.m_TimeLeft);
}

void HitTheGround(ZMonster* unit, const Vec3& origin, float seconds) {
  const int cls = HeldWeaponClass(unit);
  // These refusals come before anything is freed, so a unit that won't go down keeps its current
  // plan and actions.
  if (cls == wcSniper || cls == wcMachinegun) return;
  if (Vec3Distance(unit->m_Position, origin) <= 20.0f || !unit->CanTakePose(0)) return;
  FreeEmergencyPlan(unit);
  unit->m_Queue.ClearActions(false);
  // Read before the tasks are made. The end hook clears m_LegsDamaged, so it is given only to a
  // unit whose legs were whole; otherwise it would heal an earlier wound.
  const bool legsWereFree = !unit->BodyInfo.m_LegsDamaged;
  AiTask* tasks = NewAiTask(utSetPose, nullptr, 0, NewStayDownTask(unit));
  EmergencyPlan* plan = NewPlanFor(unit, tasks, seconds + 2);
  // The unit stays down for the full time even if its tasks finish early: a 3 s warning gives 5 s.
  plan->m_EndWhenDone = false;
  if (legsWereFree) plan->m_OnEnd = &EndHitTheGround;
}

void EndHitTheGround(ZMonster* unit) {
  unit->BodyInfo.m_LegsHold = true;
  unit->BodyInfo.m_LegsDamaged = false;
  // Only a step or turn at the head of the queue is cancelled; any other action carries on.
  if (unit->m_Queue.Actions &&
      (unit->m_Queue.Actions->WType == ActionKind::akStep || unit->m_Queue.Actions->WType == ActionKind::akTurn))
    unit->m_Queue.ClearActions(false);
}

bool IsAimPointClear(ZMonster* unit, const Vec3& point) {
  CollisionWorld* level = CurrentCollisionWorld();
  if (!level) return true;
  Vec3 eye;
  unit->GetHeadPosition(eye);
  Vec3 from = eye, to = point + Vec3(0, 0.5f, 0);
  SegmentHit hit;
  if (!level->TestSegment(from, to, 0x9F, 0xFFFFFFFFu, hit) || hit.m_T >= 1.0f) return true;
  // Measured from the point itself, not the raised end of the sight line.
  const float toPoint = LengthSq(hit.m_Point - point);
  // A hit still counts as clear when it lies within 3 units of the point and not too near the
  // shooter. A hit 2 from the point and 10 from the eye passes (4 < 200); one 2 from the point and
  // 1 from the eye fails (4 < 2).
  if (toPoint >= 9.0f) return false;
  return toPoint < 2 * LengthSq(hit.m_Point - eye);
}

void ReactToEnemy(ZMonster* unit, ZMonster* enemy) {
  if (!unit || !enemy || unit->m_Path.m_EmergencyPlan) return;
  unit->m_Queue.ClearActions(true);
  const float d = Vec3Distance(unit->m_Position, enemy->m_Position);
  Vec3 p = enemy->m_Position;
  // x first, then z: the draws are part of the game's stream.
  p.x += (RandomFloat() - 0.5f) * d * 0.2f;
  p.z += (RandomFloat() - 0.5f) * d * 0.2f;
  if (NavMark* m = FindAreaAt(p, true)) p = MarkAnchorPoint(m, enemy);
  AiTask* watch = NewWatchPointTask(p);
  if (watch->Run) watch->Run(unit, watch, 0);
  // A look that notices something there within 4 s needs no cover first.
  const bool quick = WatchTaskTime(watch) < 4.0f;
  AiTask* tasks = watch;
  if (IsAimPointClear(unit, p)) {
    if (AiTask* fire = BuildZoneFireTask(unit, nullptr, &p, false)) {
      // Firing comes before the watch, so the unit goes on watching the place once the fire task
      // is done. With no fire task the plan is the watch alone.
      fire->Next = watch;
      tasks = NewAiTask(utSetPose, nullptr, 1, fire);
    }
  }
  EmergencyPlan* plan = NewPlanFor(unit, tasks, 8.0f);
  AiGroup* group = GroupOfActor(unit);
  const bool ordinary = !group || !group->m_BehInfo || (group->BehType() != 1 && group->BehType() != 4);
  if (ordinary && !quick) {
    const Vec3 toward = enemy->m_Position - unit->m_Position;
    const float len = std::sqrt(LengthSq(toward));
    // Cover is sought from a point 5 units towards the enemy, not from the enemy's own position.
    const Vec3 ahead = len > 0 ? unit->m_Position + toward * (5.0f / len) : unit->m_Position;
    if (NavMark* cover = FindCoverMark(ahead, unit)) {
      unit->m_Queue.ClearActions(true);
      AiTask* run = NewAiTask(utSetPose, nullptr, 2, NewGoToAvoidingTask(CoverPoint(cover, unit), 0, nullptr));
      // This replaces the plan made above and frees its chain, so watch and tasks must not be used
      // after it.
      plan = NewPlanFor(unit, run, 8.0f);
    }
  }
  if (!ordinary) {
    SideAi* side = AiSide(unit->SideIndex);
    AiGroup* nearest = nullptr;
    // Squared, so leaders 1000 units or more from the enemy are passed over. The distance is taken
    // from the enemy, not from the unit that saw it.
    float best = 1000000.0f;
    for (int i = 0; side && i < side->GroupCount(); ++i) {
      AiGroup* g = side->Group(i);
      if (!g || !g->m_Plans || g->m_Plans->m_Level != plRoutine) continue;
      ZMonster* leader = g->m_Plans->GetLeader();
      if (!leader) continue;
      const float dsq = LengthSq(leader->m_Position - enemy->m_Position);
      if (dsq < best) {
        best = dsq;
        nearest = g;
      }
    }
    if (nearest) nearest->m_Plans->SetAlertPoint(&enemy->m_Position);
  }
  if (!plan->m_Tasks) FreeEmergencyPlan(unit);
}

namespace {

// Orders given from outside the AI (the console, a scene) are still queued:
// the actor carries them out first (see KeepOrdersGiven).
bool StillOnOrdersGiven(const ZMonster* unit) {
  // With nothing queued the orders are done, and a leftover record no longer holds the unit back.
  if (!unit->m_Queue.Actions) return false;
  for (const ActorPerception::PendingEvent& e : unit->m_Perception.m_PendingEvents)
    if (e.key == 0 && !e.source) return true;
  return false;
}

}  // namespace

void AttackOnSight(ZMonster* unit, ZMonster* enemy) {
  if (!unit || !enemy || unit->m_Path.m_EmergencyPlan || StillOnOrdersGiven(unit)) return;
  // The attack is chosen as from a cleared queue (the actor where it stands).
  // It is called every frame the enemy stays first seen: the actions go only
  // for an attack, or an actor without one would never carry out an order.
  QueuedAction* kept = std::exchange(unit->m_Queue.Actions, nullptr);
  AiUnit* enemies = NewAiUnit(0, enemy, nullptr);
  AiTask* tasks = ChooseAttack(unit, enemies, 1);
  FreeUnitList(&enemies);
  // The actions go back before ClearActions, which could otherwise not reach them; without an
  // attack the unit simply carries on with them.
  unit->m_Queue.Actions = kept;
  if (!tasks) return;
  unit->m_Queue.ClearActions(true);
  NewPlanFor(unit, tasks, 6.0f);
}

namespace {

void GivePlan(ZMonster* actor, AiTask* task) {
  FreeEmergencyPlan(actor);
  actor->m_Queue.ClearActions(true);
  // The time is over eleven days, so in practice the plan ends when its tasks do. A null task only
  // cancels the old plan and the queued actions.
  if (task) NewPlanFor(actor, task, 1000000.0f);
}

}  // namespace

void ResetEmergencyPlan(ZMonster* actor, const Vec3 (*exitZone)[4]) {
  if (!actor) return;
  GivePlan(actor, exitZone ? NewLeaveSectorTask(*exitZone) : nullptr);
}

void GoToPlan(ZMonster* actor, const Vec3& point) {
  if (actor) GivePlan(actor, NewGoToTask(point, 0, nullptr));
}

// Only the actor is checked here; the target goes to the task builder as it is.
void ApproachPlan(ZMonster* actor, ZMonster* target) {
  if (actor) GivePlan(actor, NewApproachActorTask(target));
}
