/*
 * Steps the AI of bot-controlled sides and owns the state it runs on: one process-wide record with
 * a table of groups and a report list per side, a shared list of undiscovered bodies and the zone
 * tree. An actor reaches its group through its side and group number, so both must agree with the
 * table. TickTacticalAi first tests warnings and emergencies for bot members, then steps each
 * side's groups by the full or the scripted tick, and last drops pending records and ages
 * warnings. The remaining functions build, move or clear the tables, or let scripts push plans and
 * targets.
 */
#include "ai/TacticalAi.h"

#include <chrono>
#include <optional>
#include <string>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/Emergency.h"
#include "ai/EventIntake.h"
#include "ai/GroupMaintenance.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/PositionQueries.h"
#include "ai/Rethink.h"
#include "ai/RetreatPlans.h"
#include "ai/ZoneTree.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/CalmIdleTask.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "world/SectorZones.h"

TacticalAiState& TheTacticalAi() {
  // Never destroyed: groups left at exit would look their actors up in
  // tables already gone.
  static TacticalAiState* state = new TacticalAiState;
  return *state;
}

SideAi* AiSide(int side) { return side >= 0 && side < kAiSides ? &TheTacticalAi().sides[side] : nullptr; }

AiGroup* FindAiGroup(int side, int index) {
  SideAi* s = AiSide(side);
  return s ? s->Group(index) : nullptr;
}

// The number counts only within the table of the actor's current side. A negative number means no
// group, and a number past the tables gives whatever SideAi::Group returns for it.
AiGroup* GroupOfActor(const ZMonster* actor) {
  return actor && actor->m_Identity.AssignedToGroup >= 0
             ? FindAiGroup(actor->SideIndex, actor->m_Identity.AssignedToGroup)
             : nullptr;
}

namespace {

void ClearSideTables(SideAi& s) {
  // Groups go one by one: a group's destructor reads the table.
  while (!s.m_Groups.empty()) {
    std::unique_ptr<AiGroup> g = std::move(s.m_Groups.back());
    // The slot leaves the table before the group dies, so a destructor that looks through the
    // table doesn't meet its own half-destroyed entry. Taking groups from the back keeps the
    // indices of the others unchanged meanwhile.
    s.m_Groups.pop_back();
    g.reset();
  }
  s.m_RetreatGroup = -1;
  s.m_NoWeaponGroup = -1;
}

// Capped at kAiSides, so loops that run below this count may use AiSide without a null check, as
// FinishScriptTask does. Without a multiplayer manager it is 0 and those loops do nothing.
int SideCountForAi() { return gMultiPlayer ? std::min(gMultiPlayer->SideCount(), kAiSides) : 0; }

// A group's step, and its members' answers to warnings, draw from the
// group's own stream: a bystander's group (a trader idling in his shop, a
// guard at the gate) moves nothing another group draws. The step may remake
// the side's table, so the stream goes back to the group found at the same
// place afterwards. An actor outside any group draws from the program's.
class GroupDraws {
 public:
  // The scope runs on a copy of the group's stream, not on the group's own field, so the group may
  // be destroyed while the scope is open. With no group found, scope_ stays empty and the
  // destructor writes nothing back.
  GroupDraws(int side, int index) : side_(side), index_(index) {
    if (AiGroup* g = FindAiGroup(side, index)) {
      state_ = g->m_Random;
      scope_.emplace(state_);
    }
  }
  ~GroupDraws() {
    if (!scope_) return;
    // The scope closes before state_ is copied out, so the value saved is the one after the last
    // draw. If no group is left at the index, the stream is dropped.
    scope_.reset();
    if (AiGroup* g = FindAiGroup(side_, index_)) g->m_Random = state_;
  }
  GroupDraws(const GroupDraws&) = delete;
  GroupDraws& operator=(const GroupDraws&) = delete;

 private:
  int side_, index_;
  std::uint32_t state_ = 0;
  std::optional<StreamRandomScope> scope_;
};

}  // namespace

void ResetTacticalAi() {
  TacticalAiState& ai = TheTacticalAi();
  FreeGlobalWarnings();
  FreeUnitList(&ai.m_UnknownDeads);
  ai.m_PlayerHasEnemies = false;
  ai.m_SideHasEnemies = false;
  FreeZoneTree(ai.m_ZoneRoot);
  ai.m_ZoneRoot = BuildZoneTree();
  for (SideAi& s : ai.sides) {
    FreeUnitList(&s.m_Reports);
    ClearSideTables(s);
  }
}

