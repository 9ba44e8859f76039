// What picking up, treating, laying mines, the weapon light and the camera
// framing ask of the controller and of the explosives. The controller's
// calls are filled by the game; a placed mine going off and its string
// models belong to the explosives, which answer nothing until they are
// connected.
#pragma once
#include "core/HookTable.h"
#include "core/MathTypes.h"

class Item;
class ZMonster;
class WorldObject;
struct QueuedAction;
struct ContextActionOrder;

class ItemUseHooks : public HookTable {
 public:
  ItemUseHooks() : HookTable("ItemUseHooks") {}

  // ---- the controller ----
  // Back to the input mode before the last push; false when none was saved.
  SQ_HOOK_R(Controller, bool, PopControllerMode, (), false)
  // The item goes onto the cursor (the player's hand) for the actor.
  SQ_HOOK(Controller, TakeItemOnCursor, (ZMonster*, Item*))
  // The ground item the actor reached goes onto the cursor.
  SQ_HOOK(Controller, PickUpGroundItem, (ZMonster*, WorldObject*))
  // An item dragged on the cursor is dropped first.
  SQ_HOOK(Controller, DropDraggedItem, ())
  // The camera flies to the view, keeping the point in sight.
  SQ_HOOK(Controller, StartCameraFlight, (const Vec3& /*position*/, const Vec3& /*angles*/, const Vec3& /*lookAt*/))

  // The controller's context action runs for the actor.
  SQ_HOOK(Controller, ContextAction, (ZMonster*, const ContextActionOrder*))

  // ---- the quests ----
  // The dialogue between the player's actor and its partner (modal: the
  // conversation is over when this returns); false when none started.
  SQ_HOOK_R(Quests, bool, StartTalk, (ZMonster* /*speaker*/, ZMonster* /*listener*/), false)
  // The actor's scripted task is finished (a talk reached it).
  SQ_HOOK(TacticalAi, FinishScriptTask, (ZMonster*))

  // ---- the behaviour graphs ----
  // The state of the actor's graph executor (2 paused; 0 without one).
  SQ_HOOK_R(TacticalAi, int, ActionGraphState, (ZMonster*), 0)
  SQ_HOOK(TacticalAi, ResumeActionGraph, (ZMonster*))
  // The player ordered the actor: its graph stops (the order stays queued).
  SQ_HOOK(TacticalAi, StopActionGraph, (ZMonster*))
  // The graph command of an ended kind-34 node; false refuses (held).
  SQ_HOOK_R(TacticalAi, bool, RunGraphCommand, (ZMonster*, QueuedAction*), true)
  // A danger the computer's actors steer clear of: kind 1 a grenade, 3 a
  // flash, for `seconds`, from `origin` to `end`, known to `side`.
  SQ_HOOK(TacticalAi, AddPointWarning,
          (int /*side*/, int /*kind*/, float /*seconds*/, const Vec3& /*origin*/, const Vec3& /*end*/))
  // The weapon in hands is reloaded with the best clip of the pockets.
  SQ_HOOK(TacticalAi, AutoReloadBestClip, (ZMonster*))

  // ---- the strategic map ----
  // A strategic squad lists the character entry (it leaves with the squad).
  SQ_HOOK_R(Strategic, bool, SquadListsEntry, (void* /*entry*/), false)
  SQ_HOOK(Strategic, MarkEntryLeaving, (void* /*entry*/))
  // The entry leaves the sector by itself.
  SQ_HOOK(Strategic, EntryLeavesSector, (void* /*entry*/))

  // ---- placed explosives ----
  // The mine the owner lays at the point: a fresh placing, counting down its
  // whole fuse (silent: no set line, no arm ring); null when it finds no place.
  SQ_HOOK_R(Effects, WorldObject*, PlaceExplosive, (Item*, ZMonster* /*owner*/, const Vec3& /*point*/, bool /*silent*/),
            nullptr)
  // The placed mine goes off.
  SQ_HOOK(Effects, DetonatePlaced, (WorldObject * /*mine*/))
  // A string mine's peg, grenade peg and tied item: made hidden, shown when
  // the string is complete, released when it is taken down.
  SQ_HOOK(Effects, CreateStringModels, (WorldObject * /*mine*/))
  SQ_HOOK(Effects, ShowStringModels, (WorldObject * /*mine*/))
  SQ_HOOK(Effects, ReleaseStringModels, (WorldObject * /*mine*/))
  // One frame's laser beam (red when visible to the naked eye).
  SQ_HOOK(Effects, DrawLaserSight, (const Vec3& /*from*/, const Vec3& /*to*/, bool /*red*/))
};

// The hooks in use (never null: the defaults unless replaced).
ItemUseHooks& GetItemUseHooks();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetItemUseHooks(ItemUseHooks* hooks);
