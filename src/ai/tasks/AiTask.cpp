/*
 * Runs and stores the task queues of computer-side actors. RunUnitTasks gives the head task its
 * turn whenever no actions are queued; the task's run callback queues actions and answers true to
 * stay at the head, or false to be unlinked and released. Init ties a record to its type's
 * callbacks through a table built on first use, so a loaded task needs just its type number to
 * work again. Questions for the tactical AI go through one shared set of upcalls, each with a
 * fallback. The same records are written and read as "PP" entries, whose fields must be read in
 * the order they were written.
 */
#include "ai/tasks/AiTask.h"

#include <array>
#include <cmath>
#include <utility>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "ai/tasks/AiUnit.h"
#include "ai/tasks/AttackTasks.h"
#include "ai/tasks/CalmIdleTask.h"
#include "ai/tasks/MoveTasks.h"
#include "ai/tasks/StepTasks.h"
#include "ai/tasks/WatchTasks.h"
#include "core/HookTable.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

// The payload owns its target list. Resetting Block reaches this destructor through the virtual
// base one, so releasing the task releases the unit records too.
TargetListPayload::~TargetListPayload() { FreeUnitList(&targets); }

namespace {

// The one changeable set of upcalls, made at first use, so it exists whenever a caller first asks
// for it.
AiTaskUpcalls& TaskUpcalls() {
  static AiTaskUpcalls upcalls;
  return upcalls;
}

// Both arrays start cleared: a type nobody fills in has a null run, which the runner treats as
// finished, and a false flag, which SetupType reports.
struct TaskBehaviourTable {
  std::array<AiTaskBehaviour, kAiTaskTypeCount> entries{};
  std::array<bool, kAiTaskTypeCount> installed{};
};

bool RunSetPoseTask(ZMonster* actor, AiTask* task, int flag);
bool RunHoldDelayTask(ZMonster* actor, AiTask* task, int flag);
bool RunWaitTask(ZMonster* actor, AiTask* task, int flag);
bool RunTimeLimitTask(ZMonster* actor, AiTask* task, int flag);
bool RunStayDownTask(ZMonster* actor, AiTask* task, int flag);

// Filled once, by the lambda, at the first lookup. Types 10 and 26 get no entry: 10 has no
// behaviour and 26 borrows the entry of 19 in SetupType. A new type needs both its entry and its
// installed flag set here.
TaskBehaviourTable& TaskBehaviours() {
  static TaskBehaviourTable table = [] {
    TaskBehaviourTable t;
    t.entries[utSetPose].run = &RunSetPoseTask;
    t.entries[utHoldDelay].run = &RunHoldDelayTask;
    t.entries[utWait].run = &RunWaitTask;
    t.entries[utTimeLimit].run = &RunTimeLimitTask;
    t.entries[utStayDown].run = &RunStayDownTask;
    for (int type : {int(utSetPose), int(utHoldDelay), int(utWait), int(utTimeLimit), int(utStayDown)})
      t.installed[std::size_t(type)] = true;
    // The attack types.
    for (int type :
         {int(utThrowGrenade), int(utAttack), int(utBurstAtGroup), int(utFireAtZone), int(utLaunchGrenade)}) {
      // The whole behaviour is copied here, including the enemy-down and enemy-seen callbacks; the
      // other types set just run and leave those two null.
      t.entries[std::size_t(type)] = AttackTaskBehaviour(type);
      t.installed[std::size_t(type)] = true;
    }
    // Movement, stepping and cover, watching and aiming.
    const std::pair<int, AiTaskRunFn> moves[] = {
        {utApproachActor, &RunApproachActorTask},
        {utGoTo, &RunGoToTask},
        {utRunTo, &RunRunToTask},
        {utApproachPoint, &RunApproachPointTask},
        {utFollowActor, &RunFollowActorTask},
        {utStepTo, &RunStepToTask},
        {utGoToAvoiding, &RunGoToAvoidingTask},
        {utPickUpItem, &RunPickUpItemTask},
        {utLeaveSector, &RunLeaveSectorTask},
        {utStepFacing, &RunStepFacingTask},
        {utStepBack, &RunStepBackTask},
        {utSideStep, &RunSideStepTask},
        {utHoldUnderFire, &RunHoldUnderFireTask},
        {utTakeCover, &RunTakeCoverTask},
        {utAimAt, &RunAimAtTask},
        {utWatchPoint, &RunWatchPointTask},
        {utCalmIdle, &RunCalmIdleTask},
    };
    for (const auto& [type, run] : moves) {
      t.entries[std::size_t(type)].run = run;
      t.installed[std::size_t(type)] = true;
    }
    return t;
  }();
  return table;
}

// The frame's game step, for the run callbacks that count time down.
float& RunnerStep() {
  static float step = 0;
  return step;
}

// ---- payload forms ----

bool TaskHasOwnedPayload(int type) {
  switch (type) {
    case utWatchPoint:
    case utThrowGrenade:
    case utBurstAtGroup:
    case utFireAtZone:
    case utSideStep:
    case utPickUpItem:
    case utLeaveSector:
    case utCalmIdle:
      return true;
    default:
      return false;
  }
}

// For these types Data is a GUMID, with -1 for no actor. DataActor, saving and loading all rely on
// this test; a type left out would have its GUMID treated as a plain number and never checked
// against the living actors.
bool TaskHasActorPayload(int type) {
  return type == utApproachActor || type == utFollowActor || type == utAttack || type == utStepFacing ||
         type == utHoldDelay;
}

void FreeTaskBlock(AiTask* task) { task->Block.reset(); }

// Writes what follows the type and point. The branches mirror LoadTaskData field by field, so a
// change to one needs the same change in the other.
void SaveTaskData(TextWriter& w, const AiTask* t) {
  const int type = t->Type;
  if (TaskHasActorPayload(type)) {
    // An actor gone by now is written as none.
    const ZMonster* a = t->DataActor();
    // Both forms load as Data -1, so the reader needs no case of its own for this type.
    if (type == utApproachActor && !a)
      w.WriteKey("NoData");
    else
      w.WriteInt(a ? a->GUMID : -1);
    return;
  }
  switch (type) {
    case utWatchPoint:
      if (auto* p = t->BlockAs<WatchPayload>()) {
        w.WriteInt(p->aimKind);
        w.WriteFloat(p->time);
      } else {
        w.WriteKey("NoData");
      }
      return;
    case utThrowGrenade:
    case utBurstAtGroup:
      if (auto* p = t->BlockAs<TargetListPayload>()) {
        SaveUnitList(w, p->targets);
        // The done flag belongs to type 11 alone; the loader reads it under the same condition, or
        // the fields after it would shift.
        if (type == utBurstAtGroup) w.WriteByte(p->done ? 1 : 0);
      } else {
        w.WriteKey("NoData");
      }
      return;
    case utFireAtZone:
      if (auto* p = t->BlockAs<ZoneFirePayload>()) {
        w.WriteVector(p->from);
        w.WriteVector(p->to);
        w.WriteByte(p->done ? 1 : 0);
        // An optional keyword at the end of the record: when it is absent the loader sets
        // aimingOnly to false.
        if (p->aimingOnly) w.WriteKey("AimingOnly");
      } else {
        w.WriteKey("NoData");
      }
      return;
    case utSideStep:
      if (auto* p = t->BlockAs<SideStepPayload>()) {
        w.WriteInt(p->walkType);
        w.WriteInt(p->pose);
        w.WriteInt(FindActorByGUMID(p->faceId) ? p->faceId : -1);
      } else {
        w.WriteKey("NoData");
      }
      return;
    case utPickUpItem:
      if (auto* p = t->BlockAs<ItemPlacePayload>())
        w.WriteVector(p->position);
      else
        w.WriteKey("NULL");
      return;
    case utLeaveSector:
      if (auto* p = t->BlockAs<ExitZonePayload>()) {
        for (const Vec3& c : p->corners) w.WriteVector(c);
      } else {
        w.WriteKey("NoData");
      }
      return;
    case utCalmIdle:
      if (auto* p = t->BlockAs<CalmIdlePayload>()) {
        w.WriteFloat(p->alarm);
        w.WriteInt(FindActorByGUMID(p->suspectId) ? p->suspectId : -1);
        w.WriteByte(p->warned ? 1 : 0);
      } else {
        w.WriteKey("NoData");
      }
      return;
    // Types without a payload keep their integer, and so do 10, 26 and unknown numbers, which
    // therefore survive a load and a new save.
    default:
      w.WriteInt(t->Data);
  }
}

// A GUMID read back: kept only when the actor exists now.
int ReadActorId(TextReader& r) {
  const int gumid = r.ReadInt();
  return FindActorByGUMID(gumid) ? gumid : -1;
}

void LoadTaskData(TextReader& r, AiTask* t) {
  const int type = t->Type;
  t->Data = 0;
  t->Block.reset();
  // Tested before any field is read, because the keyword stands in place of the whole payload.
  // Block stays null, so run callbacks must cope with a missing payload.
  if (r.IsKeyword("NoData", true) || r.IsKeyword("NULL", true)) {
    // The 0 set above would pass for a GUMID; -1 is the value for no actor.
    if (TaskHasActorPayload(type)) t->Data = -1;
    return;
  }
  if (TaskHasActorPayload(type)) {
    t->Data = ReadActorId(r);
    return;
  }
  switch (type) {
    case utWatchPoint: {
      auto p = std::make_unique<WatchPayload>();
      p->aimKind = r.ReadInt();
      p->time = FiniteOrZero(r.ReadFloat());
      t->Block = std::move(p);
      return;
    }
    case utThrowGrenade:
    case utBurstAtGroup: {
      auto p = std::make_unique<TargetListPayload>();
      p->targets = LoadUnitList(r);
      if (type == utBurstAtGroup) p->done = r.ReadBool();
      t->Block = std::move(p);
      return;
    }
    case utFireAtZone: {
      auto p = std::make_unique<ZoneFirePayload>();
      r.ReadVector(&p->from);
      r.ReadVector(&p->to);
      p->from = FiniteOrZero(p->from);
      p->to = FiniteOrZero(p->to);
      p->done = r.ReadBool();
      p->aimingOnly = r.IsKeyword("AimingOnly", true);
      t->Block = std::move(p);
      return;
    }
    case utSideStep: {
      auto p = std::make_unique<SideStepPayload>();
      p->walkType = r.ReadInt();
      p->pose = r.ReadInt();
      p->faceId = ReadActorId(r);
      t->Block = std::move(p);
      return;
    }
    case utPickUpItem: {
      auto p = std::make_unique<ItemPlacePayload>();
      r.ReadVector(&p->position);
      p->position = FiniteOrZero(p->position);
      t->Block = std::move(p);
      return;
    }
    // The corners are made finite before they are compared. With no matchExitZone upcall installed
    // nothing matches, so the upcalls must be set before a saved leave-sector task is loaded.
    case utLeaveSector: {
      auto p = std::make_unique<ExitZonePayload>();
      for (Vec3& c : p->corners) {
        r.ReadVector(&c);
        c = FiniteOrZero(c);
      }
      // Only an exit of this sector: corners from elsewhere would walk the
      // unit to a spot that takes it off the level.
      if (MatchTaskExitZone(p->corners))
        t->Block = std::move(p);
      else
        LogMessage(5, "AI leave-sector task (line %llu) names no exit of this sector: it ends at once",
                   static_cast<unsigned long long>(r.Line()));
      return;
    }
    case utCalmIdle: {
      auto p = std::make_unique<CalmIdlePayload>();
      p->alarm = FiniteOrZero(r.ReadFloat());
      p->suspectId = ReadActorId(r);
      p->warned = r.ReadBool();
      t->Block = std::move(p);
      return;
    }
    default:
      t->Data = r.ReadInt();
  }
}

// ---- the simple types ----

bool LegsFlag(const ZMonster* a) { return a->BodyInfo.m_LegsDamaged; }

// Takes two turns: with Data 2 and CurrentPose 0 the first queues the change and answers true;
// once CurrentPose is 2 the next turn answers false. A pose outside 0 to 2, as a save might hold,
// ends the task at once.
bool RunSetPoseTask(ZMonster* actor, AiTask* task, int) {
  const int pose = task->Data;
  if (pose < 0 || pose > 2 || pose == actor->CurrentPose || LegsFlag(actor)) return false;
  actor->m_Queue.SetPose(pose, 0, true);
  return true;
}

// The delay is remembered per enemy: a stored value of 0.5 or more is used again, a smaller one is
// replaced by a new draw of 1 + 4 * RandomFloat(). A draw of 0.25 gives a hold of 2 seconds. The
// enemy may be null when the actor is gone, so the value upcalls must accept that.
bool RunHoldDelayTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  ZMonster* enemy = task->DataActor();
  float d = TaskEnemyValue(actor, enemy);
  if (d < 0.5f) {
    d = 1 + 4 * RandomFloat();
    SetTaskEnemyValue(actor, enemy, d);
  }
  QueueIdleHold(actor, d, -1);
  return false;
}