void StartTacticalAi() {
  // The seed is taken before the reset, so nothing the reset does can change which value is kept.
  TheTacticalAi().m_Seed = RandomState();
  ResetTacticalAi();
}

void FreeTacticalAi() {
  TacticalAiState& ai = TheTacticalAi();
  FreeZoneTree(ai.m_ZoneRoot);
  // A null root is a state the rest can meet: ZoneShare counts it as no marks.
  ai.m_ZoneRoot = nullptr;
  for (int side = 0; side < kAiSides; ++side) {
    // Groups point into the tree: none keeps a zone past this.
    for (auto& g : ai.sides[side].m_Groups)
      if (g) g->m_Zone = nullptr;
    RemoveSideAi(side);
  }
  FreeUnitList(&ai.m_UnknownDeads);
  FreeGlobalWarnings();
}

void RemoveSideAi(int side) {
  SideAi* s = AiSide(side);
  if (!s) return;
  ClearSideTables(*s);
  FreeUnitList(&s->m_Reports);
}

void MoveSideAi(int from, int to) {
  SideAi* a = AiSide(from);
  SideAi* b = AiSide(to);
  // Moving a side onto itself must stop here, because clearing the target would destroy the very
  // groups to be moved.
  if (!a || !b || a == b) return;
  ClearSideTables(*b);
  b->m_Groups = std::move(a->m_Groups);
  // A moved-from container is only promised to be valid, not empty, so it is emptied explicitly.
  // The groups keep their indices in the new table, so members' group numbers still fit once their
  // side index is the new one.
  a->m_Groups.clear();
  b->m_RetreatGroup = a->m_RetreatGroup;
  b->m_NoWeaponGroup = a->m_NoWeaponGroup;
  a->m_RetreatGroup = a->m_NoWeaponGroup = -1;
}

void RemoveFromAiGroup(ZMonster* actor) {
  if (!actor) return;
  if (AiGroup* g = GroupOfActor(actor)) g->RemoveUnit(actor);
  // Cleared after the lookup, which needs the old number, and cleared even when no group was
  // found.
  actor->m_Identity.AssignedToGroup = -1;
}

void RebuildSidesFromAi() {
  if (!gMultiPlayer) return;
  for (int side = 0; side < SideCountForAi(); ++side) {
    GameSide* gs = gMultiPlayer->Side(side);
    if (!gs || !gs->m_Counted) continue;
    std::vector<ZMonster*> loose;
    for (SafeListIter it(gs->m_Members); it.Next();) {
      ZMonster* m = AsActor(it.As<WorldObject>());
      if (!m) continue;
      AiGroup* g = FindAiGroup(side, m->m_Identity.AssignedToGroup);
      // The number alone proves nothing: a member numbered 1 is still loose if this side's group 1
      // has no unit record for him. All loose members of a side end up together in one new group.
      if (!g || !FindUnitRecord(g->m_Units, m)) {
        // A group number of another side's table (or none): the member
        // gets a group of this side below.
        m->m_Identity.AssignedToGroup = -1;
        loose.push_back(m);
      }
    }
    if (!loose.empty()) AddAiGroup(side, loose, 3, 2);
  }
}

// The limit is kMaxSides, not kAiSides, so sides without an AI table can be asked about too. Only
// this side's attitude towards the other counts, and a hostile side with no members is no enemy.
bool SideHasEnemies(int side) {
  if (!gMultiPlayer || side < 0 || side >= kMaxSides) return false;
  for (int i = 0; i < gMultiPlayer->SideCount(); ++i) {
    if (gMultiPlayer->Attitude(side, i) != atHostile) continue;
    const GameSide* s = gMultiPlayer->Side(i);
    if (s && s->MemberCount() > 0) return true;
  }
  return false;
}

bool PlayerSideHasEnemies() { return gMultiPlayer && SideHasEnemies(gMultiPlayer->LocalSideIndex()); }

bool AnyEnemiesPresent() {
  for (int side = 0; side < SideCountForAi(); ++side)
    if (SideHasEnemies(side)) return true;
  return false;
}

