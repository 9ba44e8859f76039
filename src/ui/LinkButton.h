// The portrait button of the tactical HUD bound to one actor. For an actor of
// the local side: its face, the time of its queued actions, its name and
// health bar, a marker when an enemy has a line of fire to it, and the
// automatic-camera event icons. For a hostile actor: its distance from the
// main selected actor on a frame that tells whether it is in sight.
#pragma once
#include <cstdint>

#include "ui/Control.h"

class WorldObject;
struct Vec3;

// What the portrait reads of actors and of the HUD. The actor and HUD
// subsystems install theirs; the defaults know no actor.
class PortraitHooks {
 public:
  virtual ~PortraitHooks() = default;
  // The actor's entry of the squad roster (kept as the button's owner record).
  virtual void* RosterRecord(WorldObject*) { return nullptr; }
  virtual int SideIndex(WorldObject*) { return 64; }
  virtual bool IsSelected(WorldObject*) { return false; }
  virtual Texture* Face(WorldObject*, bool /*selected*/) { return nullptr; }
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
  virtual Queue QueueOf(WorldObject*) { return Queue{}; }
  virtual bool IsDead(WorldObject*) { return false; }
  virtual bool IsIncapacitated(WorldObject*) { return false; }
  virtual float PH(WorldObject*) { return 1.0f; }
  virtual int PendingActions(WorldObject*) { return 0; }
  virtual bool IsMarkedIdle(WorldObject*) { return false; }
  virtual const char* Name(WorldObject*) { return ""; }
  virtual int Id(WorldObject*) { return -1; }
  virtual void DrawHealthBar(WorldObject*, float /*x*/, float /*y*/, float /*fx*/, float /*fy*/) {}
  virtual bool Position(WorldObject*, Vec3* /*out*/) { return false; }
  virtual bool HasLineOfFire(WorldObject* /*from*/, WorldObject* /*to*/) { return false; }
  virtual bool CanSee(WorldObject* /*from*/, WorldObject* /*to*/) { return false; }
  // The side knows of the actor.
  virtual bool KnowsOf(int /*side*/, WorldObject*) { return true; }
  // The actor recorded as seeing `enemy` for the side.
  virtual WorldObject* SeenBy(int /*side*/, WorldObject* /*enemy*/) { return nullptr; }
  // HUD: the event icons beside a portrait, the controller's target and the highlight.
  virtual void DrawEventIcons(WorldObject*, int /*x*/, int /*y*/) {}
  virtual bool EventIconAt(WorldObject*, int /*x*/, int /*y*/) { return false; }
  virtual WorldObject* CurrentTarget() { return nullptr; }
  virtual int TargetHighlight() { return 0; }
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
