#include "app/AppModelHooks.h"

#include "Monster/objects/GroundItem.h"
#include "app/AppControllerHooks.h"
#include "core/Maths.h"
#include "effects/EffectManager.h"
#include "models/SceneModel.h"
#include "render/Texture.h"
#include "world/LightManager.h"
#include "world/Lightmaps.h"
#include "world/Materials.h"
#include "world/ShadowMap.h"
#include "world/World.h"
#include "world/WorldEnv.h"

AppModelHooks& AppModelHooks::Instance() {
  static AppModelHooks hooks;
  return hooks;
}

World* AppModelHooks::CurrentWorld() { return ::CurrentWorld(); }
CollisionWorld* AppModelHooks::CollisionOf(World* w) { return w; }

void AppModelHooks::AddDynamicObject(World* w, SceneModel* m) {
  if (w) w->AddDynamicObject(m);
}

void AppModelHooks::RemoveDynamicObject(World* w, SceneModel* m) {
  if (w) w->RemoveDynamicObject(m);
}

void AppModelHooks::PlaceObjectInGrid(World* w, SceneModel* m, GridRecord& r) {
  if (w) w->PlaceObjectInGrid(m, r);
}

void AppModelHooks::OrderAfter(World* w, SceneModel* child, SceneModel* parent) {
  if (w) w->OrderAfter(child, parent);
}

std::uint32_t AppModelHooks::FindMaterialId(const char* name) {
  return name ? std::uint32_t(::FindMaterialId(name)) : 0;
}

plat::d3d::Texture* AppModelHooks::LightmapTexture(int page) {
  Texture* t = GetLightmapTexture(page);
  return t ? t->GetDeviceTexture() : nullptr;
}

bool AppModelHooks::AlternateLighting() { return NightVisionMode() && GetWorldEnv().Screen() == ScreenId::MainHud; }

void AppModelHooks::SelectLightsForBox(const Vec3& min, const Vec3& max) {
  if (gLightManager && GetWorldEnv().Screen() != ScreenId::CharSelect) gLightManager->SelectLightsForBox(&min, &max);
}

bool AppModelHooks::ShadowFallsOn(MeshObject* mesh) {
  return gShadowMap && gShadowMap->active && mesh && gShadowMap->AnyCasterShadows(*mesh);
}

plat::d3d::Texture* AppModelHooks::ShadowMap() { return gShadowMap ? gShadowMap->colourTarget : nullptr; }
plat::d3d::Texture* AppModelHooks::ShadowDepthTexture() { return gShadowMap ? gShadowMap->depthTexture : nullptr; }

void AppModelHooks::BeginShadowReceiver() {
  if (gShadowMap) gShadowMap->BeginReceiver();
}

void AppModelHooks::EndShadowReceiver() {
  if (gShadowMap) gShadowMap->EndReceiver();
}

std::uint32_t AppModelHooks::ShadowReceiverPixelShader(int which) {
  return gShadowMap ? gShadowMap->pixelShaders[which == 1 ? 1 : 0] : 0;
}

std::uint32_t AppModelHooks::ShadowCasterVertexShader() { return gShadowMap ? gShadowMap->vertexShader : 0; }
std::uint32_t AppModelHooks::ShadowCasterSaveBlock() { return ShadowMapRenderer::StageBlock(); }

void AppModelHooks::SetShadowCasterTransform(SceneModel* model) {
  if (gShadowMap && model) gShadowMap->SetCasterTransform(&model->WorldMatrix());
}

void AppModelHooks::SetShadowCasterPartTransform(const Matrix4& world) {
  if (gShadowMap) gShadowMap->SetCasterTransform(&world);
}

void AppModelHooks::TriangleRemoved(CollideTri* triangle) {
  if (gEffectManager) gEffectManager->TriangleRemoved(triangle);
}

bool AppModelHooks::GroundItemCheckPickUp(GroundItem* item) { return !item || item->IsDiscovered(); }

bool AppModelHooks::GroundItemMovingFast(GroundItem* item) {
  return item && item->m_PhysicsActive && LengthSq(item->m_Velocity) > 0.4f;
}

bool AppModelHooks::HighlightGroundItems() { return HighlightGroundItemsNow(); }
