/*
 * Checks the sun model as plain functions of the time of day, with no device or world. At turns a
 * clock time into seconds and gathers the results of ComputeSunState, and the tests compare them
 * with known positions, colours and daylight limits.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/Maths.h"
#include "world/SunModel.h"

namespace {

struct Sun {
  Vec3 sun, moon;
  float colour[3], moonColour[4], ambient;
  bool sunOn, moonOn;
};

// Takes clock time and passes seconds since midnight: 14:25 is 865 minutes, or 51900 s.
Sun At(int hour, int minute) {
  Sun s{};
  ComputeSunState(float((hour * 60 + minute) * 60), &s.sun, &s.moon, s.colour, s.moonColour, &s.ambient, &s.sunOn,
                  &s.moonOn);
  return s;
}

TEST(SunModelTest, TheSunFollowsTheTiltedSphereThroughTheDay) {
  const Sun origin = At(14, 25);
  EXPECT_NEAR(origin.sun.x, -0.7147f, 1e-4f);
  EXPECT_NEAR(origin.sun.y, 0.6667f, 1e-4f);
  EXPECT_NEAR(origin.sun.z, 0.2113f, 1e-4f);
  EXPECT_FLOAT_EQ(SkyAngle(14 * 3600 + 25 * 60), 0.0f);
  // Highest at 13:15, rising at 7:15 and setting at 19:15.
  EXPECT_NEAR(At(13, 15).sun.y, 0.699f, 1e-3f);
  // An hour to each side of 13:15 must be lower, which pins the peak between them.
  EXPECT_GT(At(13, 15).sun.y, At(12, 15).sun.y);
  EXPECT_GT(At(13, 15).sun.y, At(14, 15).sun.y);
  EXPECT_NEAR(At(7, 15).sun.y, 0.0f, 0.01f);
  EXPECT_NEAR(At(19, 15).sun.y, 0.0f, 0.01f);
  // Night (height at most -0.3) from about 20:57 to 5:34.
  EXPECT_GT(At(20, 55).sun.y, -0.3f);
  EXPECT_LE(At(21, 0).sun.y, -0.3f);
  EXPECT_LE(At(5, 32).sun.y, -0.3f);
  EXPECT_GT(At(5, 37).sun.y, -0.3f);
  // The moon stands opposite.
  const Sun night = At(23, 0);
  EXPECT_FLOAT_EQ(night.moon.x, -night.sun.x);
  EXPECT_FLOAT_EQ(night.moon.y, -night.sun.y);
}

TEST(SunModelTest, ColoursAndGroupsByDaylight) {
  const Sun night = At(23, 0);
  EXPECT_EQ(night.colour[0], 0.0f);
  EXPECT_EQ(night.colour[2], 0.0f);
  EXPECT_FLOAT_EQ(night.ambient, 0.1f);
  EXPECT_FALSE(night.sunOn);
  EXPECT_TRUE(night.moonOn);
  EXPECT_FLOAT_EQ(night.moonColour[2], 0.085f);

  const Sun noon = At(12, 0);
  // How far the sun stands below 0.8. At noon it is about 0.14, so red is near 210 and blue near
  // 176 before the division by 255.
  const float l = 0.8f - noon.sun.y;
  EXPECT_NEAR(noon.colour[0], (200 + l * 37 / 0.5f) / 255, 1e-5f);
  EXPECT_NEAR(noon.colour[2], (190 - l * 49 / 0.5f) / 255, 1e-5f);
  EXPECT_FLOAT_EQ(noon.ambient, 0.28f);
  EXPECT_TRUE(noon.sunOn);
  EXPECT_FALSE(noon.moonOn);

  // Twilight: red falls with daylight first.
  const Sun dusk = At(19, 45);
  const float d = DaylightFor(dusk.sun.y);
  // At 0 or 1 the power of 1.5 changes nothing, so the green check needs a value strictly between.
  ASSERT_GT(d, 0.0f);
  ASSERT_LT(d, 1.0f);
  EXPECT_NEAR(dusk.colour[0], d * 237 / 255, 1e-5f);
  // Green fades faster than red: at d = 0.25 red keeps a quarter of 237, green an eighth of 195.
  EXPECT_NEAR(dusk.colour[1], std::pow(d, 1.5f) * 195 / 255, 1e-5f);
  EXPECT_TRUE(dusk.sunOn && dusk.moonOn);
}

TEST(SunModelTest, DaylightClampsAndNotANumberIsNight) {
  EXPECT_EQ(DaylightFor(-0.3f), 0.0f);
  EXPECT_EQ(DaylightFor(0.3f), 1.0f);
  // Height 0 lies midway between the limits -0.3 and 0.3.
  EXPECT_FLOAT_EQ(DaylightFor(0.0f), 0.5f);
  EXPECT_EQ(DaylightFor(std::nanf("")), 0.0f);
}

}  // namespace