// Data carries the stage, so a saved wait resumes where it was: positive is milliseconds not yet
// begun, negative is the hold still to come, kWaitDone is finished. For example 2000 queues two
// akPickUp actions and turns to about -2000; the next turn queues a hold of about 2 seconds and
// sets kWaitDone; the turn after that ends the task.
bool RunWaitTask(ZMonster* actor, AiTask* task, int) {
  // Must come before the sign test: kWaitDone is positive and would otherwise start a new,
  // enormous wait.
  if (task->Data == kWaitDone) return false;
  const float s = float(task->Data) * 0.001f;
  if (s > 0) {
    // Changed before the actions are created, so if either cannot be made the task still moves on
    // to the hold at its next turn.
    task->Data = int(s * -1000.0f);
    QueuedAction* first = NewQueuedAction(ActionKind::akPickUp);
    QueuedAction* second = NewQueuedAction(ActionKind::akPickUp);
    if (!first || !second) {
      FreeActionList(&first);
      FreeActionList(&second);
      return true;
    }
    for (QueuedAction* n : {first, second}) {
      n->Options = -1;
      n->Options1 = -1;
      n->Destination = n->Origin = actor->m_Position;
      SetActionDuration(actor, n);
    }
    first->next = second;
    actor->m_Queue.QueueActions(first);
    return true;
  }
  QueueIdleHold(actor, -s, -1);
  task->Data = kWaitDone;
  return true;
}

