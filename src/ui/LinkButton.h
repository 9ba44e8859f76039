// The portrait button of the tactical HUD bound to one actor. For an actor of
// the local side: its face, the time of its queued actions, its name and
// health bar, a marker when an enemy has a line of fire to it, and the
// automatic-camera event icons. For a hostile actor: its distance from the
// main selected actor on a frame that tells whether it is in sight.
#pragma once
#include <cstdint>

#include "core/HookTable.h"
#include "ui/Control.h"

class WorldObject;
struct Vec3;

// What the portrait reads of actors, of their action queues and of the HUD.
// The composition root connects the actors; until the actions and the HUD
// are built their hooks answer as a game without them, logged by name.
class PortraitHooks : public HookTable {
 public:
  PortraitHooks() : HookTable("PortraitHooks") {}
  // The actor's entry of the squad roster (kept as the button's owner record).
  SQ_HOOK_R(Strategic, void*, RosterRecord, (WorldObject*), nullptr)
  SQ_HOOK_R(Actors, int, SideIndex, (WorldObject*), 64)
  SQ_HOOK_R(Actors, bool, IsSelected, (WorldObject*), false)
  SQ_HOOK_R(Actors, Texture*, Face, (WorldObject*, bool /*selected*/), nullptr)
  // Sum of the time left of the queued actions (a time still to be worked out
  // counts nothing), whether every queued action holds (or none is queued),
  // whether any is queued, and the first one's kind and option.
  struct Queue {
    float time = 0;
    bool allHold = true;
    bool any = false;
    int firstKind = -1;
    int firstOption = 0;
  };
  SQ_HOOK_R(Actions, Queue, QueueOf, (WorldObject*), Queue{})
  SQ_HOOK_R(Actors, bool, IsDead, (WorldObject*), false)
  SQ_HOOK_R(Actors, bool, IsIncapacitated, (WorldObject*), false)
  SQ_HOOK_R(Actors, float, PH, (WorldObject*), 1.0f)
  SQ_HOOK_R(Actions, int, PendingActions, (WorldObject*), 0)
  SQ_HOOK_R(Actions, bool, IsMarkedIdle, (WorldObject*), false)
  SQ_HOOK_R(Actors, const char*, Name, (WorldObject*), "")
  SQ_HOOK_R(Actors, int, Id, (WorldObject*), -1)
  SQ_HOOK(Actors, DrawHealthBar, (WorldObject*, float /*x*/, float /*y*/, float /*fx*/, float /*fy*/))
  SQ_HOOK_R(Actors, bool, Position, (WorldObject*, Vec3* /*out*/), false)
  SQ_HOOK_R(Actors, bool, HasLineOfFire, (WorldObject* /*from*/, WorldObject* /*to*/), false)
  SQ_HOOK_R(Actors, bool, CanSee, (WorldObject* /*from*/, WorldObject* /*to*/), false)
  // The side knows of the actor.
  SQ_HOOK_R(Actors, bool, KnowsOf, (int /*side*/, WorldObject*), true)
  // The actor recorded as seeing `enemy` for the side.
  SQ_HOOK_R(Actors, WorldObject*, SeenBy, (int /*side*/, WorldObject* /*enemy*/), nullptr)
  // HUD: the event icons beside a portrait, the controller's target and the highlight.
  SQ_HOOK(Controller, DrawEventIcons, (WorldObject*, int /*x*/, int /*y*/))
  SQ_HOOK_R(Controller, bool, EventIconAt, (WorldObject*, int /*x*/, int /*y*/), false)
  SQ_HOOK_R(Controller, WorldObject*, CurrentTarget, (), nullptr)
  SQ_HOOK_R(Controller, int, TargetHighlight, (), 0)
};

PortraitHooks& GetPortraitHooks();
void SetPortraitHooks(PortraitHooks* hooks);

class LinkButton : public Control {
 public:
  LinkButton(int x, int y, WorldObject* actor);

  Control* HitTest(int x, int y, bool useMask, bool boxOnly) override;
  void Draw(float dt) override;

  WorldObject* m_Actor = nullptr;
  std::uint8_t m_Digit = 0;
};

// Some enemy the local side knows of, able to act, has a line of fire to the actor.
bool EnemyUnderFire(WorldObject* actor);
