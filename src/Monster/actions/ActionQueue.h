// The payload records of queued actions, the helpers that build, copy and
// sum nodes, and the per-kind handler table of the dispatcher. The queue
// operations themselves are members of ZMonster (ZMonster.h).
#pragma once
#include <cstdint>

#include "Monster/actions/ActionHooks.h"
#include "core/MathTypes.h"
#include "game/WeaponAim.h"

class Item;
class ZMonster;

// Kind 3: the pose and gait to take.
struct PoseChange {
  std::int32_t Pose = 2;
  std::int32_t WalkType = 0;
};

// Kind 2: heading triples before and after.
struct TurnAngles {
  Vec3 OriginAngle;
  Vec3 DestinationAngle;
};

// Kind 6: what and how to aim.
struct AimOrder {
  std::uint8_t Absolute = 1;
  WeaponAim AimKind = WeaponAim::Rough;
  ActionWord Target;  // an actor word, or 0
  Vec3 Point;
  Vec3 Extra;
  std::uint8_t Repeat = 0;
  std::uint8_t TargetSeen = 1;
};

// Orders name their item by id (Item::m_Id), found when they run: a planned
// order outlives the copy of the pockets it was given on. Ids start at 1:
// 0 or -1 names none.

// Kind 9: the launch velocity.
struct ThrowVector {
  Vec3 Velocity;
  std::int32_t ItemId = -1;  // the grenade in hands when ordered, else whatever is there; -2 once thrown (not saved)
};

// Kind 10.
struct LaunchOrder {
  float Angle = 0;
  std::int32_t GrenadeId = -1;  // not saved
  std::uint8_t Ricochet = 0;
  std::int32_t LauncherId = -1;  // the item in hands when ordered, else whatever is there (not saved)
};

// Kind 16.
inline constexpr std::int32_t kPutDownReleased = -2;
struct PutDownOrder {
  std::int32_t ItemId = -1;  // the item to put down: -1 none yet (the pending item's), kPutDownReleased once let go
  Vec3 Point;                // launch velocity
  std::int32_t ArmedId = -1;
  QueuedAction* Owner = nullptr;
  std::int32_t PlaceholderId = -1;
  std::int32_t Stamp = 0;
};

// Kind 36.
struct PocketTransfer {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  std::uint8_t Take = 0;
  // The kind of the pocket set that holds the pocket (the doll, a vest ...):
  // recorded with the move; the pocket's type alone finds it on replay.
  std::int32_t SetKind = 0;
  std::int32_t PocketId = 0;
};

// Kind 23.
struct HandToHandRecord {
  std::int32_t Strike = -1;
  std::int32_t Row = -1;
  std::int32_t BodyPart = 5;
  ActionWord Opponent;  // an actor word
  std::uint8_t FirstStep = 0;
};

// Kind 37 with Options 2: the context action to carry out again on the item
// at the cell (CellX, CellY) of the actor's pocket of the type.
struct ContextActionOrder {
  std::int32_t Action = 0;
  std::int32_t PocketType = -1;
  std::int32_t CellX = 0, CellY = 0;
};

// A zeroed payload record of the pool, tagged as owned; null when the pool
// is exhausted.
template <class T>
T* NewPayload();
// The word of a node that owns a record of the type.
template <class T>
ActionWord OwnedWord(T* record) {
  return ActionWord::PoolRecord(record);
}

// Size of the record a kind's first (second) word owns; 0 for none.
int PayloadSize(ActionKind kind, bool second);
// A copy of the node alone (next null, NetId kept) with copies of what it
// owns; null when the pool is exhausted.
QueuedAction* CloneAction(const QueuedAction* action);
// Copies of every node of the list, in order.
QueuedAction* CloneActionList(const QueuedAction* list);

// Sum of Time over the list.
float SumActionTimes(const QueuedAction* list);
// `list` with `tail` linked after its last node (tail when list is null).
QueuedAction* AppendActionList(QueuedAction* list, QueuedAction* tail);
// Rebase: Origin moves to the point reached so far and InitTime = Time.
void RebaseAction(QueuedAction* action);
// A node of the kind with both times, points and default flags; time -1
// asks the estimate. Queued on the actor when one is given.
QueuedAction* MakeQueuedAction(ZMonster* actor, ActionKind kind, const Vec3& origin, const Vec3& destination,
                               float time);
// Default Breakable of a kind.
std::uint8_t DefaultBreakableOf(ActionKind kind);

// The adrenaline a sight of an enemy at that distance brings.
float SightAdrenalineAmount(float distance);

// Duration estimates and speeds.
void SetActionDuration(ZMonster* actor, QueuedAction* node);
float EstimateActionDuration(ZMonster* actor, const QueuedAction* node);
float GetMoveSpeed(ZMonster* actor, int speedClass, int moveClass, int pose);
float GetStanceSpeedFactor(ZMonster* actor, int speedClass, int moveClass, int pose);
float GetMoveTimeFactor(ZMonster* actor, float x);

// The dispatcher's handler of one kind: true when the head took the slice,
// false when it is held (its time is given back). Kinds without a handler
// end at once.
using ActionKindHandler = bool (*)(ZMonster& actor, QueuedAction& head, float step, bool instant);
void SetActionKindHandler(ActionKind kind, ActionKindHandler handler);
ActionKindHandler GetActionKindHandler(ActionKind kind);

// Hands type of what the actor holds (2 while it throws).
int ActorHandsType(const ZMonster& actor);
// The velocity of the step heading the actor's queue; zero when something
// else (or nothing) heads it, or the step has no duration.
Vec3 QueuedMoveVelocity(const ZMonster& actor);
// Where the actor stands and faces after every queued action.
Vec3 QueuedEndPosition(const ZMonster& actor);
Vec3 QueuedEndHeading(const ZMonster& actor);

// Runs the head of the actor's queue for a slice of `step` seconds.
bool DispatchHeadAction(ZMonster& actor, float step, bool instant);

// Logs `what` the first time it is asked for each key; true that time.
bool LogOncePerKey(const char* what, int key);

#include "core/SmallBlockPool.h"

template <class T>
T* NewPayload() {
  void* block = SmallBlockPool::Alloc(sizeof(T));
  return block ? new (block) T() : nullptr;
}
