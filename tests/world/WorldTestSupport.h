// A recording device as the rendering core's device in a temporary game
// folder, a clock the test sets, and recorded sound events.
#pragma once
#include <gtest/gtest.h>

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
#include "support/TestSupport.h"
#include "world/LightGroups.h"
#include "world/WorldEnv.h"

namespace wtest {

inline ClockReading gClock;
inline bool gPaused = false;
inline int gScreen = 0;
inline std::vector<std::string> gSounds;

inline bool TestClock(ClockReading* out) {
  *out = gClock;
  return true;
}

// Sets the clock to a time of day with its time slot.
void SetTime(int hour, int minute);
// The missing-picture placeholder in the current folder.
void WritePlaceholder();

class WorldTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    device_ = plat::d3d::CreateRecordingDevice(800, 600);
    gRender = RenderContext{};
    gRender.device = device_;
    device_->BeginScene();
    gConfig.SetDefaults();
    gConfig.TextureFormat = fmtA8R8G8B8;
    gWorldEnv = WorldEnv{};
    gWorldEnv.readClock = &TestClock;
    gWorldEnv.isPaused = [] { return gPaused; };
    gWorldEnv.openScreen = [] { return gScreen; };
    gWorldEnv.playSoundAt = [](const char* e, const Vec3&, float, float) { gSounds.push_back(e); };
    gPaused = false;
    gScreen = 0;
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
    gWorldEnv = WorldEnv{};
    gRender = RenderContext{};
    if (device_) {
      device_->EndScene();
      device_->Release();
    }
    sqtest::TempFolderTest::TearDown();
  }
  plat::d3d::RecordingDevice* device_ = nullptr;
};

}  // namespace wtest
