// The arc the throw cursor shows: where it ends against a wall, a target
// or the ground, and its time step.
#include <cmath>

#include <gtest/gtest.h>

#include "Monster/actions/Trajectory.h"
#include "tactical/controller/ControllerSprites.h"
#include "tactical/controller/ThrowArc.h"

namespace {

// A wall across x = 5 (and the open air elsewhere).
class WallQuery : public ArcQuery {
 protected:
  bool TestSegment(const Vec3& a, const Vec3& b, Vec3& at) override {
    if ((a.x - 5) * (b.x - 5) > 0 || a.x == b.x) return false;
    const float t = (5 - a.x) / (b.x - a.x);
    at = a + (b - a) * t;
    return true;
  }
};

TEST(ThrowArc, AThrowIntoAWallEndsJustAboveTheHit) {
  WallQuery wall;
  const std::vector<Vec3> arc = BuildTrajectory(wall, Vec3(0, 1.5f, 0), Vec3(10, 2, 0), nullptr, 1.0f);
  ASSERT_GE(arc.size(), 2u);
  const Vec3& end = arc.back();
  EXPECT_NEAR(end.x, 5.0f, 1e-4f);
  // The hit itself lies on the parabola at x = 5 (t = 0.5 s).
  const float hitY = 1.5f + 2 * 0.5f - 0.5f * 9.81f * 0.25f;
  EXPECT_NEAR(end.y, hitY + 0.02f, 0.05f);
}

TEST(ThrowArc, PassingTheTargetEndsAtTheTarget) {
  OpenAirQuery air;
  const Vec3 target(4, 0, 0);
  const std::vector<Vec3> arc = BuildTrajectory(air, Vec3(0, 1, 0), Vec3(5, 5, 0), &target, 1.0f);
  ASSERT_GE(arc.size(), 2u);
  EXPECT_EQ(arc.back().x, target.x);
  EXPECT_EQ(arc.back().y, target.y);
  for (std::size_t i = 0; i + 1 < arc.size(); ++i) EXPECT_LE(arc[i].x, target.x);
}

TEST(ThrowArc, StepsAndLimits) {
  OpenAirQuery air;
  // A slow throw steps 0.05 s; a launch above 100 m/s ten times finer.
  const std::vector<Vec3> slow = BuildTrajectory(air, Vec3(), Vec3(1, 0, 0), nullptr, 1.0f);
  ASSERT_GE(slow.size(), 2u);
  EXPECT_NEAR(slow[1].x, 0.05f, 1e-5f);
  const std::vector<Vec3> fast = BuildTrajectory(air, Vec3(), Vec3(150, 0, 0), nullptr, 1.0f);
  ASSERT_GE(fast.size(), 2u);
  EXPECT_NEAR(fast[1].x, 0.75f, 1e-4f);
  // Never more than 999 steps, and nothing for numbers that are not.
  EXPECT_EQ(slow.size(), 1000u);
  EXPECT_TRUE(BuildTrajectory(air, Vec3(NAN, 0, 0), Vec3(1, 0, 0), nullptr, 1).empty());
  EXPECT_TRUE(BuildTrajectory(air, Vec3(), Vec3(1, INFINITY, 0), nullptr, 1).empty());
}

// Shift with the pointer moved: an apex not set yet starts from the one a
// throw takes without it (else the first pull would stay stuck at "none"),
// and it stays within 0..30.
TEST(ThrowArc, ShiftRaisesAndLowersTheApex) {
  struct Case {
    float apex;
    int previousY, y;
    float expected;
  } const cases[] = {
      {kNoApexWanted, 300, 200, 0.8f},  // unset: 0.3 + 100 pixels up
      {kNoApexWanted, 300, 360, 0.0f},  // unset and pulled down past the ground
      {NAN, 300, 280, 0.4f},            // nonsense counts as unset
      {2.0f, 300, 320, 1.9f},           // down lowers it
      {29.9f, 300, 0, 30.0f},           // capped
      {0.0f, 0, 600, 0.0f},             // never below 0
  };
  for (const Case& c : cases)
    EXPECT_NEAR(RaisedThrowApex(c.apex, c.previousY, c.y), c.expected, 1e-5f)
        << c.apex << " " << c.previousY << "->" << c.y;
}

// The ribbon along the arc: two vertices a point, 0.04 wide across the
// path, its texture crawling with the clock; one point draws nothing.
TEST(ThrowArc, TheRibbonStraddlesThePathAndItsArrowsCrawl) {
  std::vector<RibbonVertex> strip;
  BuildTrajectoryRibbon({Vec3(1, 1, 1)}, 0, &strip);
  EXPECT_TRUE(strip.empty());
  const std::vector<Vec3> path = {Vec3(0, 1, 0), Vec3(0, 1, 2), Vec3(0, 0, 4)};
  BuildTrajectoryRibbon(path, 0, &strip);
  ASSERT_EQ(strip.size(), 6u);
  for (std::size_t i = 0; i < path.size(); ++i) {
    const RibbonVertex &a = strip[2 * i], &b = strip[2 * i + 1];
    EXPECT_EQ(a.u, 0);
    EXPECT_EQ(b.u, 1);
    // Across a path along z: the pair lies on x, centred on the point.
    EXPECT_NEAR(std::fabs(b.x - a.x), 0.04f, 1e-5f);
    EXPECT_NEAR((a.x + b.x) / 2, path[i].x, 1e-5f);
    EXPECT_NEAR((a.z + b.z) / 2, path[i].z, 1e-5f);
    EXPECT_EQ(a.v, b.v);
  }
  EXPECT_NEAR(strip[0].v, 1.0f, 1e-5f);
  EXPECT_NEAR(strip[2].v - strip[0].v, 0.02f * 2, 1e-5f);
  EXPECT_NEAR(strip[4].v - strip[2].v, 0.02f * std::sqrt(5.0f), 1e-5f);
  // Half a second on: the texture moved back along the path and the band turned.
  std::vector<RibbonVertex> later;
  BuildTrajectoryRibbon(path, 0.5f, &later);
  EXPECT_NEAR(later[0].v, 0.75f, 1e-5f);
  EXPECT_GT(std::fabs(later[1].y - later[0].y), 0.01f);
  // Straight down: the side of the last leg stays (no division by zero).
  BuildTrajectoryRibbon({Vec3(0, 2, 0), Vec3(0, 1, 0)}, 0, &strip);
  for (const RibbonVertex& v : strip) EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.z));
}

// The ribbon's clock runs with the simulation's steps alone: drawing never
// moves it, a broken step is ignored.
TEST(ThrowArc, TheRibbonClockRunsWithStepsOnly) {
  const float start = TrajectoryRibbonClock();
  DrawTrajectoryRibbon({Vec3(0, 1, 0), Vec3(0, 1, 2)});
  DrawTrajectoryRibbon({Vec3(0, 1, 0), Vec3(0, 1, 2)});
  EXPECT_EQ(TrajectoryRibbonClock(), start);
  StepTrajectoryRibbon(0.25f);
  StepTrajectoryRibbon(std::nanf(""));
  StepTrajectoryRibbon(-1);
  EXPECT_FLOAT_EQ(TrajectoryRibbonClock(), start + 0.25f);
}

}  // namespace
