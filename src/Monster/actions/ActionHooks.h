// The actor's action queue record and every call the actor code makes into
// actions and combat. Until that subsystem exists the calls are named empty
// hooks: none of them queues or runs an action; those handed memory (an
// action list) free it. The combat code installs its own subclass; tests
// install a recording one (every default reports its name through Called()).
#pragma once
#include <cstdint>
#include "core/HookTable.h"

#include "core/MathTypes.h"

class Item;
class NavGraph;
class ZMonster;
class WorldObject;

// One payload word of a queued action: a plain value, a reference the node
// does not own (an actor, a graph node, a trap object), or a record the node
// owns. The tag says which, so a value is never freed and a record is never
// read as a number. An actor is held by its GUMID and looked up at each use,
// so a node never points at an actor that was deleted.
class ActionWord {
 public:
  enum class Tag : std::uint8_t {
    kValue,       // an integer
    kActor,       // an actor by GUMID, not owned
    kObject,      // any other object, not owned
    kPoolRecord,  // owned, from the small-block pool
    kHeapText,    // owned text (new[])
  };

  constexpr ActionWord() = default;
  constexpr ActionWord(int value) : value_(value) {}  // NOLINT: kinds mostly carry numbers
  static ActionWord Actor(ZMonster* actor);
  static ActionWord Object(void* object);
  static ActionWord PoolRecord(void* record);
  static ActionWord HeapText(char* text);

  Tag tag() const { return tag_; }
  bool IsValue() const { return tag_ == Tag::kValue; }
  bool IsOwned() const { return tag_ == Tag::kPoolRecord || tag_ == Tag::kHeapText; }
  // The integer; 0 for a pointer word.
  int Int() const { return tag_ == Tag::kValue ? value_ : 0; }
  // The actor named (dead ones included); null when it is gone.
  ZMonster* AsActor() const;
  // The GUMID of an actor word, -1 otherwise.
  int ActorId() const { return tag_ == Tag::kActor ? value_ : -1; }
  static ActionWord ActorId(int gumid);
  void* AsObject() const { return tag_ == Tag::kObject ? ptr_ : nullptr; }
  template <class T>
  T* AsRecord() const {
    return tag_ == Tag::kPoolRecord ? static_cast<T*>(ptr_) : nullptr;
  }
  const char* AsText() const { return tag_ == Tag::kHeapText ? static_cast<const char*>(ptr_) : nullptr; }
  // Zero as a value, or a null pointer.
  // An actor word whose actor is gone counts as zero.
  bool IsZero() const {
    if (tag_ == Tag::kValue) return value_ == 0;
    if (tag_ == Tag::kActor) return AsActor() == nullptr;
    return ptr_ == nullptr;
  }

  // Frees an owned record or text and leaves the word 0.
  void Release();

 private:
  Tag tag_ = Tag::kValue;
  int value_ = 0;
  void* ptr_ = nullptr;
};

// Action kinds the actor code itself names.
enum ActionKind : int {
  akStep = 0,
  akTurn = 1,
  akStepTurn = 2,
  akPose = 3,
  akHold = 4,
  akWait = 5,
  akAim = 6,
  akShot = 8,
  akThrow = 9,
  akLaunch = 10,
  akPrepareFire = 13,
  akReload = 14,
  akPickUp = 15,
  akPutDown = 16,
  akInventory = 17,
  akUseKit = 18,
  akDoor = 19,
  akLadderClimb = 21,
  akLadderEnd = 22,
  akHandToHand = 23,
  akPush = 25,
  akQuestEvent = 26,
  akHitReaction = 27,
  akGraphCommand = 34,
  akPocketTransfer = 36,
  akDeferred = 37,
  akVictory = 39,
};
constexpr int kActionKindCount = 44;
// A Time still to be worked out from the animation.
constexpr float kTimeFromAnimation = 11111.0f;

// One node of an actor's action queue (from the small-block pool).
struct QueuedAction {
  ActionWord Options;
  ActionWord Options1;
  int WType = 0;
  float Time = 0;
  float InitTime = 0;
  Vec3 Destination;
  Vec3 Origin;
  std::uint8_t Breakable = 1;
  std::uint8_t Deletable = 1;
  QueuedAction* next = nullptr;
  int NetId = -1;
};

// A new node of the kind from the pool: Breakable from the kind's default,
// Deletable 1, NetId -1. Null when the pool is exhausted.
QueuedAction* NewQueuedAction(int kind);
// Releases the node's owned payloads (kind 23's record after its release
// hook), then the node itself when freeNode is set.
void DestroyQueuedAction(QueuedAction* action, bool freeNode);
// Releases every node of the list and sets the list to null.
void FreeActionList(QueuedAction** list);
// Nodes in the list.
int CountActions(const QueuedAction* list);

class ActionHooks : public HookTable {
 public:
  ActionHooks() : HookTable("ActionHooks") {}