bool AnyCalmActorAimedAt() {
  if (!gMultiPlayer) return false;
  GameSide* local = gMultiPlayer->Side(gMultiPlayer->LocalSideIndex());
  if (!local) return false;
  for (int side = 0; side < SideCountForAi(); ++side) {
    GameSide* gs = IsBotSide(side) ? gMultiPlayer->Side(side) : nullptr;
    if (!gs || gs->m_Kind != 2) continue;
    for (SafeListIter it(gs->m_Members); it.Next();) {
      ZMonster* calm = AsActor(it.As<WorldObject>());
      if (!calm || calm->m_Identity.SideType != 2 || calm->IsDead()) continue;
      // The distance is squared, so the limit is 10 units and excludes the edge: an offset of 6
      // and 8 gives 36 + 64 = 100 and doesn't count.
      for (SafeListIter p(local->m_Members); p.Next();)
        if (ZMonster* m = AsActor(p.As<WorldObject>());
            m && LengthSq(m->m_Position - calm->m_Position) < 100 && IsAimingAtMe(calm, m))
          return true;
    }
  }
  return false;
}

// The scan of members for aiming runs only when no side has an enemy, since the first test then
// fails.
bool AiNeedsEveryFrame() { return AnyEnemiesPresent() || AnyCalmActorAimedAt(); }

int ZoneShare(int side) {
  SideAi* s = AiSide(side);
  const ZoneNode* root = TheTacticalAi().m_ZoneRoot;
  const int marks = root ? root->Count() : 0;
  // With 11 marks and 3 groups the share is 12 / 3 = 4; with no groups it is 12. Integer division
  // can give 0, as for 1 mark and 3 groups: 2 / 3.
  return s && s->GroupCount() > 0 ? (marks + 1) / s->GroupCount() : marks + 1;
}