// Point.x holds the seconds left, and the tasks behind this one wait until it runs out. With 1
// second and steps of 0.25, four turns bring it to 0 and the fifth ends the task, clearing the
// actor's actions if Data is not 0.
bool RunTimeLimitTask(ZMonster* actor, AiTask* task, int) {
  if (task->Point.x > 0) {
    task->Point.x -= RunnerStep();
    return true;
  }
  if (task->Data) actor->m_Queue.ClearActions(true);
  return false;
}

bool RunStayDownTask(ZMonster* actor, AiTask*, int) {
  // The old flag is kept in m_LegsHold first, since the next line overwrites it.
  actor->BodyInfo.m_LegsHold = actor->BodyInfo.m_LegsDamaged;
  actor->BodyInfo.m_LegsDamaged = true;
  return false;
}

}  // namespace

// ---- records ----

void AiTask::Init(int type, const Vec3* point, int data, AiTask* next) {
  Type = type;
  Point = point ? *point : Vec3();
  Data = data;
  Block.reset();
  Next = next;
  Run = nullptr;
  FreeData = nullptr;
  OnEnemyDown = nullptr;
  OnEnemySeen = nullptr;
  SaveData = &SaveTaskData;
  LoadData = &LoadTaskData;
  SetupType();
}

// Type itself is left alone, so a 26 is saved as 26 again. A type in range but without a behaviour
// keeps a null Run and is noted as an unconnected hook.
void AiTask::SetupType() {
  // A saved type 26 runs as 19; 10 and unknown types finish at once.
  const int as = Type == utReserved26 ? int(utGoToAvoiding) : Type;
  Run = nullptr;
  OnEnemyDown = nullptr;
  OnEnemySeen = nullptr;
  FreeData = TaskHasOwnedPayload(Type) ? &FreeTaskBlock : nullptr;
  if (as < 0 || as >= kAiTaskTypeCount || as == utUnused10) return;
  const AiTaskBehaviour& b = AiTaskBehaviourOf(as);
  Run = b.run;
  OnEnemyDown = b.onEnemyDown;
  OnEnemySeen = b.onEnemySeen;
  if (!HasAiTaskBehaviour(as)) NoteUnconnectedHook("AiTask", "TaskBehaviour", Subsystem::TacticalAi, "none");
}

