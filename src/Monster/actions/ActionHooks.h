// The actor's action queue record (its payload words, kinds and nodes) and
// the hooks the actions and the actor code call above their library.
#pragma once
#include <cstdint>
#include "Monster/actions/ActionKind.h"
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

// A Time still to be worked out from the animation.
constexpr float kTimeFromAnimation = 11111.0f;

// One node of an actor's action queue (from the small-block pool).
struct QueuedAction {
  ActionWord Options;
  ActionWord Options1;
  ActionKind WType = ActionKind::akStep;
  float Time = 0;
  float InitTime = 0;
  Vec3 Destination;
  Vec3 Origin;
  std::uint8_t Breakable = 1;
  std::uint8_t Deletable = 1;
  QueuedAction* next = nullptr;
  int NetId = -1;
  // Each node made gets its own: a node freed and another made in its block
  // never look the same (the recorder tells heads apart by it).
  std::uint32_t Serial = 0;
};

// A new node of the kind from the pool: Breakable from the kind's default,
// Deletable 1, NetId -1, the next serial. Null when the pool is exhausted.
QueuedAction* NewQueuedAction(ActionKind kind);
// Releases the node's owned payloads, then the node itself when freeNode is set.
void DestroyQueuedAction(QueuedAction* action, bool freeNode);
// Releases every node of the list and sets the list to null.
void FreeActionList(QueuedAction** list);
// Nodes in the list.
int CountActions(const QueuedAction* list);

// What the actions and the actor code ask of the layers above them and of
// the subsystems not built yet: the explosives (effects), the HUD, the
// automatic camera and the interface sounds, the worn equipment (pockets)
// and the tactical AI. Everything of the actions' own library the actor code
// calls directly. The composition root installs the game's table; tests
// install recording ones (every default reports its name through Called()).
class ActionHooks : public HookTable {
 public:
  ActionHooks() : HookTable("ActionHooks") {}

  // ---- reactions to a sighted enemy ----
  SQ_HOOK(Audio, PlayUi, (const char* /*sound*/))
  // A sound drawn by weight from one of the event lists (8 a door opening,
  // 9 one shutting, 11 a blow); "" for an empty list.
  SQ_HOOK_R(Audio, const char*, PickEventSound, (int /*list*/), "")
  // An automatic camera event's flags (8: pause) and its queuing: the
  // camera's own form (delay and wait, the actor, the other actor, how long
  // it lasts, the place it is about or null).
  SQ_HOOK_R(Controller, int, AutoCameraFlags, (int /*event*/), 0)
  SQ_HOOK(Controller, AutoCameraQueueEvent,
          (float /*delay*/, float /*wait*/, int /*event*/, ZMonster* /*actor*/, ZMonster* /*other*/, float /*duration*/,
           const Vec3* /*pos*/))
  SQ_HOOK_R(Controller, bool, AutoCameraHasEvent, (int /*event*/, const ZMonster* /*watcher*/), false)
  // The controller's input is locked (no item work may start).
  SQ_HOOK_R(Controller, bool, ControllerInputLocked, (), false)

  // ---- the worn equipment ----
  // An equipment condition (kinds 1 .. 6) of a body model's part: whether
  // the worn item of that kind is the table's entry of the value.
  SQ_HOOK_R(Inventory, bool, TestAnimCondition, (const ZMonster*, int /*kind*/, int /*value*/), false)
  // The body skin for the worn armour and vest.
  SQ_HOOK_R(Inventory, int, VestVariant, (const ZMonster*), -1)

  // ---- the quests ----
  // The scripts' hit rule (their int 1144): in the tutorial, non-zero
  // keeps every hit from landing.
  SQ_HOOK_R(Quests, int, ScriptHitRule, (), 0)

  // ---- the tactical AI ----
  // The navigation graph of the actor's AI group's current plan, or null.
  SQ_HOOK_R(TacticalAi, NavGraph*, GetGroupPlanArea, (const ZMonster*), nullptr)
  // A warning to the side's tactical AI (kind 2: a long burst sweeping from
  // the point to the destination from where the shooter stands).
  SQ_HOOK(TacticalAi, AddGlobalWarning,
          (int /*kind*/, int /*side*/, const Vec3& /*at*/, const Vec3& /*point*/, const Vec3& /*destination*/,
           float /*seconds*/))

  // An event for the actor's behaviour graph (8: the weapon is empty);
  // the graph's answer, 0 when it has nothing to do about it.
  SQ_HOOK_R(TacticalAi, int, BehaviourEvent, (ZMonster*, int /*kind*/), 0)
  // The role of the actor in its AI group's plan (-1 off a bot side, 0
  // without a group).
  SQ_HOOK_R(TacticalAi, int, GroupUnitValue, (const ZMonster*), -1)

  // ---- the explosives ----
  // The explosive of an item let go (if it has one) is armed, the actor its owner.
  SQ_HOOK(Effects, ArmExplosive, (Item*, ZMonster* /*owner*/))
  // The trip-wire test of one armed trap, every frame.
  SQ_HOOK(Effects, TripWireTest, (WorldObject* /*trap*/, float /*dt*/))
  SQ_HOOK(Effects, TripWireAddWatched, (WorldObject* /*wire*/, ZMonster*, int /*side*/))
  SQ_HOOK(Effects, TripWireNotice, (WorldObject* /*wire*/, ZMonster*))
  SQ_HOOK(Effects, TripWireRemoveWatched, (WorldObject* /*wire*/, ZMonster*))

  // ---- the HUD ----
  // The actor's last phrase shown above it for a while.
  SQ_HOOK(Controller, ShowLastPhrase, (ZMonster*, const char* /*text*/, float /*seconds*/))
};

// The hooks in use (never null: the defaults unless replaced).
ActionHooks& GetActionHooks();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetActionHooks(ActionHooks* hooks);

// The pause flag of AutoCameraFlags.
inline constexpr int kAutoCameraPauseFlag = 8;
