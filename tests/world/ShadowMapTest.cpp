// The sun shadow map on the recording device: the hours it runs in, the
// floor of its fade, the light's fall, the map's extent without casters, and
// the device objects it gives back before a reset.
#include <gtest/gtest.h>

#include <cmath>

#include "world/LightManager.h"
#include "world/ShadowMap.h"
#include "world/SkyManager.h"
#include "world/WorldTestSupport.h"

namespace {

class ShadowMapTest : public wtest::WorldTest {
 protected:
  void SetUp() override {
    wtest::WorldTest::SetUp();
    gLightManager = &lights;
    sky = new SkyManager;
    gSkyManager = sky;
    sky->Init();
    gConfig.ShadowDetails = 1;
    ShadowMapRenderer::CreateStateBlocks();
  }
  void TearDown() override {
    ShadowMapRenderer::Destroy();
    ShadowMapRenderer::ReleaseStateBlocks();
    delete sky;
    gSkyManager = nullptr;
    lights.DisableAll();
    gLightManager = nullptr;
    wtest::WorldTest::TearDown();
  }
  LightManager lights;
  SkyManager* sky = nullptr;
};

TEST(ShadowFloor, BlendsTheHourlyDivisorsByTheMinute) {
  struct Case {
    int hour, minute;
    float divisor;
  } cases[] = {{8, 0, 2.0f}, {12, 30, 4.0f}, {15, 30, 6.0f}, {19, 59, 18.0f + 2.0f * 59 / 60}};
  for (const Case& c : cases) EXPECT_NEAR(ShadowFloorFor(c.hour, c.minute, 0.6f, 0.1f), 0.6f / c.divisor + 0.1f, 1e-5f);
}

TEST(ShadowLight, FallsAtLeastAtFortyFiveDegrees) {
  const Vec3 high = ShadowLightDirection(Vec3(0, 200, 50));
  EXPECT_NEAR(high.y, -200 / std::sqrt(200.0f * 200 + 50 * 50), 1e-5f);
  const Vec3 low = ShadowLightDirection(Vec3(150, 20, 0));  // a low sun: made to fall at 45 degrees
  EXPECT_NEAR(low.x, -std::sqrt(0.5f), 1e-5f);
  EXPECT_NEAR(low.y, -std::sqrt(0.5f), 1e-5f);
  const Vec3 none = ShadowLightDirection(Vec3(0, 0, 0));
  EXPECT_TRUE(std::isfinite(none.x) && std::isfinite(none.y));
}

TEST_F(ShadowMapTest, RunsFromEightToNineteenFiftyNineWithItsExtent) {
  ShadowMapRenderer::Create();
  ASSERT_NE(gShadowMap, nullptr);
  EXPECT_EQ(gShadowMap->width, 1024);
  ASSERT_NE(gShadowMap->depthTexture, nullptr);
  struct Case {
    int hour, minute;
    bool active;
  } cases[] = {{7, 59, false}, {8, 0, true}, {19, 59, true}, {20, 0, false}};
  for (const Case& c : cases) {
    wtest::SetTime(c.hour, c.minute);
    sky->Refresh();
    gShadowMap->Update();
    EXPECT_EQ(gShadowMap->active, c.active) << c.hour << ":" << c.minute;
  }
  // No casters: sqrt(100) x 3 + 5 across.
  wtest::SetTime(12, 0);
  sky->Refresh();
  gShadowMap->Update();
  EXPECT_NEAR(gShadowMap->lightProjection.m[0][0], 2.0f / 35.0f, 1e-6f);
  EXPECT_NEAR(Dot(gShadowMap->lightDirection, gShadowMap->lightDirection), 1.0f, 1e-5f);

  // Before a reset nothing of the default pool is left; after it the map is back.
  gShadowMap->Release();
  EXPECT_EQ(gShadowMap->colourTarget, nullptr);
  EXPECT_EQ(gShadowMap->vertexShader, 0u);
  ASSERT_TRUE(gShadowMap->Restore());
  EXPECT_NE(gShadowMap->depthTexture, nullptr);

  // The high detail takes the larger map; off makes none.
  gConfig.ShadowDetails = 3;
  ShadowMapRenderer::Create();
  ASSERT_NE(gShadowMap, nullptr);
  EXPECT_EQ(gShadowMap->width, 2048);
  EXPECT_NEAR(gShadowMap->textureAdjust.m[3][0], 0.5f / 2048 + 0.5f, 1e-7f);
  gConfig.ShadowDetails = 0;
  ShadowMapRenderer::Create();
  EXPECT_EQ(gShadowMap, nullptr);
}

}  // namespace