// Looks the actor up anew at each call, so the result can become null between two turns of the
// same task.
ZMonster* AiTask::DataActor() const { return TaskHasActorPayload(Type) ? FindActorByGUMID(Data) : nullptr; }

const AiTaskBehaviour& AiTaskBehaviourOf(int type) {
  static const AiTaskBehaviour none;
  if (type < 0 || type >= kAiTaskTypeCount) return none;
  return TaskBehaviours().entries[std::size_t(type)];
}

bool HasAiTaskBehaviour(int type) {
  return type >= 0 && type < kAiTaskTypeCount && TaskBehaviours().installed[std::size_t(type)];
}

AiTask* NewAiTask(int type, const Vec3* point, int data, AiTask* next) {
  auto* t = new AiTask;
  t->Init(type, point, data, next);
  return t;
}

// Frees this record alone and does not follow Next: unlink it first, or the rest of the queue is
// lost.
void ReleaseAiTask(AiTask* task) {
  if (!task) return;
  if (task->FreeData) task->FreeData(task);
  delete task;
}

// Replaces the whole set: a member left null goes back to its fallback, even if an earlier call
// had installed it.
void SetAiTaskUpcalls(const AiTaskUpcalls& upcalls) { TaskUpcalls() = upcalls; }
const AiTaskUpcalls& AiTaskUpcallsInUse() { return TaskUpcalls(); }

