// Unit tasks: small typed, resumable behaviours of one computer-side actor
// (go somewhere, watch a point, attack, take cover, stay down). A unit or an
// emergency plan owns a queue of them; the runner turns the head task into
// queued actions and moves on when a task answers false.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"

class TextReader;
class TextWriter;
class ZMonster;
struct AiUnit;
struct AiTask;
struct NavMark;

enum AiTaskType : int {
  utApproachActor = 0,
  utGoTo = 1,
  utRunTo = 2,
  utApproachPoint = 3,
  utFollowActor = 4,
  utSetPose = 5,
  utAimAt = 6,
  utWatchPoint = 7,
  utThrowGrenade = 8,
  utAttack = 9,
  utUnused10 = 10,
  utBurstAtGroup = 11,
  utFireAtZone = 12,
  utStepFacing = 13,
  utStepBack = 14,
  utHoldDelay = 15,
  utStepTo = 16,
  utSideStep = 17,
  utHoldUnderFire = 18,
  utGoToAvoiding = 19,
  utWait = 20,
  utPickUpItem = 21,
  utLeaveSector = 22,
  utCalmIdle = 23,
  utTakeCover = 24,
  utLaunchGrenade = 25,
  utReserved26 = 26,
  utTimeLimit = 27,
  utStayDown = 28,
};
inline constexpr int kAiTaskTypeCount = 29;
// utWait's last stage.
inline constexpr int kWaitDone = 2147483647;

// An owned payload of a task (the record types 7, 8, 11, 12, 17, 22, 23 keep).
struct AiTaskPayload {
  virtual ~AiTaskPayload() = default;
};

// Type 7: how to look at the point and for how long.
struct WatchPayload : AiTaskPayload {
  int aimKind = 0;
  float time = 0;
};
// Types 8 and 11: the targets (unit records) and, for 11, whether it is done.
struct TargetListPayload : AiTaskPayload {
  ~TargetListPayload() override;
  AiUnit* targets = nullptr;
  bool done = false;
};
// Type 12: the line to fire along.
struct ZoneFirePayload : AiTaskPayload {
  Vec3 from, to;
  bool done = false;
  bool aimingOnly = false;
};
// Type 17: the side step's gait and the actor to face (GUMID, -1 none).
struct SideStepPayload : AiTaskPayload {
  int walkType = 0;
  int pose = 0;
  int faceId = -1;
};
// Type 21: where the item lay (the item itself is found again by place).
struct ItemPlacePayload : AiTaskPayload {
  Vec3 position;
  // The ground object's id while known (not saved: a loaded task finds its
  // item by place).
  int objectId = -1;
};
// Type 22: the exit zone's corners.
struct ExitZonePayload : AiTaskPayload {
  Vec3 corners[4];
};
// Type 23: the calm behaviour's saved part.
struct CalmIdlePayload : AiTaskPayload {
  float alarm = 0;
  int suspectId = -1;
  bool warned = false;
  // Working state of the calm idle task (not saved): the mark walked to,
  // the idle seconds left (-1: walk at once), a walk asked from outside,
  // the last three chat partners (GUMIDs, newest first).
  NavMark* mark = nullptr;
  float timer = 0;
  bool wanderNow = false;
  std::vector<int> partners;
};

using AiTaskRunFn = bool (*)(ZMonster* actor, AiTask* task, int flag);
using AiTaskEnemyFn = void (*)(ZMonster* actor, AiTask* task, ZMonster* enemy);
using AiTaskFreeFn = void (*)(AiTask* task);
using AiTaskSaveFn = void (*)(TextWriter& w, const AiTask* task);
using AiTaskLoadFn = void (*)(TextReader& r, AiTask* task);

// One task. Actor payloads are kept as GUMIDs (`Data`) and looked up when
// used, so an actor that is deleted leaves nothing dangling.
struct AiTask {
  int Type = 0;
  Vec3 Point;
  // The integer payload: a door mode, a pose, milliseconds, a GUMID.
  int Data = 0;
  // The owned payload of the types that keep a record.
  std::unique_ptr<AiTaskPayload> Block;
  AiTask* Next = nullptr;
  AiTaskRunFn Run = nullptr;
  AiTaskFreeFn FreeData = nullptr;
  AiTaskEnemyFn OnEnemyDown = nullptr;
  AiTaskEnemyFn OnEnemySeen = nullptr;
  AiTaskSaveFn SaveData = nullptr;
  AiTaskLoadFn LoadData = nullptr;

  // Fills the record and installs the type's callbacks.
  void Init(int type, const Vec3* point, int data, AiTask* next);
  // The type's callbacks (the loader's rule: 26 as 19, 10 and unknown types none).
  void SetupType();
  // The actor named by an actor payload (types 0, 4, 9, 13, 15), or null.
  ZMonster* DataActor() const;
  template <class T>
  T* BlockAs() const {
    return dynamic_cast<T*>(Block.get());
  }
};

