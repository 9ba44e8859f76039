// The tactical camera without a level: speeds by height, the not-a-number
// guard, the pitch limit of the mouse, the saved view's flights and the
// immediate flights; on the demo level, the walls and roofs it stays off.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "core/Maths.h"
#include "support/DemoLevel.h"
#include "tactical/camera/TacticalCamera.h"

namespace {

class TacticalCameraTest : public ::testing::Test {
 protected:
  void SetUp() override { SetCurrentCollisionWorld(nullptr); }
  TacticalCamera camera_;
};

TEST_F(TacticalCameraTest, MovesFasterTheHigherItIs) {
  struct Case {
    float height, step;  // one 0.1 s step forward: speed 2 times the factor times the time
  };
  // Factor 2 at the lowest height, 12 at the highest (20 without a level).
  for (const Case c : {Case{0, 0.4f}, Case{10, 1.4f}, Case{20, 2.4f}}) {
    camera_.SetPosition(Vec3(0, c.height, 0), true);
    camera_.SetAngles(CameraAngles{-0.5f, 0, 0});
    camera_.StepForward(0.1f);
    EXPECT_NEAR(camera_.m_Position.z, c.step, 1e-4f) << "at height " << c.height;
    EXPECT_NEAR(camera_.m_Position.x, 0, 1e-5f);
  }
  // Left is the view's left: yaw 0 looks north (+z), so left is west (-x).
  camera_.SetPosition(Vec3(0, 0, 0), true);
  camera_.StepLeft(0.1f);
  EXPECT_NEAR(camera_.m_Position.x, -0.4f, 1e-4f);
}

TEST_F(TacticalCameraTest, ANotANumberNeverReachesTheCamera) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  camera_.SetPosition(Vec3(nan, nan, nan), true);
  EXPECT_EQ(camera_.m_Position.x, 0);
  EXPECT_EQ(camera_.m_Position.y, 15);
  EXPECT_EQ(camera_.m_Position.z, 0);
  camera_.SetPosition(Vec3(1, 2, 3), true);
  camera_.ZoomTo(Vec3(nan, 0, 0), 1.0f);
  camera_.Move(1, nan, true);
  EXPECT_EQ(camera_.m_Position.x, 1);
  EXPECT_EQ(camera_.m_Position.z, 3);
  // Outside the bounds it is held at their edge.
  Vec3 far(500, 80, -500);
  camera_.ClampToBounds(far);
  EXPECT_EQ(far.x, 100);
  EXPECT_EQ(far.y, 20);
  EXPECT_EQ(far.z, -100);
}

TEST_F(TacticalCameraTest, TheMouseTurnsAndStopsShortOfStraightDown) {
  CameraFrameInput in;
  in.rightHeld = true;
  EXPECT_TRUE(camera_.MouseTurn(in, 0, 0, false));  // no motion: idle
  EXPECT_FALSE(camera_.MouseTurn(in, 0, -100000, false));
  EXPECT_FLOAT_EQ(camera_.m_Angles.pitch, -TacticalCamera::kMaxMousePitch);
  EXPECT_FALSE(camera_.MouseTurn(in, 0, 100000, false));
  EXPECT_FLOAT_EQ(camera_.m_Angles.pitch, TacticalCamera::kMaxMousePitch);
  // Look mode: the yaw follows the mouse and stays within one turn.
  const float yaw = camera_.m_Angles.yaw;
  camera_.MouseTurn(in, -100, 0, false);
  EXPECT_NEAR(camera_.m_Angles.yaw, std::fmod(yaw - 0.2f + 6.2831853f, 6.2831853f), 1e-4f);
  // Orbit mode (the middle button): the eye goes round the pivot and keeps its distance.
  in.rightHeld = false;
  in.middleHeld = true;
  camera_.SetPosition(Vec3(0, 5, -10), true);
  camera_.m_OrbitPivot = Vec3(0, 0, 0);
  camera_.MouseTurn(in, 500, 0, false);
  EXPECT_NEAR(std::hypot(camera_.m_Position.x, camera_.m_Position.z), 10.0f, 1e-3f);
  EXPECT_GT(std::fabs(camera_.m_Position.x), 1.0f);
  EXPECT_FLOAT_EQ(camera_.m_Position.y, 5);
  // Nothing held: nothing turns.
  in.middleHeld = false;
  EXPECT_TRUE(camera_.MouseTurn(in, 500, 500, false));
}