// The runner comes here while PerformIdleChecks is 0 or less and no actions are queued, and does
// not reach the tasks in that frame. An installed rethink must therefore raise the timer or queue
// actions, or the tasks stay stuck. The fallback raises it itself: a draw of 0.5 gives 7.
void RethinkUnit(ZMonster* actor, AiTask** queue) {
  if (TaskUpcalls().rethink) {
    TaskUpcalls().rethink(actor, queue);
    return;
  }
  NoteUnconnectedHook("AiTaskUpcalls", "Rethink", Subsystem::TacticalAi, "timer restarted");
  actor->m_Queue.PerformIdleChecks = 3 + 8 * RandomFloat();
}

// The fallback 0 lies under the 0.5 limit of RunHoldDelayTask, so without the upcall that task
// draws a new delay each time.
float TaskEnemyValue(ZMonster* unit, ZMonster* enemy) {
  if (TaskUpcalls().getEnemyValue) return TaskUpcalls().getEnemyValue(unit, enemy);
  NoteUnconnectedHook("AiTaskUpcalls", "GetEnemyValue", Subsystem::TacticalAi, "0");
  return 0.0f;
}

void SetTaskEnemyValue(ZMonster* unit, ZMonster* enemy, float value) {
  if (TaskUpcalls().setEnemyValue) {
    TaskUpcalls().setEnemyValue(unit, enemy, value);
    return;
  }
  NoteUnconnectedHook("AiTaskUpcalls", "SetEnemyValue", Subsystem::TacticalAi, "nothing");
}

// The fallback leaves goal unwritten, so callers must look at the answer before using it.
bool FindTaskCover(ZMonster* actor, const Vec3& danger, Vec3* goal) {
  if (TaskUpcalls().findCover) return TaskUpcalls().findCover(actor, danger, goal);
  NoteUnconnectedHook("AiTaskUpcalls", "FindCover", Subsystem::TacticalAi, "no cover");
  return false;
}

void RemoveActorFromLevelLater(ZMonster* actor) {
  if (TaskUpcalls().removeFromLevel) {
    TaskUpcalls().removeFromLevel(actor);
    return;
  }
  NoteUnconnectedHook("AiTaskUpcalls", "RemoveFromLevel", Subsystem::TacticalAi, "actor stays");
}

NavMark* FindTaskActorMark(ZMonster* actor) {
  if (TaskUpcalls().findActorMark) return TaskUpcalls().findActorMark(actor);
  NoteUnconnectedHook("AiTaskUpcalls", "FindActorMark", Subsystem::TacticalAi, "no mark");
  return nullptr;
}

bool MatchTaskExitZone(Vec3 (&corners)[4]) {
  if (TaskUpcalls().matchExitZone) return TaskUpcalls().matchExitZone(corners);
  NoteUnconnectedHook("AiTaskUpcalls", "MatchExitZone", Subsystem::TacticalAi, "no zone");
  return false;
}

// ---- the runner ----

float TaskRunnerStep() { return RunnerStep(); }

// True means a task is still at work or the unit has just been rethought; false means the queue
// ran empty or queued actions hold it up. The idle timer counts down just in frames without queued
// actions.
bool RunUnitTasks(ZMonster* actor, AiTask** queue, int flag, float dt) {
  if (!actor || !queue) return false;
  RunnerStep() = dt;
  if (actor->m_Queue.Actions) {
    // Only a time limit that clears the actions runs under queued actions.
    AiTask* head = *queue;
    if (!head || head->Type != utTimeLimit || head->Data == 0) return false;
  } else if (actor->m_Queue.PerformIdleChecks <= 0) {
    RethinkUnit(actor, queue);
    return true;
  } else {
    actor->m_Queue.PerformIdleChecks -= dt;
  }
  while (AiTask* head = *queue) {
    // A null Run counts as finished. After a false answer the loop goes straight on, so several
    // short tasks can finish in one call, such as a pose already taken followed by a hold delay.
    if (head->Run && head->Run(actor, head, flag)) return true;
    // The run may have put tasks in front of itself: unlink this record.
    AiTask** p = queue;
    while (*p && *p != head) p = &(*p)->Next;
    // Tasks that the run put in front stay linked and get their turn next in this same loop.
    if (*p) *p = head->Next;
    ReleaseAiTask(head);
  }
  return false;
}

