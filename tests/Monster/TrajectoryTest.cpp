#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "Monster/actions/Trajectory.h"
#include "core/Maths.h"
#include "core/Random.h"

namespace {

constexpr float kG = 9.81f;

// The low arc's angle from the closed form; NaN when out of reach.
float ClosedLowAngle(float v, float h, float x) {
  const float disc = v * v * v * v - kG * (kG * x * x + 2 * h * v * v);
  if (disc < 0) return NAN;
  return std::atan((v * v - std::sqrt(disc)) / (kG * x));
}

// Height of a flight from the origin at horizontal distance x.
float HeightAt(const Vec3& velocity, float x) {
  const float q = std::hypot(velocity.x, velocity.z);
  const float t = x / q;
  return velocity.y * t - 0.5f * kG * t * t;
}

TEST(Trajectory, LowArcMatchesTheClosedFormUphillFlatAndDown) {
  struct Case {
    float v, h, x;
  };
  const Case cases[] = {{20, 0, 30}, {20, 0, 5}, {20, -3, 12}, {20, -6, 35},  {20, 2, 8},
                        {20, 4, 25}, {15, 1, 3}, {25, 8, 20},  {14, 0.5f, 12}};
  for (const Case& c : cases) {
    float angle, best;
    int branch;
    ASSERT_GE(FindLaunchAngle(c.v, c.h, c.x, angle, best, branch, 1, false), c.x) << c.h << " " << c.x;
    const float expected = ClosedLowAngle(c.v, c.h, c.x);
    ASSERT_TRUE(std::isfinite(expected));
    // Within 0.1 of the distance, on the branch the search chose.
    EXPECT_NEAR(RangeForLaunch(angle, c.v, c.h, branch, 1), c.x, 0.1f) << c.h << " " << c.x;
    EXPECT_NEAR(angle, expected, 0.02f) << "v " << c.v << " h " << c.h << " x " << c.x;
  }
}

TEST(Trajectory, HighArcStaysBetween45And75Degrees) {
  float angle, best;
  int branch;
  ASSERT_GE(FindLaunchAngle(20, 0, 30, angle, best, branch, 1, true), 30);
  EXPECT_GT(angle, 0.785f);
  EXPECT_LE(angle, kHighArcLimit);
  EXPECT_NEAR(RangeForLaunch(angle, 20, 0, 1, 1), 30, 0.1f);
  // The closed form's high angle for h = 0 is 90 degrees less the low one.
  EXPECT_NEAR(angle, 1.5707964f - ClosedLowAngle(20, 0, 30), 0.01f);
}

TEST(Trajectory, OutOfReachAndTooHigh) {
  float angle, best;
  int branch;
  // 20 m/s reaches at most 40.8 m: the best angle comes back with the range.
  const float greatest = FindLaunchAngle(20, 0, 60, angle, best, branch, 1, false);
  EXPECT_GT(greatest, 35);
  EXPECT_LT(greatest, 41);
  EXPECT_EQ(angle, best);
  // Too high to climb to at all.
  EXPECT_EQ(FindLaunchAngle(5, 10, 3, angle, best, branch, 1, false), -1);
  EXPECT_EQ(LaunchSpeedForAngle(0, 10, 1), -1);  // flat never climbs
  EXPECT_EQ(RangeForLaunch(0.1f, 5, 10, 1, 1), -1);
}

TEST(Trajectory, PlayerThrowLandsOnTheTargetWithinTopSpeed) {
  OpenAirQuery q;
  struct Case {
    Vec3 target;
    float apex;
  };
  const Case cases[] = {{{0, 0, 10}, kNoApexWanted}, {{3, -2, 8}, 1.0f}, {{0, 1.5f, 6}, 0.3f}, {{0, 0, 1}, 2.0f}};
  for (const Case& c : cases) {
    ThrowRange range;
    range.wantedApex = c.apex;
    ArcSolution s;
    ASSERT_TRUE(SolveThrow(q, {0, 0, 0}, c.target, {0, 0, 1}, 13.85f, &range, s));
    EXPECT_LE(s.speed, 13.85f + 1e-3f);
    const float x = std::hypot(c.target.x, c.target.z);
    EXPECT_NEAR(HeightAt(s.velocity, x), c.target.y, 0.15f) << c.target.z;
    EXPECT_GE(range.apex.y, 0);
  }
}

TEST(Trajectory, AThrowOutOfReachUsesTopSpeedAndFallsShort) {
  OpenAirQuery q;
  ThrowRange range;
  ArcSolution s;
  ASSERT_TRUE(SolveThrow(q, {0, 0, 0}, {0, 0, 60}, {0, 0, 1}, 13.85f, &range, s));
  EXPECT_LE(s.speed, 13.85f + 1e-3f);
  EXPECT_LT(HeightAt(s.velocity, 60), -1.0f);  // comes down before 60 m
}

TEST(Trajectory, AHeavyItemFliesAtSeventyPercentOfTheStrengthSpeed) {
  EXPECT_NEAR(ThrowTopSpeed(13.85f, 1000), 13.85f * 0.70710678f, 1e-3f);
  EXPECT_NEAR(ThrowTopSpeed(13.85f, 200), 13.85f, 1e-4f);
  EXPECT_NEAR(ThrowTopSpeed(13.85f, NAN), 13.85f, 1e-4f);
}

TEST(Trajectory, BotThrowHitsAFloorTarget) {
  PlaneQuery floor(0);
  ArcSolution s;
  ASSERT_TRUE(SolveThrow(floor, {0, 1.2f, 0}, {0, 0, 12}, {0, 0, 1}, 13.85f, nullptr, s));
  Vec3 end;
  ASSERT_GE(TraceArcToObstacle(floor, {0, 1.2f, 0}, s.velocity, end), 0);
  EXPECT_NEAR(end.z, 12, 0.3f);
  EXPECT_GT(floor.tests, 0);
}

TEST(Trajectory, LaunchPullsAFarTargetBackAndASnapFliesHigh) {
  OpenAirQuery q;
  ArcSolution s;
  // 20 m/s reaches about 40.8 m on the flat.
  ASSERT_TRUE(SolveLaunch(q, {0, 0, 0}, {0, 0, 100}, {0, 0, 1}, 20, 1, false, s));
  EXPECT_GT(s.target.z, 35);
  EXPECT_LT(s.target.z, 41);
  ArcSolution snap;
  ASSERT_TRUE(SolveLaunch(q, {0, 0, 0}, {0, 0, 10}, {0, 0, 1}, 76 * 0.31f, 1, true, snap));
  EXPECT_GE(snap.angle, 0.785f);
  EXPECT_NEAR(std::sqrt(LengthSq(snap.velocity)), 76 * 0.31f, 1e-3f);
  // A wall in the way cuts the target.
  PlaneQuery wallFloor(0.5f);
  ArcSolution cut;
  ASSERT_TRUE(SolveLaunch(wallFloor, {0, 1, 0}, {0, 0, 20}, {0, 0, 1}, 30, 1, false, cut));
  EXPECT_NEAR(cut.target.y, 0.5f, 1e-3f);
}

// A landing trace gives up early on a flight that never climbs to the
// landing height; it must agree with stepping all 100 s, also for landing
// heights a hair above or below the top and for far-off release heights.
TEST(Trajectory, LandingTraceAgreesWithFullStepping) {
  auto fullSteps = [](const Vec3& start, const Vec3& v, float landingY, Vec3& out) {
    Vec3 prev = start;
    for (int i = 1; i <= 2000; ++i) {
      const float t = 0.05f * float(i);
      const Vec3 p{start.x + v.x * t, start.y + v.y * t - 4.905f * t * t, start.z + v.z * t};
      if (p.y <= landingY && prev.y > landingY) {
        const float f = (prev.y - landingY) / (prev.y - p.y);
        out = prev + (p - prev) * f;
        return t - 0.05f * (1 - f);
      }
      prev = p;
    }
    return -1.0f;
  };
  OpenAirQuery q;
  int landed = 0, missed = 0;
  for (float startY : {0.0f, 1.6f, -40.0f, 3000.0f}) {
    for (float vy : {-3.0f, 0.0f, 0.05f, 2.43f, 9.5f, 20.9f}) {
      const float top = startY + (vy > 0 ? vy * vy / (2 * kG) : 0);
      for (float above : {-5.0f, -1e-3f, -1e-5f, 0.0f, 1e-5f, 1e-3f, 0.3f, 48.4f}) {
        const Vec3 start{1, startY, 2}, v{3, vy, -4};
        Vec3 fast{}, slow{};
        const float tf = TraceArc(q, start, v, top + above, true, fast);
        const float ts = fullSteps(start, v, top + above, slow);
        EXPECT_EQ(tf, ts) << startY << " " << vy << " " << above;
        if (ts < 0) {
          ++missed;
          continue;
        }
        ++landed;
        EXPECT_EQ(fast.x, slow.x);
        EXPECT_EQ(fast.y, slow.y);
        EXPECT_EQ(fast.z, slow.z);
      }
    }
  }
  EXPECT_GT(landed, 0);
  EXPECT_GT(missed, 0);
}

TEST(Trajectory, DegenerateInputsStayFiniteOrAreRefused) {
  OpenAirQuery q;
  ArcSolution s;
  ThrowRange range;
  // Straight down: the target moves 0.01 ahead on the heading.
  ASSERT_TRUE(SolveThrow(q, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}, 13.85f, &range, s));
  EXPECT_TRUE(Finite(s.velocity));
  EXPECT_GE(s.velocity.x, 0);
  range.wantedApex = NAN;
  ASSERT_TRUE(SolveThrow(q, {0, 1, 0}, {0, 0, 5}, {0, 0, 1}, 13.85f, &range, s));
  EXPECT_TRUE(std::isfinite(range.apex.y));
  range.wantedApex = -4;
  EXPECT_TRUE(SolveThrow(q, {0, 1, 0}, {0, 0, 5}, {0, 0, 1}, 13.85f, &range, s));
  EXPECT_FALSE(SolveThrow(q, {0, 1, 0}, {0, 0, 5}, {0, 0, 1}, 0, &range, s));
  EXPECT_FALSE(SolveThrow(q, {0, 1, 0}, {NAN, 0, 5}, {0, 0, 1}, 10, nullptr, s));
  EXPECT_FALSE(SolveLaunch(q, {0, 1, 0}, {0, 0, 5}, {0, 0, 1}, 0, 1, false, s));
  EXPECT_FALSE(SolveLaunch(q, {0, 1, 0}, {0, 0, 5}, {0, 0, 1}, -3, 1, false, s));
  ASSERT_TRUE(SolveLaunch(q, {0, 1, 0}, {0, 1, 0}, {0, 0, 0}, 30, 0.1f, false, s));
  EXPECT_TRUE(Finite(s.velocity));
}