namespace {

// Unlinks every report naming the first report's group: the rest and the
// batch each in reversed relative order.
AiUnit* TakeReportBatch(AiUnit** list) {
  AiUnit* batch = nullptr;
  AiUnit* rest = nullptr;
  const int group = (*list)->m_Role;
  while (AiUnit* u = *list) {
    *list = u->m_Next;
    if (u->m_Role == group) {
      u->m_Next = batch;
      batch = u;
    } else {
      u->m_Next = rest;
      rest = u;
    }
  }
  *list = rest;
  return batch;
}

bool BatchNamesLocalSide(const AiUnit* batch) {
  const int local = gMultiPlayer ? gMultiPlayer->LocalSideIndex() : -1;
  for (; batch; batch = batch->m_Next)
    if (ZMonster* a = batch->Actor(); a && a->SideIndex == local) return true;
  return false;
}

// Takes over the batch: it is freed here or handed to the new plan, so the caller must not touch
// it afterwards.
void ReactToReports(AiGroup* group, AiUnit* batch) {
  if (group->BehType() == 0) {
    FreeUnitList(&batch);
    return;
  }
  // Read before the batch goes to the new plan, after which the list is no longer this function's
  // to walk.
  const bool local = BatchNamesLocalSide(batch);
  group->PushPlan(NewReactionPlan(group->BehType() == 4 ? 14 : 9, group, batch));
  if (local)
    for (AiUnit* u = group->m_Units; u; u = u->m_Next)
      if (ZMonster* a = u->Actor()) ActorNeighbours().OnCombatStarted(a);
}

void ReactToBody(AiGroup* group, ZMonster* dead, ZMonster* finder) {
  if (group->BehType() == 0) return;
  group->PushPlan(NewBodyFoundPlan(group, dead->m_Position, dead, finder));
}

// Needs a valid side index. Each pass takes at least one report off the list, and a batch is then
// freed, given to a plan or set aside in `kept`. Putting a refused batch straight back on the list
// would make the loop pick it up again without end.
void AnswerReports(int side) {
  SideAi& s = *AiSide(side);
  AiUnit* kept = nullptr;
  while (s.m_Reports) {
    AiUnit* batch = TakeReportBatch(&s.m_Reports);
    AiGroup* group = s.Group(batch->m_Role);
    if (!group || !group->m_Plans) {
      FreeUnitList(&batch);
    } else if (group->m_Plans->m_ManagerReacts) {
      ReactToReports(group, batch);
      if (ZMonster* first = group->m_Units ? group->m_Units->Actor() : nullptr) {
        const std::string event = "Start Attack " + std::to_string(first->m_Identity.QuestSide);
        ActorNeighbours().RaiseQuestEvent(event.c_str());
      }
    } else if (group->m_Plans->m_TakesReports) {
      // False means the plan did not take the batch, so it is still owned here and waits for the
      // next tick. A batch has at least one record, so the walk to its tail is sound.
      if (!group->m_Plans->OnEnemyReports(batch)) {
        AiUnit* tail = batch;
        while (tail->m_Next) tail = tail->m_Next;
        tail->m_Next = kept;
        kept = batch;
      }
    } else {
      FreeUnitList(&batch);
    }
  }
  // The loop ends only when the list is empty, so this overwrites nothing, not even reports added
  // while a group was reacting.
  s.m_Reports = kept;
}

void SearchUnknownDeads(int side, float dt) {
  TacticalAiState& ai = TheTacticalAi();
  GameSide* gs = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  if (!gs) return;
  // Points at the link that leads to the current record, so a record can be unlinked at the head
  // or in the middle in the same way. The list is shared by all sides, and m_Role here holds the
  // side of the dead.
  AiUnit** p = &ai.m_UnknownDeads;
  while (AiUnit* u = *p) {
    ZMonster* dead = u->Actor();
    if (!dead) {
      // The body was deleted: nobody will find it.
      *p = u->m_Next;
      ReleaseAiUnit(u);
      continue;
    }
    // Only a side allied to the dead counts his search down: counted down by
    // every side, the second each search falls on the same side's turn
    // again and again, and a body whose turn falls to a hostile side would
    // never be looked for by his own.
    if (gMultiPlayer->Attitude(side, u->m_Role) != atAllied) {
      p = &u->m_Next;
      continue;
    }
    u->m_Timer -= dt;
    bool found = false;
    if (u->m_Timer < 0) {
      // Adding 1 instead of setting 1 keeps the overshoot: 0.02 less a step of 0.05 is -0.03, and
      // the next search is due in 0.97. However long the step, one call searches at most once.
      u->m_Timer += 1;
      ZMonster* finder = nullptr;
      // A plain distance, not a squared one. It shrinks with each candidate, so the nearest member
      // within 25 units who sees the body wins, and the sight test is skipped for those farther
      // off.
      float bestD = 25.0f;
      for (SafeListIter it(gs->m_Members); it.Next();) {
        ZMonster* m = AsActor(it.As<WorldObject>());
        if (!m || m->IsIncapacitated()) continue;
        const float d = Vec3Distance(m->m_Position, dead->m_Position);
        if (d < bestD && m->m_Perception.CanSeePoint(dead->m_Position, true, nullptr)) {
          bestD = d;
          finder = m;
        }
      }
      if (AiGroup* g = GroupOfActor(finder)) {
        if (Plan* top = g->m_Plans) {
          if (top->m_ManagerReacts)
            ReactToBody(g, dead, finder);
          else
            top->OnBodyFound(dead, finder);
        }
        // Set even when the group has no plan to tell; a finder without a group, however, leaves
        // the body on the list for a later search.
        found = true;
      }
    }
    if (found) {
      *p = u->m_Next;
      ReleaseAiUnit(u);
    } else {
      p = &u->m_Next;
    }
  }
}

AiPhaseTimes* gPhaseTimes = nullptr;

// Adds the time since the last mark to one phase; nothing without a table.
class PhaseClock {
 public:
  PhaseClock() {
    if (gPhaseTimes) last_ = std::chrono::steady_clock::now();
  }
  // The member pointer selects the field to add to, in microseconds. Times accumulate over calls,
  // so whoever owns the table has to zero it.
  void Mark(double AiPhaseTimes::*phase) {
    if (!gPhaseTimes) return;
    const auto now = std::chrono::steady_clock::now();
    gPhaseTimes->*phase += std::chrono::duration<double, std::micro>(now - last_).count();
    last_ = now;
  }

 private:
  std::chrono::steady_clock::time_point last_;
};

}  // namespace

// The table is borrowed and written to on later ticks, so it must outlive its use here; passing
// null stops the timing.
void SetAiPhaseTimes(AiPhaseTimes* times) { gPhaseTimes = times; }