  // ---- the record ----
  // Default Breakable of a kind's new nodes.
  SQ_HOOK_R(Actions, std::uint8_t, DefaultBreakable, (int /*kind*/), 1)
  // The clean-up of a hand-to-hand record before it is freed.
  SQ_HOOK(Actions, ReleaseHandToHand, (void* /*record*/))

  // ---- the queue ----
  // Frees the whole queue (all) or down to its running part. Without the
  // action code nothing runs, so both free it.
  virtual void ClearActions(ZMonster* actor, bool all);
  // Appends a list; without the action code the list is freed.
  virtual void QueueActions(ZMonster* actor, QueuedAction* list);
  // A wait (kind 27) at the head of the queue.
  SQ_HOOK(Actions, Delay, (ZMonster*, float /*seconds*/, int /*mode*/))
  SQ_HOOK(Actions, QueueVictoryPose, (ZMonster*, float /*seconds*/))
  SQ_HOOK(Actions, GoToAndUse, (ZMonster*, WorldObject* /*object*/, const Vec3& /*point*/, int /*mode*/))
  // A move (kinds 0, 2) or a door sequence is queued.
  SQ_HOOK_R(Actions, bool, HasMoveQueued, (const ZMonster*), false)
  // The queue holds an aim (6) or a shot (8) at the target.
  SQ_HOOK_R(Actions, bool, QueueTargetsActor, (const ZMonster*, const ZMonster* /*target*/), false)
  // Frees the actor's pending list.
  SQ_HOOK(Actions, FreePendingList, (ZMonster*))
  // The per-frame tick: queue, stamina recovery, attitude timer, rehearsal.
  SQ_HOOK(Actions, ActorTick, (ZMonster*, float /*dt*/))
  // The actor's per-frame update of the side lists: its behaviour-graph
  // executor, its action queue and its breathing.
  SQ_HOOK(Actions, ActorUpdate, (ZMonster*, float /*dt*/, float /*scaledDt*/))

  // ---- reactions to a sighted enemy ----
  SQ_HOOK(Audio, PlayUi, (const char* /*sound*/))
  // An automatic camera event's flags (8: pause) and its posting.
  SQ_HOOK_R(Controller, int, AutoCameraFlags, (int /*event*/), 0)
  SQ_HOOK(Controller, AutoCameraPost, (int /*event*/, ZMonster* /*watcher*/, ZMonster* /*seen*/, float /*duration*/))
  SQ_HOOK_R(Controller, bool, AutoCameraHasEvent, (int /*event*/, const ZMonster* /*watcher*/), false)
  // The sighting message {watcher, seen, flags} to the watcher's player.
  SQ_HOOK(Network, SendSighting, (int /*side*/, const std::uint8_t* /*payload*/, int /*size*/))

  // ---- aiming, health and hits ----
  SQ_HOOK(Actions, CancelAiming, (ZMonster*, bool /*notify*/))
  SQ_HOOK_R(Actions, bool, IsAiming, (const ZMonster*), false)
  SQ_HOOK_R(Actions, bool, CanUseAimKind, (const ZMonster*, int /*aimKind*/, int /*fireMode*/), true)
  SQ_HOOK(Actions, ChangeHealth, (ZMonster*, int /*kind*/, float /*amount*/))
  // Damage dealt by a blast (0 without the combat code).
  SQ_HOOK_R(Actions, float, TakeBlastHit,
            (ZMonster*, ZMonster* /*master*/, int /*damageKind*/, float /*factor*/, Item* /*item*/, int,
             const Vec3& /*hitPoint*/, const Vec3& /*actorPoint*/),
            0.0f)
  SQ_HOOK(Actions, TakeImpact,
          (ZMonster*, ZMonster* /*attacker*/, const Vec3& /*point*/, float /*angle*/, float /*speed*/))

  // ---- animation ----
  SQ_HOOK(Actions, AttachHandModel, (ZMonster*, const char* /*model*/))
  // Re-attaches the model in hands for the aim (or the rest) position.
  SQ_HOOK(Actions, AttachWeaponModel, (ZMonster*, bool /*aiming*/))
  // How fast the actor's animations play (the movement factor's share).
  SQ_HOOK_R(Actions, float, AnimationSpeedFactor, (const ZMonster*), 1.0f)
  // Hands type of the item in hands (0: free hands).
  SQ_HOOK_R(Actions, int, HandsType, (const ZMonster*), 0)
  // Equipment conditions of the body model's parts and the vest variant.
  virtual bool TestAnimCondition(const ZMonster*, int kind, int /*value*/) {
    Called("TestAnimCondition");
    return kind == 0;
  }
  SQ_HOOK_R(Actions, int, VestVariant, (const ZMonster*), -1)
  SQ_HOOK(Actions, PlayAnimState, (ZMonster*, int /*state*/))
  // The state has motions for the actor's model.
  SQ_HOOK_R(Actions, bool, HasStateMotions, (const ZMonster*, int /*state*/), false)
  SQ_HOOK(Actions, AnimateModel, (ZMonster*, float /*dtAnim*/, float /*dtBlend*/, bool /*force*/))
  // Sets pose and walk type (and plays the pose's idle state with the animation code).
  virtual void ForcePose(ZMonster* actor, int pose, int walkType);

