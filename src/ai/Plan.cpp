/*
 * Gives plans their default behaviour and moves units, events and saved records through them.
 * Plans are linked through m_Next; noises go to a group's top plan, which passes them to its
 * sub-plans, and each sub-plan owns a list of unit records. SubPlan::Step runs the units' tasks
 * against the actors' action queues and hands a unit whose queue ends up empty back through the
 * caller's list. Saving walks the stack from the top and loading rebuilds it in that order,
 * reading each plan from a bounded copy of its text so that one malformed record does not spoil
 * the next.
 */
#include "ai/Plan.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/PlanClasses.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

// ---- Plan ----

Plan::Plan(AiGroup* group, Plan* next) : m_Group(group), m_Next(next) {}

// Deletes the sub-plans but leaves m_Next alone: the plans below stay alive, and a whole stack
// goes through FreePlanStack.
Plan::~Plan() {
  while (SubPlan* s = m_SubPlans) {
    m_SubPlans = s->m_Next;
    delete s;
  }
}

void Plan::OnUnitLeft(ZMonster* unit) {
  for (SubPlan* s = m_SubPlans; s; s = s->m_Next) s->RemoveUnit(unit);
}

void Plan::OnUnitJoined(ZMonster*) {}

bool Plan::Update(float) { return true; }

void Plan::OnEnemyDown(ZMonster* enemy) {
  for (SubPlan* s = m_SubPlans; s; s = s->m_Next) s->OnEnemyDown(enemy);
}

void Plan::OnUnitDown(ZMonster* unit) {
  for (SubPlan* s = m_SubPlans; s; s = s->m_Next) s->OnUnitDown(unit);
  // Comes after the sub-plans' OnUnitDown, because it takes the unit out of their lists. The call
  // is virtual, so a derived plan's own OnUnitLeft runs here too.
  OnUnitLeft(unit);
}

bool Plan::OnEnemyReports(AiUnit*) { return false; }

void Plan::OnNoise(ZMonster* maker, float loudness) {
  for (SubPlan* s = m_SubPlans; s; s = s->m_Next) s->OnNoise(maker, loudness);
}

void Plan::OnBodyFound(ZMonster*, ZMonster*) {}

NavGraph* Plan::GetNavGraph() {
  CollisionWorld* level = CurrentCollisionWorld();
  return level ? level->m_Graph.get() : nullptr;
}

AiUnit* Plan::GetEnemyList() { return nullptr; }

namespace {

AiUnit* FirstUnitWithTask(AiUnit* units, int taskType) {
  for (AiUnit* u = units; u; u = u->m_Next)
    if (HasUnitTask(u->m_Tasks, taskType)) return u;
  return nullptr;
}

}  // namespace

// Sub-plans are searched before the group's own list, so a unit already handed to a sub-plan wins
// over one still in the group.
AiUnit* Plan::FindUnitWithTask(int taskType) {
  for (SubPlan* s = m_SubPlans; s; s = s->m_Next)
    if (AiUnit* u = FirstUnitWithTask(s->m_Units, taskType)) return u;
  return m_Group ? FirstUnitWithTask(m_Group->m_Units, taskType) : nullptr;
}

ZMonster* Plan::GetLeader() { return nullptr; }

void Plan::SetAlertPoint(const Vec3*) {}
// Only the reaction plans keep cover marks and analyse the ground.
void Plan::ReleaseFireMark(NavMark*) {}
void Plan::ReplanPositions() {}

void Plan::Save(TextWriter& w) {
  w.WriteKey("Plan");
  w.WriteInt(m_Type);
  w.WriteInt(m_Level);
  // The group is written as its first unit's side plus its index. A group with no units, or whose
  // first record has lost its actor, is therefore saved as NoGroup and the plan loads without one.
  ZMonster* first = m_Group && m_Group->m_Units ? m_Group->m_Units->Actor() : nullptr;
  if (first) {
    w.WriteInt(first->SideIndex);
    w.WriteInt(m_Group->m_Index);
  } else {
    w.WriteKey("NoGroup");
  }
  // No count is written: each record opens with its own key, and LoadSubPlanList stops at the
  // first token that is not that key.
  for (SubPlan* s = m_SubPlans; s; s = s->m_Next) s->Save(w);
  w.WriteByte(m_UseLevelGraph ? 1 : 0);
  w.WriteByte(m_Flag ? 1 : 0);
  w.WriteByte(m_ManagerReacts ? 1 : 0);
  w.WriteByte(m_TakesReports ? 1 : 0);
}

