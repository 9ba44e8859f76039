/*
 * Takes in what happens to actors (sightings, losses, fire) and passes it to the groups of the
 * sides concerned. NotifyAiEvent is the single entry; it filters the event and calls one handler.
 * Handlers leave reports on a side's list, start emergency plans or tell the running plans, and
 * some call NotifyAiEvent again to reach further groups. The handlers rely on its checks, such as
 * the one for the multiplayer manager, and don't repeat them all.
 */
#include "ai/EventIntake.h"

#include <utility>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/Emergency.h"
#include "ai/Plan.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "core/SafeList.h"
#include "rules/GameComplexity.h"

namespace {

// The side is checked because it indexes a fixed array; an outside value counts as not seen.
bool InSightOf(const ZMonster* a, int side) {
  return side >= 0 && side < ZMonster::kSides && a->m_Perception.LastTimeSinceIWasSeen[side] <= 0;
}

bool Down(const ZMonster* a) { return a->IsDead() || a->IsIncapacitated(); }

// A negative group matches a report to any group; otherwise the report's m_Role must be that
// group.
bool HasReport(const AiUnit* list, const ZMonster* enemy, int group) {
  for (; list; list = list->m_Next)
    if (list->Is(enemy) && (group < 0 || list->m_Role == group)) return true;
  return false;
}

// One report is kept per enemy and group, so the same enemy may be listed once for each group of
// the side.
void AddReport(int side, int group, ZMonster* enemy) {
  SideAi* s = AiSide(side);
  if (!s || group == -1 || !enemy || HasReport(s->m_Reports, enemy, group)) return;
  AiUnit* r = NewAiUnit(group, enemy, s->m_Reports);
  r->m_State = group;
  s->m_Reports = r;
}

// Every other member of the enemy's side is out of the side's sight, and no
// other member of the side sees the enemy.
bool IsFirstSighting(int side, ZMonster* watcher, ZMonster* enemy) {
  if (!gMultiPlayer) return false;
  if (GameSide* theirs = gMultiPlayer->Side(enemy->SideIndex))
    for (SafeListIter it(theirs->m_Members); it.Next();)
      if (ZMonster* m = AsActor(it.As<WorldObject>()); m && m != enemy && InSightOf(m, side)) return false;
  if (GameSide* ours = gMultiPlayer->Side(side))
    for (SafeListIter it(ours->m_Members); it.Next();)
      if (ZMonster* m = AsActor(it.As<WorldObject>()); m && m != watcher && m->m_Perception.CanSee(enemy, true))
        return false;
  return true;
}

void TellAllies(int side, ZMonster* enemy) {
  for (int i = 0; i < gMultiPlayer->SideCount() && i < kAiSides; ++i) {
    // An ally is told only if it is itself hostile to the enemy's side.
    if (i == side || gMultiPlayer->Attitude(i, side) != atAllied ||
        gMultiPlayer->Attitude(i, enemy->SideIndex) != atHostile)
      continue;
    SideAi* s = AiSide(i);
    // A report to any of the ally's groups is enough, so repeated sightings add nothing.
    if (HasReport(s->m_Reports, enemy, -1)) continue;
    // The member nearest the world's origin gives its group.
    ZMonster* chosen = nullptr;
    float best = 1000000.0f;
    if (GameSide* gs = gMultiPlayer->Side(i))
      for (SafeListIter it(gs->m_Members); it.Next();)
        if (ZMonster* m = AsActor(it.As<WorldObject>())) {
          const float d = LengthSq(m->m_Position);
          if (d < best) {
            best = d;
            chosen = m;
          }
        }
    if (chosen && chosen->m_Identity.AssignedToGroup != -1) AddReport(i, chosen->m_Identity.AssignedToGroup, enemy);
  }
}

void EnemySeen(int side, int group, ZMonster* a, ZMonster* e) {
  if (Down(e) || Down(a) || a->BodyInfo.PH <= 0) return;
  const bool easier = ComplexityFlags[8] != 0;
  // AddPendingEvent is true only for a new record, so the actions are dropped once and not on
  // every call while the enemy stays in view.
  if (!InSightOf(e, side) && !easier && a->m_Perception.AddPendingEvent(0, e)) a->m_Queue.ClearActions(false);
  if (IsFirstSighting(side, a, e)) {
    if (!a->m_Path.m_EmergencyPlan && InSightOf(e, side)) AttackOnSight(a, e);
    // While the attack has more than 1 s to run, the sighting is not yet reported to the group or
    // to allies. AttackOnSight gives 6 s, so a lone watcher can act for about 5 before the others
    // hear of it.
    if (a->m_Path.m_EmergencyPlan && a->m_Path.m_EmergencyPlan->m_Tasks && a->m_Path.m_EmergencyPlan->m_TimeLeft > 1.0f)
      return;
  }
  // A holding unit is released only when the enemy is within 15 units and each can be seen: the
  // unit by the enemy's side, the enemy by the unit.
  if (!easier && a->m_Queue.Actions && a->m_Queue.Actions->WType == ActionKind::akHold && InSightOf(a, e->SideIndex) &&
      Vec3Distance(a->m_Position, e->m_Position) < 15.0f && a->m_Perception.CanSee(e, false))
    a->m_Queue.ClearActions(false);
  SideAi* s = AiSide(side);
  // The other groups are told only with this group's first report; without the check each further
  // sighting would notify them again.
  if (group != -1 && !HasReport(s->m_Reports, e, group)) {
    AddReport(side, group, e);
    for (int k = 0; k < s->GroupCount(); ++k)
      if (k != group && s->Group(k) && s->Group(k)->m_Units) NotifyAiEvent(side, k, tnReport, nullptr, e);
  }
  TellAllies(side, e);
}

void EnemyLost(ZMonster* a) {
  for (int s = 0; s < gMultiPlayer->SideCount() && s < kAiSides; ++s) {
    if (gMultiPlayer->Attitude(s, a->SideIndex) != atHostile) continue;
    for (int g = 0; g < AiSide(s)->GroupCount(); ++g)
      if (AiGroup* group = FindAiGroup(s, g))
        for (Plan* p = group->m_Plans; p; p = p->m_Next) p->OnEnemyDown(a);
  }
}

void UnitLost(int side, ZMonster* a) {
  SideAi* s = AiSide(side);
  if (!s) return;
  // Plans of all groups hear of the loss before the unit leaves its own group, so they can still
  // find it there.
  for (int g = 0; g < s->GroupCount(); ++g)
    if (AiGroup* group = s->Group(g))
      for (Plan* p = group->m_Plans; p; p = p->m_Next) p->OnUnitDown(a);
  AiGroup* own = s->Group(a->m_Identity.AssignedToGroup);
  if (!own) return;
  own->RemoveUnit(a);
  // A group already in a reaction adds no entry to the unknown dead.
  if (own->m_Plans && own->m_Plans->m_Level == plReaction) return;
  TacticalAiState& ai = TheTacticalAi();
  AiUnit* dead = NewAiUnit(side, a, ai.m_UnknownDeads);
  ai.m_UnknownDeads = dead;
}

void AlertGroup(int side, int k, ZMonster* a, ZMonster* e) {
  AiGroup* g = FindAiGroup(side, k);
  if (!g || !e || (g->m_Plans && g->m_Plans->m_Level != plRoutine)) return;
  // A reaction may change the group: the actors are taken first.
  std::vector<ZMonster*> near;
  for (AiUnit* u = g->m_Units; u; u = u->m_Next) {
    ZMonster* m = u->Actor();
    // Squared distance: about 31.6 units around the actor under fire. That actor is left out, as
    // UnderFire deals with it.
    if (m && m != a && !m->m_Path.m_EmergencyPlan && LengthSq(m->m_Position - a->m_Position) < 1000.0f)
      near.push_back(m);
  }
  for (ZMonster* m : near) ReactToEnemy(m, e);
}

void UnderFire(int side, int group, ZMonster* a, ZMonster* e) {
  if (!a || !e) return;
  // If the shooter is visible, this is an ordinary sighting and no wider alarm is raised here.
  if (InSightOf(e, side) || a->m_Perception.CanSee(e, true)) {
    EnemySeen(side, group, a, e);
    return;
  }
  if (!a->m_Path.m_EmergencyPlan) {
    if (group == -1) return;
    AiGroup* g = FindAiGroup(side, group);
    // Only a group without plans or on a routine one reacts unit by unit; a group in a higher plan
    // leaves the response to that plan.
    if (g && (!g->m_Plans || g->m_Plans->m_Level == plRoutine)) ReactToEnemy(a, e);
  }
  if (group == -1) return;
  SideAi* s = AiSide(side);
  // The actor's own group is included, so that its neighbours react too.
  for (int k = 0; k < s->GroupCount(); ++k)
    if (s->Group(k) && s->Group(k)->m_Units) NotifyAiEvent(side, k, tnAlertGroup, a, e);
}

}  // namespace

