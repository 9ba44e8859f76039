/*
 * Runs the sky on a recording device with a settable clock and checks both what it computes and
 * what it draws. The fixture builds one SkyManager and its lights and publishes them through
 * globals. The time-dependent tests set the clock and call Refresh, which moves the sun and takes
 * a small step. They then read the sun, light, clouds or horizon, or call Render and count the
 * logged draws.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Maths.h"
#include "world/CloudLayer.h"
#include "world/Fog.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/Lightmaps.h"
#include "world/SkyBodies.h"
#include "world/SkyDome.h"
#include "world/SkyManager.h"
#include "world/SkyParameters.h"
#include "world/WorldTestSupport.h"

namespace {

class SkyTest : public wtest::WorldTest {
 protected:
  // The order matters: the lights are published and the state blocks made before the manager is
  // built and initialised, after the base class has set up the world.
  void SetUp() override {
    wtest::WorldTest::SetUp();
    gLightManager = &lights;
    SkyManager::CreateStateBlocks();
    sky = new SkyManager;
    gSkyManager = sky;
    sky->Init();
  }
  // Undoes SetUp in reverse. The lights are switched off while gLightManager still points at them,
  // and the base class goes last.
  void TearDown() override {
    delete sky;
    gSkyManager = nullptr;
    SkyManager::ReleaseStateBlocks();
    lights.DisableAll();
    gLightManager = nullptr;
    wtest::WorldTest::TearDown();
  }
  // Recognises a dome draw by its vertex stride and by having more than 100 primitives, so a
  // smaller draw with the same stride does not count.
  std::size_t DomeDraws() const {
    std::size_t n = 0;
    for (const auto& d : device_->draws) n += d.stride == sizeof(SkyDome::Vertex) && d.call.primitiveCount > 100;
    return n;
  }
  LightManager lights;
  SkyManager* sky = nullptr;
};

TEST_F(SkyTest, TheDomeIsRefinedOnceWithinItsBudget) {
  const SkyDome& dome = *sky->Dome();
  EXPECT_LE(dome.LeafCount(), SkyDome::kBudget + 10);
  EXPECT_GT(dome.LeafCount(), SkyDome::kBudget - 10);
  EXPECT_LE(dome.SplitCount(), SkyDome::kMaxSplits);
  EXPECT_EQ(dome.Vertices().size() % 3, 0u);
  EXPECT_GT(dome.TriangleCount(), 100);
  float top = -1e9f;
  for (const SkyDome::Vertex& v : dome.Vertices()) {
    top = std::max(top, v.y);
    EXPECT_LE(std::fabs(v.x), 200.0f);
    EXPECT_LE(std::fabs(v.z), 200.0f);
  }
  EXPECT_LE(top, 20.0f);  // the paraboloid's top, 220 - 200
}

TEST_F(SkyTest, DayTwilightAndNightFollowTheSunsHeight) {
  wtest::SetTime(12, 0);
  sky->Refresh();
  EXPECT_TRUE(sky->IsSunUp());
  EXPECT_FALSE(sky->IsNight());
  EXPECT_FLOAT_EQ(sky->Daylight(), 1.0f);
  // This reference is read again after the 23:00 refresh, so sun and moon must share one
  // LightSource.
  const LightSource& light = *sky->SunLight();
  EXPECT_EQ(light.Type, kLightDirectional);
  // The light shines away from the sun, hence the minus sign. At night it comes from the opposite
  // moon, so the sign drops out.
  EXPECT_NEAR(light.Direction.y, -sky->SunHeight(), 1e-5f);
  EXPECT_FLOAT_EQ(light.Ambient[0], 0.28f);
  std::uint32_t ambient = 0;
  device_->GetRenderState(plat::d3d::D3DRS_AMBIENT, &ambient);
  EXPECT_EQ(ambient, 0x00474747u);  // (1 x 0.18 + 0.1) x 256 = 71

  device_->ClearLog();
  sky->Render(0.1f, false);
  EXPECT_EQ(DomeDraws(), 1u);

  wtest::SetTime(23, 0);
  sky->Refresh();
  EXPECT_TRUE(sky->IsNight());
  EXPECT_FLOAT_EQ(light.Diffuse[2], 0.085f);  // the moon's light
  EXPECT_NEAR(light.Direction.y, sky->SunHeight(), 1e-5f);
  device_->ClearLog();
  sky->Render(0.1f, false);
  EXPECT_EQ(DomeDraws(), 0u);
  device_->GetRenderState(plat::d3d::D3DRS_AMBIENT, &ambient);
  // With no daylight only the 0.1 is left: 0.1 x 256 = 25.6, cut to 25 = 0x19.
  EXPECT_EQ(ambient, 0x00191919u);
}

TEST_F(SkyTest, PauseStopsTheStepButNotTheClockOrARefresh) {
  wtest::SetTime(12, 0);
  sky->Refresh();
  wtest::gPaused = true;
  const float height = sky->SunHeight();
  wtest::SetTime(13, 15);
  sky->Render(20.0f, true);  // the dome's 10-second timer sees no step
  EXPECT_GT(sky->SunHeight(), height);
  // The first refresh's 0.1 s left half a puff; the paused frame adds nothing.
  const CloudLayer& clouds = *sky->Clouds();
  EXPECT_EQ(clouds.LiveCount(), 0);
  sky->Refresh();  // a refresh steps even while paused, and leaves the pause alone
  EXPECT_TRUE(wtest::gPaused);
  // The two refreshes give 0.5 + 0.5 puffs, which makes one whole puff.
  EXPECT_EQ(clouds.LiveCount(), 1);
}

TEST_F(SkyTest, CloudsAreBornFivePerSecond) {
  wtest::SetTime(12, 0);
  sky->Refresh();
  CloudLayer& clouds = *sky->Clouds();
  const int before = clouds.LiveCount();
  // Ten steps of 0.1 s are one second. With the half puff carried from the refresh the total is
  // 5.5, so rounding in the steps cannot tip the count.
  for (int frame = 0; frame < 10; ++frame) clouds.Update(0.1f, true);
  EXPECT_EQ(clouds.LiveCount() - before, 5);
  for (int i = 0; i < CloudLayer::kPuffs; ++i) {
    const CloudLayer::Puff& p = clouds.PuffAt(i);
    // A negative age marks a slot with no live puff.
    if (p.age < 0) continue;
    EXPECT_LE(std::fabs(p.position.x - clouds.EmitterCentre().x), 1200.0f + 360.0f) << i;
    EXPECT_GT(p.alphaChange, 0.0f);
    for (const auto& c : p.corners) EXPECT_GT(c.position.y, -1.0f);  // on the cap above the viewer
  }
}

TEST_F(SkyTest, ClearColourFollowsTheHorizonAndNightVision) {
  wtest::SetTime(12, 0);
  sky->Refresh();
  const float* north = sky->Dome()->HorizonColour(0);
  gRender.view = Matrix4::Identity();  // looking along +z: yaw 0, sector 0
  const std::uint32_t c = sky->GetClearColour();
  EXPECT_EQ(c >> 24, 0xFFu);
  // The horizon colour is held as floats up to 255 and is cut, not rounded, to a byte.
  EXPECT_EQ(c >> 16 & 255, std::uint32_t(int(north[0])));
  EXPECT_EQ(c & 255, std::uint32_t(int(north[2])));
  SetAlternateLighting(true);
  const std::uint32_t green = sky->GetClearColour();
  EXPECT_EQ(green & 0x00FF00FFu, 0u);
  const int sum = int(north[0]) + int(north[1]) + int(north[2]);
  // Night vision puts the sum of the three channels into green and stops at 255: 40 + 50 + 60
  // gives 150, while 100 + 90 + 80 gives 255.
  EXPECT_EQ(green, sum > 255 ? 0xFF00FF00u : 0xFF000000u | std::uint32_t(sum) << 8);
  SetAlternateLighting(false);
}

TEST_F(SkyTest, StarsAreMostlyWhiteOnTheirSphere) {
  StarField field;
  field.Init(400);
  int white = 0;
  for (int i = 0; i < StarField::kStars; ++i) {
    const StarField::Star& s = field.Stars()[i];
    EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 40.0f, 1e-3f);
    const std::uint32_t a = s.colour >> 24;
    EXPECT_GE(a, 164u);
    EXPECT_LE(a, 254u);
    white += (s.colour & 0x00FFFFFFu) == 0x00FFFFFFu;
  }
  // About 60 stars in 64 are white; the margin of 40 leaves room for the spread of the draw.
  EXPECT_NEAR(white, StarField::kStars * 60 / 64, 40);
}

TEST(SkyParametersTest, TheConsoleSetsOnlyUsableSizes) {
  // The parameters are global, so they are saved here and put back at the end. The checks between
  // do not stop the test, so the restore is reached.
  const SkyParameters saved = gSkyParameters;
  EXPECT_TRUE(SetSkyParameter("scale", 2));
  EXPECT_FLOAT_EQ(gSkyParameters.Radius(), 800.0f);
  EXPECT_FALSE(SetSkyParameter("size", 0));
  EXPECT_FALSE(SetSkyParameter("size", std::nanf("")));
  // Names are matched with their case.
  EXPECT_FALSE(SetSkyParameter("Scale", 1));
  EXPECT_TRUE(SetSkyParameter("bottom_height", -150));
  gSkyParameters = saved;
}

}  // namespace