// The head moves on before its record is released, as Next cannot be read afterwards. The queue
// ends up null and can be filled again.
void FreeUnitTasks(AiTask** queue) {
  if (!queue) return;
  while (AiTask* t = *queue) {
    *queue = t->Next;
    ReleaseAiTask(t);
  }
}

bool HasUnitTask(const AiTask* head, int type) {
  for (; head; head = head->Next)
    if (head->Type == type) return true;
  return false;
}

int CountUnitTasks(const AiTask* head) {
  int n = 0;
  for (; head; head = head->Next) ++n;
  return n;
}

// For the list types this is the first target alone. Approach, follow and the other types give
// null even when their Data names an actor.
ZMonster* GetTaskEnemy(const AiTask* task) {
  if (!task) return nullptr;
  if (task->Type == utAttack) return FindActorByGUMID(task->Data);
  if (task->Type == utThrowGrenade || task->Type == utBurstAtGroup) {
    auto* p = task->BlockAs<TargetListPayload>();
    return p && p->targets ? p->targets->Actor() : nullptr;
  }
  return nullptr;
}

// Adds to the marks without clearing them. A unit with an attack on actor 7 and a burst at 7 and 9
// adds 2 to the record of 7 and 1 to that of 9. Negative ids are skipped, so records without an
// actor do not match one another.
void AddTaskAttackers(const AiTask* tasks, AiUnit* enemies) {
  for (const AiTask* t = tasks; t; t = t->Next) {
    if (t->Type == utBurstAtGroup) {
      auto* p = t->BlockAs<TargetListPayload>();
      if (!p) continue;
      for (AiUnit* e = enemies; e; e = e->m_Next)
        for (AiUnit* target = p->targets; target; target = target->m_Next)
          if (target->m_ActorId >= 0 && target->m_ActorId == e->m_ActorId) ++e->m_Mark;
    } else if (t->Type == utAttack) {
      for (AiUnit* e = enemies; e; e = e->m_Next)
        if (t->Data >= 0 && e->m_ActorId == t->Data) {
          ++e->m_Mark;
          break;
        }
    }
  }
}

// Uses m_Mark as the counter, so whatever the enemy records held there is lost. Clearing has to be
// finished before the first unit is added.
void CountTaskAttackers(AiUnit* units, AiUnit* enemies) {
  for (AiUnit* e = enemies; e; e = e->m_Next) e->m_Mark = 0;
  for (AiUnit* u = units; u; u = u->m_Next) AddTaskAttackers(u->m_Tasks, enemies);
}

// Searches the whole action queue, so a reaction still waiting behind other actions counts as
// well.
bool HasHitReaction(const ZMonster* actor) {
  if (!actor) return false;
  for (const QueuedAction* a = actor->m_Queue.Actions; a; a = a->next)
    if (a->WType == ActionKind::akHitReaction) return true;
  return false;
}

// Origin and destination are both the actor's present position, so the action goes nowhere. If no
// action can be created nothing is queued, and the caller is not told.
void QueueIdleHold(ZMonster* actor, float seconds, int options) {
  QueuedAction* hold = NewQueuedAction(ActionKind::akHold);
  if (!hold) return;
  hold->Time = hold->InitTime = seconds;
  hold->Destination = hold->Origin = actor->m_Position;
  hold->Options = options;
  hold->Options1 = 0;
  actor->m_Queue.QueueActions(hold);
}

// ---- builders ----

AiTask* NewSetPoseTask(ZMonster* actor, int pose, AiTask* next) {
  if (next && next->Type == utSetPose) return next;
  if (actor && (pose == actor->m_Queue.GetQueuedEndPose() || LegsFlag(actor) || !actor->CanTakePose(pose))) return next;
  return NewAiTask(utSetPose, nullptr, pose, next);
}

