// The sun shadow map on the recording device: the hours it runs in, the
// floor of its fade, the light's fall, the map's extent without casters, and
// the device objects it gives back before a reset.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "core/Maths.h"
#include "models/SceneModel.h"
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

// Two actors' worth of casters ahead of an eye-level camera at noon: the
// nearest stands in the middle of the map, where its shadow takes the hour's
// floor; one that leaves the map casts nothing.
TEST_F(ShadowMapTest, TheNearestCasterStandsInTheMiddleOfTheMapAtTheFloor) {
  static std::vector<SceneModel*> casters;
  struct Placed {
    Vec3 at;
    Matrix4 world;
    std::unique_ptr<SceneModel> model;
  };
  Placed placed[3] = {{{0, 0, 20}, {}, nullptr}, {{4, 0, 26}, {}, nullptr}, {{300, 0, 300}, {}, nullptr}};
  casters.clear();
  for (Placed& p : placed) {
    p.model = std::make_unique<SceneModel>(nullptr, "Actors\\Monsters\\none.act", nullptr);
    MatrixTranslation(p.world, p.at.x, p.at.y, p.at.z);
    p.model->SetWorldMatrix(&p.world);
    const float box[6] = {p.at.x - 0.3f, 0, p.at.z - 0.3f, p.at.x + 0.3f, 1.8f, p.at.z + 0.3f};
    p.model->SetBounds(box);
    casters.push_back(p.model.get());
  }
  wtest::gTestWorldEnv.casters_ = [](std::vector<ShadowCasterSource>& out, int) {
    for (SceneModel* m : casters) out.push_back({m, nullptr, m});
  };
  gRender.cameraPosition = {0, 1.7f, 0};
  MatrixLookAtLH(gRender.view, gRender.cameraPosition, {0, 1.7f, 1}, {0, 1, 0});
  ShadowMapRenderer::Create();
  ASSERT_NE(gShadowMap, nullptr);
  sky->Refresh();
  gShadowMap->Update();
  ASSERT_TRUE(gShadowMap->active);
  // The nearest's distance d across: d x 3 + 5.
  EXPECT_NEAR(gShadowMap->lightProjection.m[0][0], 2.0f / (std::sqrt(400 + 1.7f * 1.7f) * 3 + 5), 1e-6f);
  Vec3 v, c;
  Vec3TransformCoord(v, placed[0].at, gShadowMap->lightView);
  Vec3TransformCoord(c, v, gShadowMap->lightProjection);
  EXPECT_LT(std::fabs(c.x), 0.1f);
  EXPECT_LT(std::fabs(c.y), 0.1f);
  const float floor = gShadowFloor;
  EXPECT_GT(floor, 0.3f);
  EXPECT_LT(floor, 0.6f);
  int drawn = 0;
  for (ShadowCaster* s = gShadowMap->casters; s; s = s->next) {
    SCOPED_TRACE(s->model->WorldMatrix().m[3][0]);
    if (s->model == casters[0]) {
      EXPECT_LT(s->fade, floor + 0.1f);
    }
    if (s->model == casters[2]) {
      EXPECT_EQ(s->lastFrame, -1);
    }  // off the map: not drawn
    drawn += s->lastFrame == gShadowMap->frame;
  }
  EXPECT_EQ(drawn, 2);
  wtest::gTestWorldEnv.casters_ = nullptr;
  ShadowMapRenderer::Destroy();
}

}  // namespace