void TickComputerSide(int side, float dt) {
  SideAi* s = AiSide(side);
  if (!s) return;
  PhaseClock clock;
  // Reports and bodies come before the plans, so a reaction plan pushed here takes its first step
  // in the same tick.
  AnswerReports(side);
  clock.Mark(&AiPhaseTimes::reports);
  SearchUnknownDeads(side, dt);
  clock.Mark(&AiPhaseTimes::deads);
  // Plans; a plan's step may rebuild the tables, so counts are read afresh.
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (!g) continue;
    bool rebuilt = false;
    {
      GroupDraws own(side, i);
      // A false Update means the top plan is over. Normally it alone is popped and the plan
      // beneath resumes on the next tick; the end of a type 16 plan clears the whole stack and has
      // the relations recomputed.
      if (g->m_Plans && !g->m_Plans->Update(dt)) {
        if (g->m_Plans->m_Type == 16) {
          g->FreePlans();
          ActorNeighbours().RecomputeRelations();
          rebuilt = true;
        } else {
          g->PopPlan();
        }
      }
      // `rebuilt` is tested first because the recomputation may have remade the table, and `g`
      // could then point at a destroyed group. For the same reason the tick returns below without
      // going on to other groups or maintenance.
      if (!rebuilt && !g->m_Plans && g->m_Units) ChooseDefaultPlan(g, &g->m_Zone, ZoneShare(side));
    }
    if (rebuilt) {
      clock.Mark(&AiPhaseTimes::plans);
      return;
    }
  }
  clock.Mark(&AiPhaseTimes::plans);
  MaintainGroups(side);
  clock.Mark(&AiPhaseTimes::maintenance);
}

// Before each step, plans are popped until a type 16 or scripted one is on top, so other plans
// pushed meanwhile don't run on such a side. Unlike in TickComputerSide, any plan that ends takes
// the whole stack with it.
void TickScriptedSide(int side, float dt) {
  SideAi* s = AiSide(side);
  if (!s) return;
  for (int i = 0; i < s->GroupCount(); ++i) {
    AiGroup* g = s->Group(i);
    if (!g) continue;
    bool rebuilt = false;
    {
      GroupDraws own(side, i);
      while (g->m_Plans && g->m_Plans->m_Type != 16 && g->m_Plans->m_Level != plScripted) g->PopPlan();
      if (g->m_Plans && !g->m_Plans->Update(dt)) {
        // Read before FreePlans, which destroys the plan that holds the type.
        const bool calm = g->m_Plans->m_Type == 16;
        g->FreePlans();
        if (calm) {
          ActorNeighbours().RecomputeRelations();
          rebuilt = true;
        }
      }
      if (!rebuilt && !g->m_Plans && g->m_Units) ChooseIdlePlan(g);
    }
    if (rebuilt) return;
  }
}

void TickTacticalAi(float dt) {
  TacticalAiState& ai = TheTacticalAi();
  if (!gMultiPlayer || gMultiPlayer->NetworkMode() == NetworkRole::Client || ai.m_Disabled) return;
  ai.m_PlayerHasEnemies = PlayerSideHasEnemies();
  // Every bot side's members test the warnings and step their emergency plans.
  for (int side = 0; side < SideCountForAi(); ++side) {
    GameSide* gs = IsBotSide(side) ? gMultiPlayer->Side(side) : nullptr;
    if (!gs) continue;
    for (SafeListIter it(gs->m_Members); it.Next();) {
      if (ZMonster* m = AsActor(it.As<WorldObject>())) {
        GroupDraws own(m->SideIndex, m->m_Identity.AssignedToGroup);
        CheckWarnings(m);
        StepEmergencyPlan(m, dt);
      }
    }
  }
  for (int side = 0; side < SideCountForAi(); ++side) {
    if (!IsBotSide(side)) continue;
    GameSide* gs = gMultiPlayer->Side(side);
    if (!gs) continue;
    // Holds only for the side about to be stepped and is overwritten for the next one, so code
    // outside that side's step can't rely on it.
    ai.m_SideHasEnemies = SideHasEnemies(side);
    if (gs->m_Kind == kComputerSideKind)
      TickComputerSide(side, dt);
    else if (gs->m_Kind == 2)
      TickScriptedSide(side, dt);
  }
  // Pending records go once an actor has worked off its queue.
  for (int side = 0; side < SideCountForAi(); ++side) {
    GameSide* gs = IsBotSide(side) ? gMultiPlayer->Side(side) : nullptr;
    if (!gs) continue;
    for (SafeListIter it(gs->m_Members); it.Next();)
      if (ZMonster* m = AsActor(it.As<WorldObject>()); m) m->m_Perception.FreePendingList();
  }
  // Ageing comes last, so every member tested the warnings at the same age in this tick. A step of
  // 0 still runs checks and plans but ages nothing.
  if (dt > 0) AgeGlobalWarnings(dt);
}

