// What mesh objects and scene models need of the subsystems above them: the
// level scene and its grid, lights and lightmaps, the sun shadow renderer
// (the world scene, 4), effects stuck to triangles (13), ground items (7)
// and the controller (11). The composition root installs the world scene's
// table; until a subsystem installs its own, each answer is the one of a
// game without it (no level, no lightmap, no lights, no shadow renderer,
// nothing highlighted), logged by its name. Tests install recording hooks.
// Main thread only.
#pragma once
#include <cstdint>

#include "core/HookTable.h"
#include "core/MathTypes.h"

namespace plat::d3d {
class Texture;
}
class CollisionWorld;
class GroundItem;
class MeshObject;
class SceneModel;
class Texture;
class World;
struct CollideTri;

// The cell rectangle under which the scene's grid holds a model.
struct GridRecord {
  std::int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

class ModelHooks : public HookTable {
 public:
  ModelHooks() : HookTable("ModelHooks") {}

  // ---- the level scene ----
  SQ_HOOK_R(WorldScene, World*, CurrentWorld, (), nullptr)
  // The collision half of a level (its grid of triangle lists).
  SQ_HOOK_R(WorldScene, CollisionWorld*, CollisionOf, (World*), nullptr)
  SQ_HOOK(WorldScene, AddDynamicObject, (World*, SceneModel*))
  SQ_HOOK(WorldScene, RemoveDynamicObject, (World*, SceneModel*))
  SQ_HOOK(WorldScene, PlaceObjectInGrid, (World*, SceneModel*, GridRecord&))
  // The child is updated after its parent.
  SQ_HOOK(WorldScene, OrderAfter, (World*, SceneModel* /*child*/, SceneModel* /*parent*/))

  // The material id of a texture name ("INI\Materials", low 28 bits).
  SQ_HOOK_R(WorldScene, std::uint32_t, FindMaterialId, (const char* /*textureName*/), 0)

  // ---- lights, lightmaps, shadows ----
  SQ_HOOK_R(WorldScene, plat::d3d::Texture*, LightmapTexture, (int /*page*/), nullptr)
  // The light manager's alternate lighting is on and the HUD state is 0.
  SQ_HOOK_R(WorldScene, bool, AlternateLighting, (), false)
  // A light manager exists and the screen is not 14: it picks lights for the box.
  SQ_HOOK(WorldScene, SelectLightsForBox, (const Vec3& /*min*/, const Vec3& /*max*/))
  // The sun shadow renderer exists, is active and casts onto this mesh.
  SQ_HOOK_R(WorldScene, bool, ShadowFallsOn, (MeshObject*), false)
  SQ_HOOK_R(WorldScene, plat::d3d::Texture*, ShadowMap, (), nullptr)
  SQ_HOOK_R(WorldScene, plat::d3d::Texture*, ShadowDepthTexture, (), nullptr)
  SQ_HOOK(WorldScene, BeginShadowReceiver, ())
  SQ_HOOK(WorldScene, EndShadowReceiver, ())
  // The receiver's pixel programs: 0 plain, 1 with vertex colours.
  SQ_HOOK_R(WorldScene, std::uint32_t, ShadowReceiverPixelShader, (int /*which*/), 0)
  SQ_HOOK_R(WorldScene, std::uint32_t, ShadowCasterVertexShader, (), 0)
  // The shadow renderer's saved state block around casters.
  SQ_HOOK_R(WorldScene, std::uint32_t, ShadowCasterSaveBlock, (), 0)
  // Sets the caster transform from the matrix the renderer holds for a static model.
  SQ_HOOK(WorldScene, SetShadowCasterTransform, (SceneModel*))
  // The same for one part of a body drawn into the map (the identity for a skinned part).
  SQ_HOOK(WorldScene, SetShadowCasterPartTransform, (const Matrix4& /*world*/))

  // ---- effects ----
  // A collision triangle goes away: effects stuck to it let go of it.
  SQ_HOOK(Effects, TriangleRemoved, (CollideTri*))

  // ---- ground items and the controller ----
  // The ground item is drawn (the local side discovered it).
  SQ_HOOK_R(Actors, bool, GroundItemCheckPickUp, (GroundItem*), true)
  // The physics flag is set and the squared speed is above 0.4.
  SQ_HOOK_R(Actors, bool, GroundItemMovingFast, (GroundItem*), false)
  // The key of the Take action is held or the controller is in mode 13 or 14.
  SQ_HOOK_R(Controller, bool, HighlightGroundItems, (), false)
};

// The hooks in use (never null: the defaults unless replaced).
ModelHooks& GetModelHooks();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetModelHooks(ModelHooks* hooks);

// The silhouette and highlight textures through the texture cache: 0 red,
// 1 yellow, 2 green ("bmp\fx\red.bmp" ...).
Texture* HighlightTexture(int which);