TEST_F(TacticalCameraTest, TheSavedViewKeyFliesThereAndBack) {
  camera_.SetPosition(Vec3(10, 8, 10), true);
  camera_.SetAngles(CameraAngles{-0.4f, 1.0f, 0});
  EXPECT_EQ(camera_.ReturnToSavedView(), nullptr);  // nothing stored yet
  camera_.SaveView(false);
  camera_.SetPosition(Vec3(-20, 12, 40), true);
  camera_.SetAngles(CameraAngles{-0.9f, 4.0f, 0});
  camera_.SaveView(true);  // a flight runs: the stored view stays
  for (const Vec3 goal : {Vec3(10, 8, 10), Vec3(-20, 12, 40)}) {
    std::unique_ptr<CameraPath> path = camera_.ReturnToSavedView();
    ASSERT_NE(path, nullptr);
    int frames = 0;
    while (path->Step(1.0f / 30, false) && frames < 3000) ++frames;
    EXPECT_LT(frames, 3000);
    EXPECT_NEAR(camera_.m_Position.x, goal.x, 1e-3f);
    EXPECT_NEAR(camera_.m_Position.y, goal.y, 1e-3f);
    EXPECT_NEAR(camera_.m_Position.z, goal.z, 1e-3f);
  }
  EXPECT_NEAR(camera_.m_Angles.yaw, 4.0f, 1e-3f);
}

TEST_F(TacticalCameraTest, ImmediateFlightsEndEveryNodeInOneFrame) {
  CameraPath path(camera_);
  path.BuildTo(Vec3(50, 10, 60), CameraAngles{-0.3f, 2.0f, 0}, nullptr);
  const std::size_t nodes = path.NodeCount();
  ASSERT_GT(nodes, 0u);
  std::size_t steps = 1;
  while (path.Step(0.0f, true)) ++steps;
  EXPECT_EQ(steps, nodes);
  EXPECT_NEAR(camera_.m_Position.x, 50, 1e-3f);
  EXPECT_NEAR(camera_.m_Position.z, 60, 1e-3f);
  EXPECT_NEAR(camera_.m_Angles.pitch, -0.3f, 1e-3f);
}

// A step whose way runs into a wall or a roof of the demo level leaves the
// camera exactly where it was; the same step in the open moves it.
TEST(TacticalCameraOnDemo, AStepIntoAWallOrRoofLeavesTheCameraWhereItWas) {
  HeadlessWorld level;
  ASSERT_TRUE(level.Load(DemoMembers()));
  SetCurrentCollisionWorld(&level);
  constexpr float kNorth = 0, kEast = -1.5707964f, kSouth = 3.1415927f;
  enum Step { kForward, kLeft, kDown };
  const struct {
    const char* what;
    Vec3 eye;
    float yaw;
    Step step;
    bool blocked;
  } cases[] = {
      {"north wall ahead", {0, 1.5f, 29.3f}, kNorth, kForward, true},
      {"east wall on the left", {29.3f, 1.5f, 0}, kSouth, kLeft, true},
      {"the house's south wall ahead", {11, 2.0f, 4.5f}, kNorth, kForward, true},
      {"the house roof's edge ahead", {4.3f, 6.1f, 9}, kEast, kForward, true},
      {"down onto the house roof", {11, 6.5f, 9}, kNorth, kDown, true},
      {"down onto the shed roof", {-17, 3.9f, 13}, kNorth, kDown, true},
      {"the open yard ahead", {0, 1.5f, 0}, kNorth, kForward, false},
      {"down over the open yard", {0, 6.5f, 0}, kNorth, kDown, false},
  };
  for (const auto& c : cases) {
    TacticalCamera camera;
    camera.SetPosition(c.eye, true);
    camera.SetAngles(CameraAngles{-0.3f, c.yaw, 0});
    const Vec3 before = camera.m_Position;
    for (int i = 0; i < 5; ++i) {
      if (c.step == kForward) camera.StepForward(0.05f);
      if (c.step == kLeft) camera.StepLeft(0.05f);
      if (c.step == kDown) camera.StepDown(0.05f);
    }
    const Vec3 after = camera.m_Position;
    if (c.blocked) {
      EXPECT_EQ(after.x, before.x) << c.what;
      EXPECT_EQ(after.y, before.y) << c.what;
      EXPECT_EQ(after.z, before.z) << c.what;
    } else {
      EXPECT_GT(Vec3LengthSq(after - before), 0.01f) << c.what;
    }
  }
  SetCurrentCollisionWorld(nullptr);
}

}  // namespace
