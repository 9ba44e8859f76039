// What mesh objects and scene models need of the subsystems above them: the
// level scene and its grids (4, 5), lights and lightmaps (4), the sun shadow
// renderer (4), effects (13), ground items (7), the controller (11) and the
// items (6). Until a subsystem installs its own, each answer is the one of a
// game without that subsystem: no level, no lightmap, no lights, no shadow
// renderer, nothing highlighted. Tests install recording hooks.
// Main thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

namespace plat::d3d {
class Texture;
}
class CollisionWorld;
class GroundItem;
class Item;
class MeshObject;
class SceneModel;
class Texture;
class World;
struct CollideTri;

// The cell rectangle under which the scene's grid holds a model.
struct GridRecord {
  std::int32_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
};

// An add-on of a weapon as ExtendBoundsByAddons reads it.
struct WeaponAddonModel {
  SceneModel* model = nullptr;
  int place = 0;  // 0 optic .. 7 bayonet
};

class ModelHooks {
 public:
  virtual ~ModelHooks() = default;

  // ---- the level scene ----
  virtual World* CurrentWorld() { return nullptr; }
  // The collision half of a level (its grid of triangle lists).
  virtual CollisionWorld* CollisionOf(World*) { return nullptr; }
  virtual void AddDynamicObject(World*, SceneModel*) {}
  virtual void RemoveDynamicObject(World*, SceneModel*) {}
  virtual void PlaceObjectInGrid(World*, SceneModel*, GridRecord&) {}
  // The child is updated after its parent.
  virtual void OrderAfter(World*, SceneModel* /*child*/, SceneModel* /*parent*/) {}

  // The material id of a texture name ("INI\Materials", low 28 bits).
  virtual std::uint32_t FindMaterialId(const char* /*textureName*/) { return 0; }

  // ---- lights, lightmaps, shadows ----
  virtual plat::d3d::Texture* LightmapTexture(int /*page*/) { return nullptr; }
  // The light manager's alternate lighting is on and the HUD state is 0.
  virtual bool AlternateLighting() { return false; }
  // A light manager exists and the screen is not 14: it picks lights for the box.
  virtual void SelectLightsForBox(const Vec3& /*min*/, const Vec3& /*max*/) {}
  // The sun shadow renderer exists, is active and casts onto this mesh.
  virtual bool ShadowFallsOn(MeshObject*) { return false; }
  virtual plat::d3d::Texture* ShadowMap() { return nullptr; }
  virtual plat::d3d::Texture* ShadowDepthTexture() { return nullptr; }
  virtual void BeginShadowReceiver() {}
  virtual void EndShadowReceiver() {}
  // The receiver's pixel programs: 0 plain, 1 with vertex colours.
  virtual std::uint32_t ShadowReceiverPixelShader(int /*which*/) { return 0; }
  virtual std::uint32_t ShadowCasterVertexShader() { return 0; }
  // The shadow renderer's saved state block around casters.
  virtual std::uint32_t ShadowCasterSaveBlock() { return 0; }
  // Sets the caster transform from the matrix the renderer holds for a static model.
  virtual void SetShadowCasterTransform(SceneModel*) {}
  // The same for one part of a body drawn into the map (the identity for a skinned part).
  virtual void SetShadowCasterPartTransform(const Matrix4& /*world*/) {}

  // ---- effects ----
  // A collision triangle goes away: effects stuck to it let go of it.
  virtual void TriangleRemoved(CollideTri*) {}
  // The silhouette and highlight textures: 0 red, 1 yellow, 2 green
  // ("bmp\fx\red.bmp" ...). The default fetches them through the cache.
  virtual Texture* HighlightTexture(int which);

  // ---- ground items and the controller ----
  virtual bool GroundItemCheckPickUp(GroundItem*) { return true; }
  // The physics flag is set and the squared speed is above 0.4.
  virtual bool GroundItemMovingFast(GroundItem*) { return false; }
  // The key of action -148 is held or the controller is in mode 13 or 14.
  virtual bool HighlightGroundItems() { return false; }
  // The owner's highlight timer is running.
  virtual bool OwnerHighlighted(const SceneModel*) { return false; }

  // ---- items ----
  // False unless `weapon` is of the weapon family; fills the add-ons whose
  // model exists and the magazine's model (or null).
  virtual bool WeaponAddonModels(Item* /*weapon*/, std::vector<WeaponAddonModel>& /*addons*/,
                                 SceneModel** /*magazine*/) {
    return false;
  }
};

// The hooks in use (never null: the defaults unless replaced).
ModelHooks& GetModelHooks();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetModelHooks(ModelHooks* hooks);
