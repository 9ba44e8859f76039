// The camera shake of explosions: distance delays and weakens it, an id
// shakes once, it dies away and leaves the camera exactly as it was.
#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tactical/camera/CameraShake.h"
#include "tactical/camera/TacticalCamera.h"

namespace {

struct Case {
  const char* what;
  float distance;
  float amplitude;  // expected amplitude of the impulse
  float delay;      // expected delay
};

TEST(CameraShake, DistanceSetsAmplitudeAndDelay) {
  const Case cases[] = {
      {"at the camera", 0, 100, 0},
      {"150 away: half the strength to the fourth", 150, 100 * 0.0625f, 150 / 256.0f},
      {"256 away: a second late", 256, 100 * 0.00046272766f, 1.0f},
      {"300 away: nothing", 300, 0, 300 / 256.0f},
      {"far beyond", 5000, 0, 5000 / 256.0f},
  };
  int id = 0;
  for (const Case& c : cases) {
    TacticalCamera cam;
    cam.m_Position = Vec3(0, 10, 0);
    CameraShake s;
    s.Add(Vec3(c.distance, 10, 0), 100, 3, ++id, &cam);
    ASSERT_EQ(s.Impulses().size(), 1u) << c.what;
    EXPECT_NEAR(s.Impulses()[0].Amplitude, c.amplitude, c.amplitude * 0.01f + 1e-4f) << c.what;
    EXPECT_NEAR(s.Impulses()[0].Delay, c.delay, 1e-4f) << c.what;
  }
}

TEST(CameraShake, AnIdShakesOnceUntilCleared) {
  TacticalCamera cam;
  CameraShake s;
  s.Add(cam.m_Position + Vec3(5, 0, 0), 100, 3, 7, &cam);
  s.Add(cam.m_Position + Vec3(5, 0, 0), 100, 3, 7, &cam);
  EXPECT_EQ(s.Impulses().size(), 1u);
  // A loaded save repeats ids: after a clear they shake again.
  s.Clear();
  EXPECT_TRUE(s.Impulses().empty());
  s.Add(cam.m_Position + Vec3(5, 0, 0), 100, 3, 7, &cam);
  EXPECT_EQ(s.Impulses().size(), 1u);
}

TEST(CameraShake, ItShakesThenLeavesTheAnglesAsTheyWere) {
  TacticalCamera cam;
  cam.m_Angles = CameraAngles{-0.7f, 0.3f, 0};
  const CameraAngles before = cam.m_Angles;
  CameraShake s;
  // Without impulses nothing moves.
  for (int i = 0; i < 10; ++i) s.Step(0.02f, &cam);
  EXPECT_EQ(cam.m_Angles.pitch, before.pitch);
  EXPECT_EQ(cam.m_Angles.roll, before.roll);
  // Beside the camera, so that the shake shows in the pitch.
  s.Add(cam.m_Position + Vec3(0, 0, 10), 100, 3, 1, &cam);
  float largest = 0;
  for (int i = 0; i < 20; ++i) {
    s.Step(0.01f, &cam);
    largest = std::max(largest, std::fabs(cam.m_Angles.pitch - before.pitch) + std::fabs(cam.m_Angles.roll));
  }
  EXPECT_GT(largest, 0.001f);
  for (int i = 0; i < 400; ++i) s.Step(0.01f, &cam);
  EXPECT_TRUE(s.Impulses().empty());
  EXPECT_NEAR(cam.m_Angles.pitch, before.pitch, 1e-6f);
  EXPECT_NEAR(cam.m_Angles.roll, before.roll, 1e-6f);
  EXPECT_EQ(cam.m_Angles.yaw, before.yaw);
}

TEST(CameraShake, AFarBlastWaitsItsDelayAndEndsAfterItsDuration) {
  TacticalCamera cam;
  cam.m_Position = Vec3(0, 10, 0);
  CameraShake s;
  s.Add(Vec3(0, 10, 256), 100, 3, 1, &cam);
  const CameraAngles before = cam.m_Angles;
  for (int i = 0; i < 95; ++i) s.Step(0.01f, &cam);
  EXPECT_EQ(cam.m_Angles.pitch, before.pitch) << "shook before its delay";
  for (int i = 0; i < 200; ++i) s.Step(0.01f, &cam);
  EXPECT_EQ(s.Impulses().size(), 1u);
  for (int i = 0; i < 10; ++i) s.Step(0.01f, &cam);
  EXPECT_TRUE(s.Impulses().empty()) << "three seconds after it was added, delay included";
}

}  // namespace