// What a task type does when it runs: installed by the folders that build
// the types' behaviours; a type without one finishes at its first run.
struct AiTaskBehaviour {
  AiTaskRunFn run = nullptr;
  AiTaskEnemyFn onEnemyDown = nullptr;
  AiTaskEnemyFn onEnemySeen = nullptr;
};
const AiTaskBehaviour& AiTaskBehaviourOf(int type);
// Whether some behaviour was installed for the type (the types of this
// folder always are).
bool HasAiTaskBehaviour(int type);

// A new task record (owned by whoever links it into a queue).
AiTask* NewAiTask(int type, const Vec3* point, int data, AiTask* next);
// Releases one record (its payload first).
void ReleaseAiTask(AiTask* task);

// The runner. dt is the frame's game time step.
// The step of the run in progress, for the run callbacks that count time.
float TaskRunnerStep();
bool RunUnitTasks(ZMonster* actor, AiTask** queue, int flag, float dt);
void FreeUnitTasks(AiTask** queue);
bool HasUnitTask(const AiTask* head, int type);
int CountUnitTasks(const AiTask* head);
ZMonster* GetTaskEnemy(const AiTask* task);
// Attacker counts of the enemy records (in their m_Mark).
void CountTaskAttackers(AiUnit* units, AiUnit* enemies);
// One unit's share of the count: its queue's aims added to the records.
void AddTaskAttackers(const AiTask* tasks, AiUnit* enemies);
bool HasHitReaction(const ZMonster* actor);

// What the tasks ask of the plans above them: the unit re-think (weapon
// choice) and the per-enemy values the group's reaction plan keeps. The
// tactical AI installs them when it connects; without them the re-think
// only restarts the unit's timer and the values read 0.
struct AiTaskUpcalls {
  void (*rethink)(ZMonster* actor, AiTask** queue) = nullptr;
  float (*getEnemyValue)(ZMonster* unit, ZMonster* enemy) = nullptr;
  void (*setEnemyValue)(ZMonster* unit, ZMonster* enemy, float value) = nullptr;
  // Cover from the danger point: the place to stand on the cover mark.
  bool (*findCover)(ZMonster* actor, const Vec3& danger, Vec3* goal) = nullptr;
  // Takes the actor out of the sector at the end of the frame.
  void (*removeFromLevel)(ZMonster* actor) = nullptr;
  // The mark near the actor that it can walk to straight (the wide search).
  NavMark* (*findActorMark)(ZMonster* actor) = nullptr;
  // The current sector's exit zone whose four corners each lie within 0.1
  // (squared) of the given ones: its corners go into `corners`; false when
  // none matches.
  bool (*matchExitZone)(Vec3 (&corners)[4]) = nullptr;
};
void SetAiTaskUpcalls(const AiTaskUpcalls& upcalls);
const AiTaskUpcalls& AiTaskUpcallsInUse();
void RethinkUnit(ZMonster* actor, AiTask** queue);
float TaskEnemyValue(ZMonster* unit, ZMonster* enemy);
void SetTaskEnemyValue(ZMonster* unit, ZMonster* enemy, float value);
bool FindTaskCover(ZMonster* actor, const Vec3& danger, Vec3* goal);
void RemoveActorFromLevelLater(ZMonster* actor);
NavMark* FindTaskActorMark(ZMonster* actor);
bool MatchTaskExitZone(Vec3 (&corners)[4]);

// Queues the idle hold: kind 4 of `seconds` at the actor's place.
void QueueIdleHold(ZMonster* actor, float seconds, int options);

// Builders of this folder's types.
AiTask* NewSetPoseTask(ZMonster* actor, int pose, AiTask* next);
AiTask* NewHoldDelayTask(ZMonster* enemy);
AiTask* NewWaitTask(float seconds);
AiTask* NewTimeLimitTask(float seconds, bool clearActions, AiTask* next);
AiTask* NewStayDownTask(ZMonster* actor);
// Records of the movement and watch types (their runs come with their
// behaviours): null without a target.
AiTask* NewApproachActorTask(ZMonster* target);
AiTask* NewGoToTask(const Vec3& point, int doorMode, AiTask* next);
AiTask* NewGoToAvoidingTask(const Vec3& point, int doorMode, AiTask* next);
AiTask* NewWatchPointTask(const Vec3& point);
AiTask* NewLeaveSectorTask(const Vec3 (&corners)[4]);

// Saved form: "PP" records.
void SaveUnitTask(TextWriter& w, const AiTask* task);
void SaveUnitTasks(TextWriter& w, const AiTask* head);
// Reads one record into `task` (the key is consumed here).
void LoadUnitTask(TextReader& r, AiTask* task);
// Reads records while the next token is "PP" (at most kMaxLoadedRecords).
AiTask* LoadUnitTasks(TextReader& r);
// A number read from a save: NaN and infinities become 0.
float FiniteOrZero(float v);
Vec3 FiniteOrZero(const Vec3& v);
// The longest list a reader keeps (units, tasks, warnings); the rest is skipped.
inline constexpr int kMaxLoadedRecords = 4096;
