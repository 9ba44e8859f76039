// What world objects ask of the layers above them and of the subsystems not
// built yet: the clock's time scale, the actors (their GUMID, whether a fall
// animation still runs, order planning, what the local side sees, a thrown
// knife's test), impact sounds, the network's state message, the armed
// explosive's contact callback and the save code's pending references.
// Models, the level and the side table they call directly. The composition
// root installs the game's table; tests install recording ones.
#pragma once
#include "core/HookTable.h"
#include "core/MathTypes.h"

class GroundItem;
class WorldObject;
class ZMonster;
struct EffItem;

class ObjectServices : public HookTable {
 public:
  ObjectServices() : HookTable("ObjectServices") {}

  // ---- the clock ----
  // The clock's time scale (real-time objects divide their step by it).
  SQ_HOOK_R(Shell, float, TimeScale, (), 1.0f)

  // ---- actors ----
  // An actor object whose fall animation still runs refuses to stop.
  SQ_HOOK_R(Actors, bool, IsFallAnimationOver, (WorldObject * /*actor*/), true)
  SQ_HOOK_R(Actors, int, ActorGumid, (const ZMonster* /*actor*/), -1)
  // Whether the main selected actor plans orders in hard pause.
  SQ_HOOK_R(Actors, bool, IsMainSelectedPlanning, (), false)
  // The local side's actors and a point: 0 none is closer than range, 1 some
  // are but none sees it, 2 one of them sees it.
  SQ_HOOK_R(Actors, int, LocalSideSees, (const Vec3& /*point*/, float /*range*/), 0)
  // A thrown knife reached an actor other than its thrower: the actor's knife
  // test. True: a plain contact (it hit without sticking); false: it stuck in
  // the actor or missed it.
  SQ_HOOK_R(Actors, bool, KnifeMeetsActor, (WorldObject* /*knife*/, WorldObject* /*actor*/), true)

  // ---- sound ----
  // A collision class that has impact sounds.
  SQ_HOOK_R(Audio, bool, HasImpactSounds, (int /*collisionClass*/), false)
  SQ_HOOK(Audio, PlayImpactSound,
          (int /*collisionClass*/, int /*material*/, const Vec3& /*at*/, float /*nearDist*/, float /*farDist*/))

  // ---- network ----
  // Message 43 with the object's id and state.
  SQ_HOOK(Network, SendObjectState, (WorldObject * /*object*/))

  // ---- effects ----
  // The armed explosive's contact callback (mode 1), reinstalled on load.
  using ContactCallback = bool (*)(WorldObject*);
  SQ_HOOK_R(Effects, ContactCallback, ExplosiveContactCallback, (), nullptr)
  // The effect item (type 7) that stands for a short-lived object, and its end
  // when the object leaves the ring.
  SQ_HOOK_R(Effects, EffItem*, NewTransientEffect, (WorldObject * /*object*/), nullptr)
  SQ_HOOK(Effects, EndTransientEffect, (EffItem * /*item*/))

  // ---- inventory ----
  // A ground item leaves the world: the ground window drops its tile at once
  // (before its item is let go).
  SQ_HOOK(Inventory, GroundItemGone, (GroundItem * /*ground*/))

  // ---- saves ----
  // A reference to fill after the last section of a save was read.
  SQ_HOOK(Saves, RegisterPendingRef, (int /*savedId*/, void** /*slot*/, const char* /*kind*/))
};

// The services in use (never null; the defaults unless replaced).
ObjectServices& Services();
// Replaces the services (null restores the defaults). The caller keeps ownership.
void SetObjectServices(ObjectServices* services);
