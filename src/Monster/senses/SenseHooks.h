// What the actor's senses and paths use of the subsystems the actor library
// does not reach itself: the posed body model (ray test, bones, skeleton
// posing), the item in hands (scope, muzzle add-ons), the lights and the
// lightmap pages, the floor's owner, smoke, the controller and its camera,
// ground-object clones and inventory copies for order planning, and the
// network. Each is one named hook; the defaults answer "none", "no" or 0. The
// application installs its own subclass; tests install recording fakes
// (every default reports through Called()).
#pragma once
#include <cstdint>
#include "core/HookTable.h"

#include "core/MathTypes.h"

class CollisionObject;
class ModelRef;
class PocketSet;
class SafeList;
class WorldObject;
class ZMonster;
struct CameraRecord;

// The scope add-on of a weapon, as sight and spotting read it.
struct ScopeFacts {
  int kind = 0;  // ScopeKind: 1 collimator, 2 night scope, others plain optics
  float viewAngle = 0;
  float distance = 0;
  float shadowImpact = 0;
};

class SenseHooks : public HookTable {
 public:
  SenseHooks() : HookTable("SenseHooks") {}

  // ---- the body model ----
  // The posed skin hit by the ray origin + t dir, t in 0..1.
  SQ_HOOK_R(Models, bool, ModelRayHit, (ModelRef*, const Vec3& /*origin*/, const Vec3& /*dir*/), false)
  // The model is a skinned body with its animation instance.
  SQ_HOOK_R(Models, bool, HasAnimationInstance, (const ModelRef*), false)
  SQ_HOOK(Models, UpdateModelBones, (ModelRef*))
  // The object segment queries report for the model, or null.
  SQ_HOOK_R(Models, CollisionObject*, ModelCollisionObject, (const ModelRef*), nullptr)
  // The box of bone 0's world point grown by every bone that carries no mesh
  // and the special bone; false without a skeleton.
  SQ_HOOK_R(Models, bool, SkeletonBox, (const ModelRef*, Vec3* /*min*/, Vec3* /*max*/), false)
  SQ_HOOK(Models, SetModelBounds, (ModelRef*, const Vec3& /*min*/, const Vec3& /*max*/))
  // The height ladder end points are lowered by for this body.
  SQ_HOOK_R(Models, float, LadderOffset, (const ZMonster*), 0.0f)
  // Poses the skeleton with the first of the states that has a motion for
  // the hands type (advanced 0.001 s, bones updated); false when none has.
  SQ_HOOK_R(Models, bool, PoseSkeleton, (ZMonster*, const int* /*states*/, int /*count*/, int /*handsType*/), false)
  // Poses it again from its current animation (or its pose's idle state).
  SQ_HOOK(Models, RestoreSkeleton, (ZMonster*))
  // The muzzle of the held weapon's add-ons: 1 out set from the first add-on
  // of the place (5 launcher, else 4) with a model, 0 that add-on has no
  // "FLASH" point, -1 no such add-on. Models of add-ons are made on demand.
  SQ_HOOK_R(Models, int, AddonMuzzle, (ZMonster*, bool /*launcher*/, Vec3* /*out*/), -1)

  // ---- items ----
  // The weapon in hands has an add-on at place 4 (built in or attached).
  SQ_HOOK_R(Items, bool, HeldWeaponHasPlace4, (const ZMonster*), false)
  // The scope of the weapon in hands; false without a weapon or scope.
  SQ_HOOK_R(Items, bool, HeldScope, (const ZMonster*, ScopeFacts*), false)

  // ---- lights ----
  SQ_HOOK_R(WorldScene, bool, HasSky, (), false)
  // clamp((sun height + 0.3) / 0.6, 0, 1).
  SQ_HOOK_R(WorldScene, float, Daylight, (), 0.0f)
  // The active light sources at a point; the two floats belong to the caller.
  SQ_HOOK_R(WorldScene, float, LightSourcesAt, (const Vec3&, float* /*a*/, float* /*b*/), 0.0f)
  // Sum of the three colour channels (0..765) of one texel of the current
  // lightmap page set; false when the page has no texture.
  SQ_HOOK_R(WorldScene, bool, LightmapTexelSum, (int /*page*/, int /*s*/, int /*t*/, int* /*sum*/), false)