  // ---- senses and paths ----
  // Stores the action's duration in Time and InitTime; until the animation
  // code knows it, the time is still to be computed.
  virtual void SetActionDuration(ZMonster*, QueuedAction* action) {
    Called("SetActionDuration");
    if (action) action->Time = action->InitTime = kTimeFromAnimation;
  }
  // The state after every queued action; without the action code, the actor's own.
  virtual Vec3 GetQueuedEndPosition(const ZMonster* actor);
  virtual Vec3 GetQueuedEndHeading(const ZMonster* actor);
  virtual int GetQueuedEndPose(const ZMonster* actor);
  virtual int GetQueuedEndLadder(const ZMonster* actor);
  // Where a path that collapsed to nothing leaves the queue's end.
  SQ_HOOK(Actions, SetQueuedEndPosition, (ZMonster*, const Vec3&))
  // Route cost of a polyline of four points for a box; 1,000,000 when impossible.
  SQ_HOOK_R(Actions, float, RouteCost, (const ZMonster*, const Vec3* /*points*/, const BoundBox& /*box*/), 1000000.0f)
  // The navigation graph of the actor's AI group's current plan, or null.
  SQ_HOOK_R(TacticalAi, NavGraph*, GetGroupPlanArea, (const ZMonster*), nullptr)
  SQ_HOOK_R(Actions, bool, CanDeployBipod, (ZMonster*), false)
  // How steady the actor holds its weapon: 1.0 in the normal state, less
  // makes aiming slower.
  SQ_HOOK_R(Actions, float, Steadiness, (const ZMonster*), 1.0f)
  // The velocity of the actor's current queued move (zero when it stands).
  SQ_HOOK_R(Actions, Vec3, QueuedMoveVelocity, (const ZMonster*), Vec3())
  // The aim kind a kind-6 action's payload names; -1: the actor's current one.
  SQ_HOOK_R(Actions, int, AimKindOfPayload, (const QueuedAction*), -1)
  // The actor's light item (switched on when asked), or null.
  SQ_HOOK_R(Actions, Item*, GetLightSource, (ZMonster*, bool /*any*/, bool /*onlyIfOn*/), nullptr)
  // The trip-wire test of one armed trap, every frame.
  SQ_HOOK(Actions, TripWireTest, (WorldObject* /*trap*/, float /*dt*/))
  // The body centre lies inside the camera's view with nothing on the ray.
  SQ_HOOK_R(Actions, bool, IsSeenByCamera, (ZMonster*, bool), false)
  // The point is visible from that camera pose.
  SQ_HOOK_R(Actions, bool, TestLineOfFire,
            (const Vec3& /*point*/, const Vec3& /*cameraPos*/, const Vec3& /*cameraAngles*/, bool, ZMonster*, bool),
            false)
  // Applies a solved camera view.
  SQ_HOOK(Actions, PickPointFromCamera, (const Vec3& /*cameraPos*/, const Vec3& /*cameraAngles*/, Vec3* /*out*/))
  SQ_HOOK(Actions, BeginFireLine, (ZMonster*, const Vec3& /*cameraPos*/, const Vec3& /*cameraAngles*/, Vec3* /*out*/))

  // The explosive of an item let go (if it has one) is armed, the actor its owner.
  SQ_HOOK(Actions, ArmExplosive, (Item*, ZMonster* /*owner*/))

  // ---- traps and the easy start ----
  SQ_HOOK(Actions, TripWireAddWatched, (WorldObject* /*wire*/, ZMonster*, int /*side*/))
  SQ_HOOK(Actions, TripWireNotice, (WorldObject* /*wire*/, ZMonster*))
  SQ_HOOK(Actions, TripWireRemoveWatched, (WorldObject* /*wire*/, ZMonster*))
  // The easy-start counter drops by one while above 0 (a kill of an enemy of the local side).
  SQ_HOOK(Actions, DecrementEasyStart, ())

  // ---- a round's stir ----
  // A warning to the side's tactical AI (kind 2: a long burst sweeping from
  // the point to the destination from where the shooter stands).
  SQ_HOOK(TacticalAi, AddGlobalWarning,
          (int /*kind*/, int /*side*/, const Vec3& /*at*/, const Vec3& /*point*/, const Vec3& /*destination*/,
           float /*seconds*/))
  // The actor's last phrase shown above it for a while.
  SQ_HOOK(Controller, ShowLastPhrase, (ZMonster*, const char* /*text*/, float /*seconds*/))
};

// The hooks in use (never null: the defaults unless replaced).
ActionHooks& GetActionHooks();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetActionHooks(ActionHooks* hooks);

// The pause flag of AutoCameraFlags.
inline constexpr int kAutoCameraPauseFlag = 8;