void Plan::Load(TextReader& r) {
  // The key was taken by LoadPlanStack, but the type was only peeked at there, so it is still
  // ahead. From here the reads must keep the order of the writes in Save.
  m_Type = r.ReadInt();
  m_Level = r.ReadInt();
  if (r.IsKeyword("NoGroup", true)) {
    m_Group = nullptr;
  } else {
    const int side = r.ReadInt();
    const int index = r.ReadInt();
    // Only a slot already filled by the reader counts.
    m_Group = FindAiGroup(side, index);
    if (!m_Group)
      LogMessage(5, "AI plan of type %d names group %d of side %d, which does not exist (line %llu): no group", m_Type,
                 index, side, static_cast<unsigned long long>(r.Line()));
  }
  while (SubPlan* s = m_SubPlans) {
    m_SubPlans = s->m_Next;
    delete s;
  }
  m_SubPlans = LoadSubPlanList(r, this);
  m_UseLevelGraph = r.ReadBool();
  m_Flag = r.ReadBool();
  m_ManagerReacts = r.ReadBool();
  m_TakesReports = r.ReadBool();
}

void Plan::SetTypeDefaults(int type) {
  m_Type = type;
  struct Defaults {
    int level;
    bool useLevelGraph, flag, managerReacts, takesReports;
  };
  // Types without a case keep this row: type 5, for example, becomes a routine plan that uses the
  // level graph and takes no reports.
  Defaults d{plRoutine, true, true, true, false};
  switch (type) {
    case 9:
      d = {plReaction, false, true, false, true};
      break;
    case 10:
    case 11:
    case 12:
      d = {plTeam, false, false, false, true};
      break;
    case 13:
    case 14:
      d = {plReaction, true, true, false, true};
      break;
    case 17:
      d = {plScripted, true, false, false, false};
      break;
    case 18:
      d = {plScripted, true, false, true, false};
      break;
    default:
      break;
  }
  m_Level = d.level;
  m_UseLevelGraph = d.useLevelGraph;
  m_Flag = d.flag;
  m_ManagerReacts = d.managerReacts;
  m_TakesReports = d.takesReports;
}

void Plan::AppendSubPlan(SubPlan* sub) {
  if (!sub) return;
  SubPlan** p = &m_SubPlans;
  while (*p) p = &(*p)->m_Next;
  // Cuts whatever followed the sub-plan, so it must already be unlinked from any other list.
  sub->m_Next = nullptr;
  sub->m_Plan = this;
  *p = sub;
}

void Plan::DropSubPlan(SubPlan* sub, AiUnit** freed) {
  for (SubPlan** p = &m_SubPlans; *p; p = &(*p)->m_Next) {
    if (*p == sub) {
      *p = sub->m_Next;
      // Has to precede the delete, since the destructor frees every unit record still in the list.
      sub->TakeUnits(freed);
      delete sub;
      return;
    }
  }
}

// ---- SubPlan ----

SubPlan::SubPlan(Plan* owner, SubPlan* next) : m_Plan(owner), m_Delay(RandomFloat() + 1), m_Next(next) {}

SubPlan::~SubPlan() { FreeUnitList(&m_Units); }

void SubPlan::AddUnit(ZMonster* actor) {
  // One record per actor: adding an actor that is already here changes nothing.
  if (!actor || FindUnitRecord(m_Units, actor)) return;
  AiUnit* u = NewAiUnit(0, actor, m_Units);
  m_Units = u;
  u->m_Timer = (RandomFloat() + 1) * 2;
  // An idle actor is given something to do, because Step drops a unit whose queue is empty once
  // its tasks have run. If the aim starts with a hold, the hold lasts as long as the unit's timer;
  // a draw of 0.5 makes both 3.
  if (!actor->m_Queue.Actions) {
    QueueAim(*actor);
    if (actor->m_Queue.Actions && actor->m_Queue.Actions->WType == ActionKind::akHold)
      actor->m_Queue.Actions->Time = actor->m_Queue.Actions->InitTime = u->m_Timer;
  }
}

void SubPlan::RemoveUnit(ZMonster* actor) {
  for (AiUnit** p = &m_Units; *p; p = &(*p)->m_Next) {
    if ((*p)->Is(actor)) {
      AiUnit* u = *p;
      *p = u->m_Next;
      ReleaseAiUnit(u);
      actor->m_Queue.ClearActions(false);
      return;
    }
  }
}

