// The running game loses its device and later makes a new one while the demo
// level is loaded: the sky, clouds, sun and lights keep the textures they
// took from the cache, and draw them again on the device that follows, as
// the level's meshes and lightmaps do.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <vector>

#include "app/AppControllerHooks.h"
#include "app/DemoGameRun.h"
#include "app/Entry.h"
#include "app/LevelEntry.h"
#include "platform/d3d/Device.h"
#include "platform/window/Window.h"
#include "render/Texture.h"
#include "support/GlSupport.h"
#include "world/SkyManager.h"
#include "world/World.h"

namespace {

constexpr int kRecreatedWidth = 320, kRecreatedHeight = 240;

struct Mean {
  double r = 0, g = 0, b = 0;
};

Mean MeanOfRows(const std::vector<std::uint8_t>& f, int y0, int y1) {
  Mean m;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < kRecreatedWidth; ++x) {
      const std::size_t i = (std::size_t(y) * kRecreatedWidth + std::size_t(x)) * 3;
      m.r += f[i];
      m.g += f[i + 1];
      m.b += f[i + 2];
    }
  const double n = double(y1 - y0) * kRecreatedWidth;
  return {m.r / n, m.g / n, m.b / n};
}

void ExpectNear(const Mean& a, const Mean& b, double tolerance, const char* what) {
  EXPECT_NEAR(a.r, b.r, tolerance) << what;
  EXPECT_NEAR(a.g, b.g, tolerance) << what;
  EXPECT_NEAR(a.b, b.b, tolerance) << what;
}

class DeviceRecreation : public apptest::DemoGameRun {
 protected:
  DeviceRecreation() : DemoGameRun(kRecreatedWidth, kRecreatedHeight, hooks_) {}
  void TearDown() override {
    // The game took SIGINT and SIGTERM for itself; the test program wants them back.
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    PendingLevelEntry() = LevelEntryRequest{};
    DemoGameRun::TearDown();
  }
  ShellHooks hooks_;
};

TEST_F(DeviceRecreation, LevelSkyDrawsAgainAfterResetAndANewDevice) {
  PendingLevelEntry() = LevelEntryRequest{"DEMO", 12, 0, ""};
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  ASSERT_NE(CurrentWorld(), nullptr);
  ASSERT_NE(gSkyManager, nullptr);
  // The pointer rests in the middle: the camera does not scroll at the edge.
  plat::window::SetCursorPos(kRecreatedWidth / 2, kRecreatedHeight / 2);
  RunFrames(app, 3);
  ASSERT_TRUE(read_);
  const std::vector<std::uint8_t> first = frame_;
  const Mean sky = MeanOfRows(first, 0, kRecreatedHeight / 5), whole = MeanOfRows(first, 0, kRecreatedHeight);
  ASSERT_GT(sky.b, 60.0);  // a blue noon sky stands at the top of the view

  // A lost device is reset: device objects and the sky are made again.
  ASSERT_EQ(app->ResetDevice(), 0);
  RunFrames(app, 3);
  ExpectNear(MeanOfRows(frame_, 0, kRecreatedHeight / 5), sky, 6.0, "sky after the reset");
  ExpectNear(MeanOfRows(frame_, 0, kRecreatedHeight), whole, 6.0, "view after the reset");

  // The device goes away and a new one comes, the level and its sky still in
  // place: the picture handles they took stay valid and load again on the
  // new device when drawn.
  Texture* skyPicture = TextureCache::Find(TextureKeyKeyed("bmp\\Sky.bmp", kBlackColourKey, 1, -1));
  ASSERT_NE(skyPicture, nullptr);
  ASSERT_NE(skyPicture->deviceTexture, nullptr);
  // The tactical camera goes with the device and comes back at its start:
  // it is put back where it looked.
  Vec3 eye;
  float yaw = 0, pitch = 0;
  ASSERT_TRUE(TacticalCameraView(&eye, &yaw, &pitch));
  app->DeleteDeviceObjects();
  EXPECT_FALSE(TextureCache::IsOpen());
  EXPECT_EQ(skyPicture->deviceTexture, nullptr);
  ASSERT_EQ(app->Create(), 0);
  ASSERT_NE(gSkyManager, nullptr);
  SetTacticalCameraView(eye, yaw, pitch);
  read_ = false;
  RunFrames(app, 3);
  ASSERT_TRUE(read_);
  EXPECT_EQ(TextureCache::Find(TextureKeyKeyed("bmp\\Sky.bmp", kBlackColourKey, 1, -1)), skyPicture);
  EXPECT_NE(skyPicture->deviceTexture, nullptr);
  // The sky was made again on the new device: its blue stands at the top of
  // the view again, as on the first device, not the bare clear colour.
  EXPECT_GT(MeanOfRows(frame_, 0, kRecreatedHeight / 5).b, 60.0);
  ExpectNear(MeanOfRows(frame_, 0, kRecreatedHeight / 5), sky, 6.0, "sky on the new device");
  // And the level with it: its meshes and lightmaps came over to the new
  // device, so the ground and walls stand where they stood.
  ExpectNear(MeanOfRows(frame_, kRecreatedHeight / 2, kRecreatedHeight),
             MeanOfRows(first, kRecreatedHeight / 2, kRecreatedHeight), 6.0, "lower half on the new device");
  ExpectNear(MeanOfRows(frame_, 0, kRecreatedHeight), whole, 6.0, "view on the new device");

  ShutDownGame(app);
  EXPECT_EQ(gApp, nullptr);
}

}  // namespace
