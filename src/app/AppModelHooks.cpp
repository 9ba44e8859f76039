/*
 * Passes the questions of meshes and scene models on to the game, so that the model code needs to
 * know only the ModelHooks interface. Almost all methods are plain forwards to the world_models
 * functions and hold no state of their own. Two go elsewhere: a removed triangle is reported to
 * the effect manager, and the highlight of ground items is asked of the controller.
 */
#include "app/AppModelHooks.h"

#include "app/AppControllerHooks.h"
#include "effects/EffectManager.h"
#include "world/WorldModelAnswers.h"

AppModelHooks& AppModelHooks::Instance() {
  // One table serves all callers; it is made on the first call and lives until the program ends.
  static AppModelHooks hooks;
  return hooks;
}

World* AppModelHooks::CurrentWorld() { return world_models::CurrentLevel(); }
// The world_models qualifier is needed here and in the forwards of the same name below: inside the
// method the bare name would mean the method itself, and the call would never end.
CollisionWorld* AppModelHooks::CollisionOf(World* world) { return world_models::CollisionOf(world); }
void AppModelHooks::AddDynamicObject(World* world, SceneModel* model) { world_models::AddDynamicObject(world, model); }
void AppModelHooks::RemoveDynamicObject(World* world, SceneModel* model) {
  world_models::RemoveDynamicObject(world, model);
}
void AppModelHooks::PlaceObjectInGrid(World* world, SceneModel* model, GridRecord& record) {
  // The record is handed on by reference, so the caller's own record is the one the grid code
  // works with.
  world_models::PlaceObjectInGrid(world, model, record);
}
void AppModelHooks::OrderAfter(World* world, SceneModel* child, SceneModel* parent) {
  world_models::OrderAfter(world, child, parent);
}
std::uint32_t AppModelHooks::FindMaterialId(const char* textureName) {
  return world_models::FindMaterialId(textureName);
}
plat::d3d::Texture* AppModelHooks::LightmapTexture(int page) { return world_models::LightmapTexture(page); }
bool AppModelHooks::AlternateLighting() { return world_models::AlternateLighting(); }
void AppModelHooks::SelectLightsForBox(const Vec3& min, const Vec3& max) { world_models::SelectLightsForBox(min, max); }
bool AppModelHooks::ShadowFallsOn(MeshObject* mesh) { return world_models::ShadowFallsOn(mesh); }
plat::d3d::Texture* AppModelHooks::ShadowMap() { return world_models::ShadowMap(); }
plat::d3d::Texture* AppModelHooks::ShadowDepthTexture() { return world_models::ShadowDepthTexture(); }
void AppModelHooks::BeginShadowReceiver() { world_models::BeginShadowReceiver(); }
void AppModelHooks::EndShadowReceiver() { world_models::EndShadowReceiver(); }
std::uint32_t AppModelHooks::ShadowReceiverPixelShader(int which) {
  return world_models::ShadowReceiverPixelShader(which);
}
std::uint32_t AppModelHooks::ShadowCasterVertexShader() { return world_models::ShadowCasterVertexShader(); }
std::uint32_t AppModelHooks::ShadowCasterSaveBlock() { return world_models::ShadowCasterSaveBlock(); }
void AppModelHooks::SetShadowCasterTransform(SceneModel* model) { world_models::SetShadowCasterTransform(model); }
void AppModelHooks::SetShadowCasterPartTransform(const Matrix4& world) {
  world_models::SetShadowCasterPartTransform(world);
}
bool AppModelHooks::GroundItemCheckPickUp(GroundItem* item) { return world_models::GroundItemCheckPickUp(item); }
bool AppModelHooks::GroundItemMovingFast(GroundItem* item) { return world_models::GroundItemMovingFast(item); }

void AppModelHooks::TriangleRemoved(CollideTri* triangle) {
  // Without an effect manager there is nobody to tell, and the triangle's removal passes silently.
  if (gEffectManager) gEffectManager->TriangleRemoved(triangle);
}

bool AppModelHooks::HighlightGroundItems() { return HighlightGroundItemsNow(); }