// Advances each unit and returns whether any remain. p points at the link leading to the current
// unit, so a unit can be unlinked in place; p moves on only when the unit stays.
bool SubPlan::Step(float dt, AiUnit** freed) {
  AiUnit** p = &m_Units;
  while (AiUnit* u = *p) {
    u->m_Timer -= dt;
    ZMonster* actor = u->Actor();
    if (!actor) {
      // The actor was deleted: the unit goes with nothing left to do.
      *p = u->m_Next;
      ReleaseAiUnit(u);
      continue;
    }
    if (u->m_Tasks) {
      // The current actions are set aside so that the tasks start with an empty queue and it is
      // plain whether they queued anything. If they did, the new actions replace the old ones,
      // which are freed; if not, the old ones go back and carry on.
      QueuedAction* old = actor->m_Queue.Actions;
      actor->m_Queue.Actions = nullptr;
      RunUnitTasks(actor, &u->m_Tasks, 0, dt);
      if (!actor->m_Queue.Actions)
        actor->m_Queue.Actions = old;
      else
        FreeActionList(&old);
    }
    if (!actor->m_Queue.Actions) {
      *p = u->m_Next;
      // Finished units are pushed on the front, so they come out reversed: A then B finishing in
      // one step leaves B, A ahead of what the list held. Without a list the record is released.
      u->m_Next = freed ? *freed : nullptr;
      if (freed)
        *freed = u;
      else
        ReleaseAiUnit(u);
      continue;
    }
    p = &u->m_Next;
  }
  return m_Units != nullptr;
}

void SubPlan::OnEnemySeen(ZMonster* enemy) {
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* actor = u->Actor();
    if (!actor) continue;
    // Only the task at the head of the unit's list is told.
    if (u->m_Tasks && u->m_Tasks->OnEnemySeen) u->m_Tasks->OnEnemySeen(actor, u->m_Tasks, enemy);
    // A hold is cut short only for an actor that can see the enemy itself; the others keep
    // waiting. With its queue emptied, a unit without tasks is handed back at the next Step.
    if (actor->m_Queue.Actions && actor->m_Queue.Actions->WType == ActionKind::akHold && enemy &&
        actor->m_Perception.CanSee(enemy, false)) {
      actor->m_Queue.ClearActions(false);
      u->m_Timer = 0;
    }
  }
}

void SubPlan::OnEnemyDown(ZMonster* enemy) {
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* actor = u->Actor();
    if (actor && u->m_Tasks && u->m_Tasks->OnEnemyDown) u->m_Tasks->OnEnemyDown(actor, u->m_Tasks, enemy);
  }
}

void SubPlan::OnUnitDown(ZMonster*) {}

void SubPlan::OnNoise(ZMonster* maker, float loudness) {
  if (!maker) return;
  for (AiUnit* u = m_Units; u; u = u->m_Next) {
    ZMonster* actor = u->Actor();
    if (!actor) continue;
    const float d = Vec3Distance(maker->m_Position, actor->m_Position);
    // One draw a unit whatever the loudness; a silent noise reaches nobody.
    const float draw = RandomFloat();
    // The chance falls with distance: at loudness 20 and distance 15 the draw must be below (20 -
    // 15) / 10 = 0.5, at distance 10 below 1, and from 20 on the bound is zero or less. Testing
    // loudness first also avoids dividing by zero.
    if (loudness > 0 && draw < (loudness - d) / (loudness * 0.5f)) {
      const Vec3 at = maker->m_Position;
      u->m_Tasks = NewAiTask(utWatchPoint, &at, 0, u->m_Tasks);
    }
  }
}

void SubPlan::Save(TextWriter& w) {
  w.WriteKey("SubPlan");
  w.WriteInt(m_Type);
  w.WriteFloat(m_Delay);
  SaveUnitList(w, m_Units);
}

void SubPlan::Load(TextReader& r) {
  m_Type = r.ReadInt();
  m_Delay = FiniteOrZero(r.ReadFloat());
  FreeUnitList(&m_Units);
  m_Units = LoadUnitList(r);
}

// Empties the sub-plan into the caller's list and keeps the order: units A, B put before a list
// holding C give A, B, C. With a null list the records are freed.
void SubPlan::TakeUnits(AiUnit** list) {
  // In order to the front: the last unit ends up nearest the old front.
  AiUnit* rest = m_Units;
  m_Units = nullptr;
  AiUnit* head = nullptr;
  AiUnit** tail = &head;
  while (rest) {
    AiUnit* u = rest;
    rest = u->m_Next;
    u->m_Next = nullptr;
    *tail = u;
    tail = &u->m_Next;
  }
  if (!list) {
    FreeUnitList(&head);
    return;
  }
  *tail = *list;
  *list = head;
}