void NotifyAiEvent(int side, int groupIndex, int kind, ZMonster* actor, ZMonster* other) {
  // A network client takes in no events, so its groups get no reports or plans from here.
  if (!gMultiPlayer || gMultiPlayer->NetworkMode() == NetworkRole::Client) return;
  if (!AiSide(side) || kind < 1 || kind > 7 || kind == 3) return;
  // A lost actor is told to its enemies whether it had a group or not.
  if (kind != tnReport && kind != tnEnemyLost && (!actor || actor->m_Identity.AssignedToGroup == -1)) return;
  switch (kind) {
    case tnEnemySeen:
      if (other) EnemySeen(side, groupIndex, actor, other);
      break;
    case tnEnemyLost:
      if (actor) EnemyLost(actor);
      break;
    case tnUnitLost:
      UnitLost(side, actor);
      break;
    case tnReport:
      AddReport(side, groupIndex, other);
      break;
    case tnUnderFire:
      UnderFire(side, groupIndex, actor, other);
      break;
    case tnAlertGroup:
      AlertGroup(side, groupIndex, actor, other);
      break;
    default:
      break;
  }
}

void KeepOrdersGiven(ZMonster* actor) {
  // A true result means a new record without a source was added, which already marks the orders as
  // given.
  if (!actor || actor->m_Perception.AddPendingEvent(0, nullptr)) return;
  // A sighting's record is there already: it now marks the orders as given
  // (the attack on sight leaves them be).
  for (ActorPerception::PendingEvent& e : actor->m_Perception.m_PendingEvents)
    if (e.key == 0) e.source = nullptr;
}
