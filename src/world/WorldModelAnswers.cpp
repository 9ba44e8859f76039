/*
 * Answers questions and requests from the models by forwarding them to the current world, the
 * light manager, the world environment and the shadow renderer. The functions hold no state of
 * their own: each reads the globals or its arguments at call time. A missing world, light manager
 * or shadow renderer turns a request into a no-op and a question into null, zero or false, so
 * callers need no checks of their own.
 */
#include "world/WorldModelAnswers.h"

#include "core/Maths.h"
#include "models/SceneModel.h"
#include "objects/GroundItem.h"
#include "render/Texture.h"
#include "world/LightManager.h"
#include "world/Lightmaps.h"
#include "world/Materials.h"
#include "world/ShadowMap.h"
#include "world/World.h"
#include "world/WorldEnv.h"

namespace world_models {

World* CurrentLevel() { return ::CurrentWorld(); }
// The implicit conversion from World to its CollisionWorld base keeps a null pointer null.
CollisionWorld* CollisionOf(World* w) { return w; }

void AddDynamicObject(World* w, SceneModel* m) {
  if (w) w->AddDynamicObject(m);
}

void RemoveDynamicObject(World* w, SceneModel* m) {
  if (w) w->RemoveDynamicObject(m);
}

void PlaceObjectInGrid(World* w, SceneModel* m, GridRecord& r) {
  if (w) w->PlaceObjectInGrid(m, r);
}

void OrderAfter(World* w, SceneModel* child, SceneModel* parent) {
  if (w) w->OrderAfter(child, parent);
}

// The leading :: is what reaches the global lookup; a plain call here would find this function
// itself. A null name gives id 0 without a lookup.
std::uint32_t FindMaterialId(const char* name) { return name ? std::uint32_t(::FindMaterialId(name)) : 0; }

plat::d3d::Texture* LightmapTexture(int page) {
  Texture* t = GetLightmapTexture(page);
  return t ? t->GetDeviceTexture() : nullptr;
}

bool AlternateLighting() { return NightVisionMode() && GetWorldEnv().Screen() == ScreenId::MainHud; }

void SelectLightsForBox(const Vec3& min, const Vec3& max) {
  // The character selection screen keeps the lights it already has, because no selection runs
  // there.
  if (gLightManager && GetWorldEnv().Screen() != ScreenId::CharSelect) gLightManager->SelectLightsForBox(&min, &max);
}

bool ShadowFallsOn(MeshObject* mesh) {
  return gShadowMap && gShadowMap->active && mesh && gShadowMap->AnyCasterShadows(*mesh);
}

plat::d3d::Texture* ShadowMap() { return gShadowMap ? gShadowMap->colourTarget : nullptr; }
plat::d3d::Texture* ShadowDepthTexture() { return gShadowMap ? gShadowMap->depthTexture : nullptr; }

void BeginShadowReceiver() {
  if (gShadowMap) gShadowMap->BeginReceiver();
}

void EndShadowReceiver() {
  if (gShadowMap) gShadowMap->EndReceiver();
}

std::uint32_t ShadowReceiverPixelShader(int which) {
  // Any value other than 1 picks shader 0, so which = 7 cannot index past the pair.
  return gShadowMap ? gShadowMap->pixelShaders[which == 1 ? 1 : 0] : 0;
}

std::uint32_t ShadowCasterVertexShader() { return gShadowMap ? gShadowMap->vertexShader : 0; }
std::uint32_t ShadowCasterSaveBlock() { return ShadowMapRenderer::StageBlock(); }

void SetShadowCasterTransform(SceneModel* model) {
  if (gShadowMap && model) gShadowMap->SetCasterTransform(&model->WorldMatrix());
}

void SetShadowCasterPartTransform(const Matrix4& world) {
  if (gShadowMap) gShadowMap->SetCasterTransform(&world);
}

// A null item counts as discovered, so a model without an item is not held back.
bool GroundItemCheckPickUp(GroundItem* item) { return !item || item->IsDiscovered(); }

bool GroundItemMovingFast(GroundItem* item) {
  // The limit is on squared speed: 0.4 means about 0.63 units of speed, and no square root is
  // needed.
  return item && item->m_PhysicsActive && LengthSq(item->m_Velocity) > 0.4f;
}

}  // namespace world_models