// ---- stacks and factories ----

void SavePlanStack(TextWriter& w, Plan* top) {
  for (Plan* p = top; p; p = p->m_Next) p->Save(w);
}

namespace {

// The type number of the record ahead, read as the record's own reader
// reads it, without consuming it.
int PeekRecordType(TextReader& r) {
  const int type = r.PeekInt();
  // Undoes the peek, so that the record's own Load reads the type again.
  r.Rewind();
  return type;
}

// Keys that end a plan: the next plan's, or those that follow a group.
bool EndsPlanRecord(const std::string& token) {
  return token == "Plan" || token == "Dead" || token == "RetreatGroup" || token == "NoWeaponGroup" || token == "Side" ||
         token == "GlobalWarning" || token == "UnknownDeads";
}

// The tokens ahead up to the key that ends the plan, copied on their own
// lines (so the record's messages name the file's lines), then that key.
// The reader is left where it was.
struct PlanRecordText {
  std::string text;
  std::vector<std::size_t> starts;        // each token's offset
  std::size_t bound = std::string::npos;  // the ending key's offset
  unsigned long long line = 1;
};

PlanRecordText PeekPlanRecord(TextReader& r) {
  PlanRecordText rec;
  std::uint64_t line = 1;
  constexpr std::size_t kMostTokens = 1u << 20;
  for (;;) {
    const std::string token = r.PeekToken();
    // An empty token means the input ended before any closing key; bound then stays npos.
    if (token.empty()) break;
    const std::uint64_t at = r.Line();
    if (rec.starts.empty()) rec.line = at;
    for (; line < at; ++line) rec.text += '\n';
    if (!rec.text.empty() && rec.text.back() != '\n') rec.text += ' ';
    const bool ends = EndsPlanRecord(token) || rec.starts.size() >= kMostTokens;
    // The ending key is recorded and still copied, so a record that reads too far runs into it and
    // can be detected by its offset. A record that reaches the token cap is cut in the same way.
    if (ends) rec.bound = rec.text.size();
    rec.starts.push_back(rec.text.size());
    rec.text += token;
    if (ends) break;
  }
  r.Rewind();
  return rec;
}

// Reads the plan's record from a copy of its text: the reader then takes
// exactly the tokens the record took. A record that ran into the key after
// it is not of its type's form: false, and the reader is moved up to that key.
bool LoadPlanRecord(TextReader& r, Plan* p) {
  const PlanRecordText rec = PeekPlanRecord(r);
  TextReader copy(rec.text.data(), rec.text.size(), false);
  if (!r.Path().empty()) copy.NameMemory(r.Path());
  p->Load(copy);
  const std::size_t used = std::size_t(copy.Consumed());
  const bool refused = copy.Failed() || (rec.bound != std::string::npos && used > rec.bound);
  // Counts the tokens that start before the consumed offset. For "10 20 Plan" the starts are 0, 3
  // and 6 and the bound is 6: having used 5 characters gives 2 tokens to skip, while using more
  // than 6 means the record ran into the next key.
  std::size_t taken = std::size_t(std::lower_bound(rec.starts.begin(), rec.starts.end(), used) - rec.starts.begin());
  // A refused record is skipped whole, however little or much of it was read, so the caller's loop
  // finds the next key in place.
  if (refused) taken = rec.bound != std::string::npos ? rec.starts.size() - 1 : rec.starts.size();
  for (std::size_t i = 0; i < taken; ++i) r.SkipToken();
  if (refused)
    LogMessage(5, "AI plan of type %d dropped (line %llu): the record is not of its type's form", p->m_Type, rec.line);
  return !refused;
}

}  // namespace

// Returns null for a type that makes no plan. The group is null here because Load sets it from the
// record.
Plan* CreatePlan(TextReader& r) { return NewPlanOfType(PeekRecordType(r), nullptr); }

