/*
 * Implements the models' hook interface on top of the current world, the lights, the lightmaps and
 * the shadow renderer. One static object serves all calls, and InstallWorldModelHooks hands its
 * address to the model layer. Two questions the world cannot settle itself, ground item
 * highlighting and what to do with a removed triangle, go through function pointers that are set
 * separately. The order of installing the table and setting those pointers does not matter, since
 * they are read at each call.
 */
#include "world/WorldModelHooks.h"

#include "Monster/objects/GroundItem.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "models/ModelHooks.h"
#include "models/SceneModel.h"
#include "render/Texture.h"
#include "world/LightManager.h"
#include "world/Lightmaps.h"
#include "world/Materials.h"
#include "world/ShadowMap.h"
#include "world/World.h"
#include "world/WorldEnv.h"

namespace {

// Both pointers start null, and the overrides that use them test for that before calling.
bool (*g_highlightQuery)() = nullptr;
void (*g_triangleRemoved)(CollideTri*) = nullptr;

// Keeps no members, so the single instance can be shared; what it reports comes from globals and
// arguments.
class WorldModelHooks : public ModelHooks {
 public:
  // The :: matters: without it the override would call itself until the stack ran out.
  World* CurrentWorld() override { return ::CurrentWorld(); }
  CollisionWorld* CollisionOf(World* w) override { return w; }
  void AddDynamicObject(World* w, SceneModel* m) override {
    if (w) w->AddDynamicObject(m);
  }
  void RemoveDynamicObject(World* w, SceneModel* m) override {
    if (w) w->RemoveDynamicObject(m);
  }
  void PlaceObjectInGrid(World* w, SceneModel* m, GridRecord& r) override {
    if (w) w->PlaceObjectInGrid(m, r);
  }
  void OrderAfter(World* w, SceneModel* child, SceneModel* parent) override {
    if (w) w->OrderAfter(child, parent);
  }
  std::uint32_t FindMaterialId(const char* name) override { return name ? std::uint32_t(::FindMaterialId(name)) : 0; }
  plat::d3d::Texture* LightmapTexture(int page) override {
    Texture* t = GetLightmapTexture(page);
    return t ? t->GetDeviceTexture() : nullptr;
  }
  // Night vision changes the lighting only on the main HUD screen, so models shown on other
  // screens keep their normal light.
  bool AlternateLighting() override { return NightVisionMode() && gWorldEnv.Screen() == ScreenId::MainHud; }
  void SelectLightsForBox(const Vec3& min, const Vec3& max) override {
    if (gLightManager && gWorldEnv.Screen() != ScreenId::CharSelect) gLightManager->SelectLightsForBox(&min, &max);
  }
  // A ground item is drawn once the local side discovered it.
  bool GroundItemCheckPickUp(GroundItem* item) override { return !item || item->IsDiscovered(); }
  bool GroundItemMovingFast(GroundItem* item) override {
    return item && item->m_PhysicsActive && LengthSq(item->m_Velocity) > 0.4f;
  }
  bool HighlightGroundItems() override { return g_highlightQuery && g_highlightQuery(); }
  bool ShadowFallsOn(MeshObject* mesh) override {
    // The cheap tests come first; the caster search runs only for an active shadow map and a real
    // mesh, and the dereference depends on that order.
    return gShadowMap && gShadowMap->active && mesh && gShadowMap->AnyCasterShadows(*mesh);
  }
  plat::d3d::Texture* ShadowMap() override { return gShadowMap ? gShadowMap->colourTarget : nullptr; }
  plat::d3d::Texture* ShadowDepthTexture() override { return gShadowMap ? gShadowMap->depthTexture : nullptr; }
  void BeginShadowReceiver() override {
    if (gShadowMap) gShadowMap->BeginReceiver();
  }
  void EndShadowReceiver() override {
    if (gShadowMap) gShadowMap->EndReceiver();
  }
  std::uint32_t ShadowReceiverPixelShader(int which) override {
    // The index is forced to 0 or 1, so an unexpected value falls back to the first shader.
    return gShadowMap ? gShadowMap->pixelShaders[which == 1 ? 1 : 0] : 0;
  }
  std::uint32_t ShadowCasterVertexShader() override { return gShadowMap ? gShadowMap->vertexShader : 0; }
  std::uint32_t ShadowCasterSaveBlock() override { return ShadowMapRenderer::StageBlock(); }
  void SetShadowCasterTransform(SceneModel* model) override {
    if (gShadowMap && model) gShadowMap->SetCasterTransform(&model->WorldMatrix());
  }
  void SetShadowCasterPartTransform(const Matrix4& world) override {
    if (gShadowMap) gShadowMap->SetCasterTransform(&world);
  }
  void TriangleRemoved(CollideTri* triangle) override {
    if (g_triangleRemoved) g_triangleRemoved(triangle);
  }
};

// Static storage keeps the table alive for as long as the model layer may hold the pointer passed
// in InstallWorldModelHooks.
WorldModelHooks g_hooks;

}  // namespace

void InstallWorldModelHooks() { SetModelHooks(&g_hooks); }

// Replaces the earlier query; passing null turns highlighting off again.
void SetGroundItemHighlightQuery(bool (*query)()) { g_highlightQuery = query; }
void SetTriangleRemovedHandler(void (*handler)(CollideTri*)) { g_triangleRemoved = handler; }
