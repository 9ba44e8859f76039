// A recording device as the rendering core's device in a temporary game
// folder, a clock the test sets, and recorded sound events.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/Options.h"
#include "core/Random.h"
#include "models/ModelHooks.h"
#include "platform/d3d/RecordingDevice.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "support/RecordingDeviceScope.h"
#include "support/TestSupport.h"
#include "world/LightGroups.h"
#include "world/WorldEnv.h"
#include "world/WorldModelAnswers.h"

namespace wtest {

inline ClockReading gClock;
inline bool gPaused = false;
inline ScreenId gScreen = ScreenId::MainHud;
inline std::vector<std::string> gSounds;

// The world's view of the shell that the test sets: its clock, pause,
// screen and recorded sound events; the main actor's vision and the shadow
// casters when a test gives them.
class TestWorldEnv : public WorldEnv {
 public:
  bool Clock(ClockReading* out) override {
    *out = gClock;
    return true;
  }
  bool Paused() override { return gPaused; }
  ScreenId Screen() override { return gScreen; }
  void Sound(const char* event, const Vec3&, float, float) override { gSounds.push_back(event); }
  bool MainActorVision(bool* lightOn, float* vision, bool* headDamaged) override {
    return vision_ ? vision_(lightOn, vision, headDamaged) : WorldEnv::MainActorVision(lightOn, vision, headDamaged);
  }
  void ShadowCasters(std::vector<ShadowCasterSource>& out, int detail) override {
    if (casters_) return casters_(out, detail);
    WorldEnv::ShadowCasters(out, detail);
  }
  std::function<bool(bool*, float*, bool*)> vision_;
  std::function<void(std::vector<ShadowCasterSource>&, int)> casters_;
};
inline TestWorldEnv gTestWorldEnv;

// The models find the level scene as in the game; the effects and the
// controller above the world are not there.
class WorldTestModelHooks : public ModelHooks {
 public:
  World* CurrentWorld() override { return world_models::CurrentLevel(); }
  CollisionWorld* CollisionOf(World* w) override { return world_models::CollisionOf(w); }
  void AddDynamicObject(World* w, SceneModel* m) override { world_models::AddDynamicObject(w, m); }
  void RemoveDynamicObject(World* w, SceneModel* m) override { world_models::RemoveDynamicObject(w, m); }
  void PlaceObjectInGrid(World* w, SceneModel* m, GridRecord& r) override { world_models::PlaceObjectInGrid(w, m, r); }
  void OrderAfter(World* w, SceneModel* c, SceneModel* p) override { world_models::OrderAfter(w, c, p); }
  std::uint32_t FindMaterialId(const char* name) override { return world_models::FindMaterialId(name); }
  plat::d3d::Texture* LightmapTexture(int page) override { return world_models::LightmapTexture(page); }
  bool AlternateLighting() override { return world_models::AlternateLighting(); }
  void SelectLightsForBox(const Vec3& a, const Vec3& b) override { world_models::SelectLightsForBox(a, b); }
  bool ShadowFallsOn(MeshObject* mesh) override { return world_models::ShadowFallsOn(mesh); }
  plat::d3d::Texture* ShadowMap() override { return world_models::ShadowMap(); }
  plat::d3d::Texture* ShadowDepthTexture() override { return world_models::ShadowDepthTexture(); }
  void BeginShadowReceiver() override { world_models::BeginShadowReceiver(); }
  void EndShadowReceiver() override { world_models::EndShadowReceiver(); }
  std::uint32_t ShadowReceiverPixelShader(int which) override { return world_models::ShadowReceiverPixelShader(which); }
  std::uint32_t ShadowCasterVertexShader() override { return world_models::ShadowCasterVertexShader(); }
  std::uint32_t ShadowCasterSaveBlock() override { return world_models::ShadowCasterSaveBlock(); }
  void SetShadowCasterTransform(SceneModel* m) override { world_models::SetShadowCasterTransform(m); }
  void SetShadowCasterPartTransform(const Matrix4& w) override { world_models::SetShadowCasterPartTransform(w); }
  bool GroundItemCheckPickUp(GroundItem* item) override { return world_models::GroundItemCheckPickUp(item); }
  bool GroundItemMovingFast(GroundItem* item) override { return world_models::GroundItemMovingFast(item); }
};
inline WorldTestModelHooks gWorldTestModelHooks;

// Sets the clock to a time of day with its time slot.
void SetTime(int hour, int minute);
// The missing-picture placeholder in the current folder.
void WritePlaceholder();

class WorldTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    gRender = RenderContext{};
    scope_ = std::make_unique<sqtest::RecordingDeviceScope>(800, 600);
    device_ = scope_->Device();
    gConfig.SetDefaults();
    gConfig.TextureFormat = fmtA8R8G8B8;
    gTestWorldEnv.vision_ = nullptr;
    gTestWorldEnv.casters_ = nullptr;
    SetWorldEnv(&gTestWorldEnv);
    gPaused = false;
    gScreen = ScreenId::MainHud;
    gSounds.clear();
    SetTime(12, 0);
    for (auto& s : gLightGroupStates) s = kGroupOff;
    SeedLooksRandom(1);
    CreateBatchStateBlocks();
    // The models find the level scene as the game's do.
    SetModelHooks(&gWorldTestModelHooks);
    // The world's pictures are not in the test's folder: the placeholder stands in.
    WritePlaceholder();
  }
  void TearDown() override {
    SetModelHooks(nullptr);
    FreeRenderBatches();
    ReleaseBatchStateBlocks();
    TextureCache::Free();
    SetWorldEnv(nullptr);
    scope_.reset();
    device_ = nullptr;
    gRender = RenderContext{};
    sqtest::TempFolderTest::TearDown();
  }
  std::unique_ptr<sqtest::RecordingDeviceScope> scope_;
  plat::d3d::RecordingDevice* device_ = nullptr;
};

}  // namespace wtest