AiTask* NewHoldDelayTask(ZMonster* enemy) {
  return NewAiTask(utHoldDelay, nullptr, enemy ? enemy->GUMID : -1, nullptr);
}

// The fraction of a millisecond is cut off: 1.5 seconds becomes 1500, while 0.0004 becomes 0,
// which skips the two actions and goes straight to a hold of no length.
AiTask* NewWaitTask(float seconds) { return NewAiTask(utWait, nullptr, int(seconds * 1000.0f), nullptr); }

// RunTimeLimitTask counts down x alone. Since Point is saved with the task, the time left survives
// a load. With clearActions the limit also runs while actions are queued; without it, it waits for
// them.
AiTask* NewTimeLimitTask(float seconds, bool clearActions, AiTask* next) {
  const Vec3 p(seconds, seconds, seconds);
  return NewAiTask(utTimeLimit, &p, clearActions ? 1 : 0, next);
}

AiTask* NewStayDownTask(ZMonster* actor) {
  if (!actor) return nullptr;
  return NewAiTask(utStayDown, nullptr, 0, nullptr);
}

AiTask* NewApproachActorTask(ZMonster* target) {
  return target ? NewAiTask(utApproachActor, nullptr, target->GUMID, nullptr) : nullptr;
}

AiTask* NewGoToTask(const Vec3& point, int doorMode, AiTask* next) { return NewAiTask(utGoTo, &point, doorMode, next); }

AiTask* NewGoToAvoidingTask(const Vec3& point, int doorMode, AiTask* next) {
  return NewAiTask(utGoToAvoiding, &point, doorMode, next);
}

AiTask* NewWatchPointTask(const Vec3& point) { return NewAiTask(utWatchPoint, &point, 0, nullptr); }

// The corners are copied as given; matching them to an exit zone happens when a saved task is
// loaded.
AiTask* NewLeaveSectorTask(const Vec3 (&corners)[4]) {
  AiTask* t = NewAiTask(utLeaveSector, nullptr, 0, nullptr);
  auto zone = std::make_unique<ExitZonePayload>();
  for (int i = 0; i < 4; ++i) zone->corners[i] = corners[i];
  t->Block = std::move(zone);
  return t;
}

// ---- saved form ----

float FiniteOrZero(float v) { return std::isfinite(v) ? v : 0.0f; }

Vec3 FiniteOrZero(const Vec3& v) { return {FiniteOrZero(v.x), FiniteOrZero(v.y), FiniteOrZero(v.z)}; }

// Neither Next nor the callbacks are written: the order of the records gives the links, and Init
// restores the callbacks from the type.
void SaveUnitTask(TextWriter& w, const AiTask* task) {
  w.WriteKey("PP");
  w.WriteInt(task->Type);
  w.WriteVector(task->Point);
  if (task->SaveData) task->SaveData(w, task);
}

void SaveUnitTasks(TextWriter& w, const AiTask* head) {
  for (; head; head = head->Next) SaveUnitTask(w, head);
}

// Init must run as soon as the type is known, because it installs the LoadData used below and
// clears Point before it is read.
void LoadUnitTask(TextReader& r, AiTask* task) {
  r.SkipKeyword("PP");
  task->Init(r.ReadInt(), nullptr, 0, nullptr);
  r.ReadVector(&task->Point);
  task->Point = FiniteOrZero(task->Point);
  if (task->LoadData) task->LoadData(r, task);
}

AiTask* LoadUnitTasks(TextReader& r) {
  AiTask* head = nullptr;
  AiTask** tail = &head;
  int kept = 0;
  // Looks at the keyword without consuming it, since LoadUnitTask skips it itself.
  while (!r.Failed() && !r.AtEnd() && r.IsKeyword("PP", false)) {
    auto* t = new AiTask;
    LoadUnitTask(r, t);
    // A record over the limit has already been read in full, which keeps the reader in step with
    // the text; then it is released. Stopping instead would leave the remaining records for
    // whatever is read next.
    if (kept >= kMaxLoadedRecords) {
      LogMessage(5, "AI task of type %d dropped (line %llu): more than %d in one queue", t->Type,
                 static_cast<unsigned long long>(r.Line()), kMaxLoadedRecords);
      ReleaseAiTask(t);
      continue;
    }
    *tail = t;
    // Appending at the tail keeps the saved order, so the task that was at the head is again the
    // first to run.
    tail = &t->Next;
    ++kept;
  }
  return head;
}