TEST(Trajectory, ScatterBoundsOverManySeeds) {
  // With HWP 100 and snap aiming the point moves within 0.015 of the distance;
  // with HWP 0 and rough aiming within 0.325.
  struct Case {
    int hwp, aim;
    float bound;
  };
  const Case cases[] = {{100, 1, 0.015f}, {0, 2, 0.325f}, {50, 3, 0.13f}};
  for (const Case& c : cases) {
    float factor = 0;
    const float spread = LaunchSpread(c.hwp, c.aim, &factor);
    EXPECT_NEAR(spread, c.bound, 1e-4f);
    float most = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
      SeedRandom(seed);
      const float r1 = RandomFloat(), r2 = RandomFloat(), r3 = RandomFloat();
      const Vec3 u = ScatterDirection(r1, r2);
      EXPECT_NEAR(LengthSq(u), 1, 1e-4f);
      most = std::fmax(most, r3 * spread);
    }
    EXPECT_LE(most, c.bound);
    EXPECT_GT(most, c.bound * 0.95f);
  }
  EXPECT_FLOAT_EQ(ThrowSpread(100, false), 0.05f);
  EXPECT_FLOAT_EQ(ThrowSpread(0, false), 0.25f);
  EXPECT_FLOAT_EQ(ThrowSpread(0, true), 0);
}

}  // namespace