  // ---- the floor ----
  // Building, storey and room of a level mesh; false when it holds none.
  SQ_HOOK_R(WorldScene, bool, FloorOwnerPlace,
            (const CollisionObject*, int* /*building*/, int* /*storey*/, int* /*room*/), false)
  SQ_HOOK(WorldScene, SetModelRoom, (ModelRef*, int /*room*/))
  // Number of buildings of the level (floor triangles without an owner).
  SQ_HOOK_R(WorldScene, int, BuildingCount, (), 0)

  // ---- traps ----
  // The level's laid trap objects (null without a level).
  SQ_HOOK_R(Actions, SafeList*, TrapList, (), nullptr)

  // ---- smoke ----
  // The cached puff of a smoke effect still exists and blocks the segment.
  SQ_HOOK_R(Effects, bool, SmokePuffBlocks, (int /*effect*/, int /*puff*/, const Vec3& /*from*/, const Vec3& /*to*/),
            false)
  // The first blocking puff of the smoke effects whose box the segment crosses.
  SQ_HOOK_R(Effects, bool, FindBlockingSmoke,
            (const Vec3& /*from*/, const Vec3& /*to*/, int* /*effect*/, int* /*puff*/), false)

  // ---- controller, camera and HUD ----
  // The controller's planning flag (the detour planner stays out).
  SQ_HOOK_R(Controller, bool, ControllerPlanning, (), false)
  // The controller's input mode (10: an item on the cursor).
  SQ_HOOK_R(Controller, int, ControllerMode, (), 0)
  // The tactical camera, or null.
  SQ_HOOK_R(Controller, CameraRecord*, Camera, (), nullptr)
  SQ_HOOK(Controller, CloseGroundWindow, ())
  SQ_HOOK(Controller, ClearItemInfo, ())

  // ---- the level's switch objects ----
  SQ_HOOK(WorldScene, RecordSwitchStates, ())
  SQ_HOOK(WorldScene, RestoreSwitchStates, ())

  // ---- the pause record ----
  // Bit 0 pause, bit 1 hard pause, bit 2 system pause.
  SQ_HOOK_R(Shell, int, PauseFlags, (), 0)
  // In a multiplayer game: the record's own pause flag.
  SQ_HOOK_R(Shell, int, MultiplayerPauseFlag, (), 0)
  SQ_HOOK(Shell, RequestPause, (bool))
  SQ_HOOK(Shell, RequestHardPause, (bool))
  SQ_HOOK(Shell, RequestSystemPause, (bool))

  // ---- order planning ----
  // A copy of a ground object (same id, place and angles, cloned item), or null.
  SQ_HOOK_R(Inventory, WorldObject*, CloneGroundObject, (WorldObject*), nullptr)
  // The widget a pocket shows now (the pending use keeps it), or null.
  SQ_HOOK_R(Inventory, void*, PocketWidget, (void* /*pocket*/), nullptr)
  // A deep copy of a pocket set with copies of every item, or null.
  SQ_HOOK_R(Inventory, PocketSet*, ClonePocketSet, (PocketSet*), nullptr)

  // ---- network ----
  // Game messages to the player of a side through the side table (handed to
  // the recorder while recording): the actor command (type 12: sub-type,
  // size, payload) and the spotter record (type 47). Nothing on a client.
  virtual void SendActorCommand(int side, int subType, const std::uint8_t* payload, int size);
  virtual void SendSpotterMessage(int side, const std::uint8_t* payload, int size);
  virtual bool IsRecording();

  // ---- the clock ----
  // The game time step of the frame (0 while paused).
  SQ_HOOK_R(Shell, float, FrameGameStep, (), 0.0f)
};

// The hooks in use (never null: the defaults unless replaced).
SenseHooks& SenseNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetSenseHooks(SenseHooks* hooks);
