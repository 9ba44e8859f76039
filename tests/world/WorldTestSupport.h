// A recording device as the rendering core's device in a temporary game
// folder, a clock the test sets, and recorded sound events.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/AppModelHooks.h"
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
    // The models find the level scene through the game's model hooks.
    SetModelHooks(&AppModelHooks::Instance());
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