Plan* LoadPlanStack(TextReader& r) {
  Plan* top = nullptr;
  Plan** tail = &top;
  int kept = 0;
  while (!r.Failed() && !r.AtEnd() && r.IsKeyword("Plan", true)) {
    Plan* p = CreatePlan(r);
    bool drop = false;
    if (!p) {
      // A type that makes no plan: its base fields are read and dropped.
      p = new Plan(nullptr);
      drop = true;
    }
    if (!LoadPlanRecord(r, p)) {
      delete p;
      continue;
    }
    // Plans over the limit are still read before being dropped, so the reader gets past them to
    // whatever follows the stack.
    if (drop || kept >= kMaxLoadedRecords) {
      LogMessage(5, "AI plan of type %d dropped (line %llu)", p->m_Type, static_cast<unsigned long long>(r.Line()));
      delete p;
      continue;
    }
    *tail = p;
    // Appending at the tail keeps the saved order, so the first record becomes the top plan again.
    tail = &p->m_Next;
    ++kept;
  }
  return top;
}

SubPlan* LoadSubPlanList(TextReader& r, Plan* owner) {
  SubPlan* head = nullptr;
  SubPlan** tail = &head;
  int kept = 0;
  while (!r.Failed() && !r.AtEnd() && r.IsKeyword("SubPlan", true)) {
    SubPlan* s = NewSubPlanOfType(PeekRecordType(r), owner);
    s->Load(r);
    // Checked after Load, so that the surplus record's tokens are consumed and the loop can go on
    // to the next key.
    if (kept >= kMaxLoadedRecords) {
      delete s;
      continue;
    }
    *tail = s;
    tail = &s->m_Next;
    ++kept;
  }
  return head;
}

void FreePlanStack(Plan** top) {
  if (!top) return;
  // The caller's pointer moves on before each delete, so it never points at a freed plan and ends
  // up null.
  while (Plan* p = *top) {
    *top = p->m_Next;
    delete p;
  }
}

// ---- noises and enemy values ----

void NotifyNoise(ZMonster* maker, float loudness) {
  if (!maker || !gMultiPlayer) return;
  const int makerSide = maker->SideIndex;
  for (int side = 0; side < gMultiPlayer->SideCount() && side < kAiSides; ++side) {
    if (!IsBotSide(side) || gMultiPlayer->Attitude(side, makerSide) == atAllied) continue;
    // A side that already has a spotter on the maker is not told of the noise.
    if (maker->m_Perception.GetSpotter(side)) continue;
    // A plan's noise may change the table: re-read the count each time.
    for (int g = 0; g < AiSide(side)->GroupCount(); ++g) {
      AiGroup* group = FindAiGroup(side, g);
      // Only the top plan hears it; plans further down the stack are not told.
      if (group && group->m_Plans) group->m_Plans->OnNoise(maker, loudness);
    }
  }
}

namespace {

AiUnit* EnemyRecordOf(ZMonster* unit, ZMonster* enemy) {
  AiGroup* group = GroupOfActor(unit);
  Plan* top = group ? group->m_Plans : nullptr;
  // Enemy values exist only while the group's top plan is a reaction plan of type 9 or 14. Under
  // any other top plan, reads give 0 and writes are ignored.
  if (!top || top->m_Level != plReaction || (top->m_Type != 9 && top->m_Type != 14) || !enemy) return nullptr;
  return FindUnitRecord(top->GetEnemyList(), enemy);
}

}  // namespace

float GetEnemyValue(ZMonster* unit, ZMonster* enemy) {
  AiUnit* e = EnemyRecordOf(unit, enemy);
  // In enemy records m_Timer holds the value. A result of 0 can mean a stored zero or no record at
  // all.
  return e ? e->m_Timer : 0.0f;
}

void SetEnemyValue(ZMonster* unit, ZMonster* enemy, float value) {
  if (AiUnit* e = EnemyRecordOf(unit, enemy)) e->m_Timer = value;
}

// Uses up the whole batch: each record is either moved into the enemy list or released, so the
// caller must not touch it afterwards. Returns true if at least one enemy was new.
bool Plan::TakeEnemyReports(AiUnit** enemies, AiUnit* batch) {
  bool any = false;
  while (AiUnit* r = batch) {
    batch = r->m_Next;
    ZMonster* x = r->Actor();
    // The check runs against the growing list, so repeats within the batch are caught too: with A
    // known, a batch of A, B, B adds B once and releases the other two.
    if (!x || FindUnitRecord(*enemies, x)) {
      ReleaseAiUnit(r);
      continue;
    }
    r->m_Next = *enemies;
    *enemies = r;
    any = true;
    // Sub-plans hear only of newly added enemies, and only once the record is in the list.
    for (SubPlan* s = m_SubPlans; s; s = s->m_Next) s->OnEnemySeen(x);
  }
  return any;
}