bool PushScriptedPlan(AiGroup* group, int param) {
  // Only the top plan is looked at. The new plan goes above the existing ones, but when it ends on
  // a scripted side, TickScriptedSide frees those as well.
  if (!group || (group->m_Plans && group->m_Plans->m_Level == plScripted)) return false;
  Plan* plan = NewScriptedPlan(group, param);
  if (!plan) return false;
  group->PushPlan(plan);
  return true;
}

// True means the actor was found with a task, not that a task was ended: if no calm idle task is
// in reach, nothing is changed and the result is still true.
bool FinishScriptTask(ZMonster* actor) {
  if (!actor || !gMultiPlayer) return false;
  bool found = false;
  for (int side = 0; side < SideCountForAi(); ++side) {
    GameSide* gs = IsBotSide(side) ? gMultiPlayer->Side(side) : nullptr;
    if (!gs || gs->m_Kind != 2) continue;
    SideAi* s = AiSide(side);
    for (int i = 0; i < s->GroupCount(); ++i) {
      AiGroup* g = s->Group(i);
      for (AiUnit* u = g ? g->m_Units : nullptr; u; u = u->m_Next) {
        if (!u->Is(actor) || !u->m_Tasks) continue;
        found = true;
        // Only the first task and the one right behind it are considered, so a calm idle task
        // deeper in the list is left alone.
        AiTask* calm = u->m_Tasks->Type == utCalmIdle                             ? u->m_Tasks
                       : u->m_Tasks->Next && u->m_Tasks->Next->Type == utCalmIdle ? u->m_Tasks->Next
                                                                                  : nullptr;
        if (!calm) continue;
        actor->m_Queue.ClearActions(false);
        ResetCalmIdleTimer(calm);
        return true;
      }
    }
  }
  return found;
}

void SetAiGroupTarget(ZMonster* target, const std::vector<ZMonster*>& members) {
  if (!target) return;
  for (ZMonster* m : members) {
    // A group told twice keeps one report.
    if (m && m->m_Identity.AssignedToGroup >= 0)
      NotifyAiEvent(m->SideIndex, m->m_Identity.AssignedToGroup, tnReport, nullptr, target);
  }
}

namespace {

// On false the goal is left as it was.
bool FindCoverPlace(ZMonster* actor, const Vec3& danger, Vec3* goal) {
  NavMark* mark = FindCoverMark(danger, actor);
  if (!mark) return false;
  *goal = MarkAnchorPoint(mark, actor);
  return true;
}

NavMark* FindWideMarkForActor(ZMonster* actor) { return FindMarkForActor(actor, true); }

// A saved exit is taken only as one of this sector's zones.
bool MatchExitZone(Vec3 (&corners)[4]) {
  for (const auto& zone : SectorZonesOf(CurrentLevelSector())) {
    if (!zone) continue;
    bool same = true;
    // Corners are compared in order, so the same zone listed from another corner doesn't match.
    // The limit is on the squared distance: 0.3 off gives 0.09 and passes, 0.32 gives 0.1024 and
    // fails. On a match the zone's exact corners replace the saved ones; otherwise the input stays
    // unchanged.
    for (int i = 0; i < 4 && same; ++i) same = LengthSq(zone->corners[i] - corners[i]) < 0.1f;
    if (!same) continue;
    for (int i = 0; i < 4; ++i) corners[i] = zone->corners[i];
    return true;
  }
  return false;
}

}  // namespace

// The task code calls back into the planning code through these pointers. The last three helpers
// are local to this file, so this table is the way to reach them from outside.
AiTaskUpcalls TacticalAiUpcalls() {
  AiTaskUpcalls up;
  up.rethink = &RethinkUnitWeapon;
  up.getEnemyValue = &GetEnemyValue;
  up.setEnemyValue = &SetEnemyValue;
  up.findCover = &FindCoverPlace;
  up.findActorMark = &FindWideMarkForActor;
  up.matchExitZone = &MatchExitZone;
  return up;
}
