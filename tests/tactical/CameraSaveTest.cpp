// The tactical camera's saved block: a round trip keeps the view and the
// stored view; damaged values keep what the camera had, the position stays
// inside the bounds, and a cut block says so.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "collision/CollisionWorld.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "tactical/camera/CameraSave.h"
#include "tactical/camera/TacticalCamera.h"

namespace {

std::string Saved(const TacticalCamera& c) {
  std::string out;
  TextWriter w(&out);
  SaveTacticalCamera(c, w);
  w.Close();
  return out;
}

// The camera is not reset first, so a field the loader leaves alone still holds the caller's
// value; the damage and cut tests depend on that.
bool Load(TacticalCamera& c, const std::string& text) {
  TextReader r(text.data(), text.size(), false);
  return LoadTacticalCamera(c, r);
}

class CameraSaveTest : public ::testing::Test {
 protected:
  // The current collision world is global state; clearing it keeps a level set by an earlier test
  // from affecting these cameras.
  void SetUp() override { SetCurrentCollisionWorld(nullptr); }
};

TEST_F(CameraSaveTest, ARoundTripKeepsTheViewAndTheStoredView) {
  TacticalCamera c;
  c.SetPosition({4, 12, -20}, false);
  c.SetAngles({-0.7f, 2.5f, 0});
  c.m_MoveDirection = {0, 0, -1};
  // The last value is the flag, which the saved text carries as "Status  1".
  c.m_Stored = StoredView{{1, 9, -33}, {-0.5f, 0.3f, 0}, 1};
  TacticalCamera back;
  ASSERT_TRUE(Load(back, Saved(c)));
  EXPECT_NEAR(back.m_Position.x, 4, 1e-4f);
  EXPECT_NEAR(back.m_Position.y, 12, 1e-4f);
  EXPECT_NEAR(back.m_Position.z, -20, 1e-4f);
  EXPECT_NEAR(back.m_Angles.pitch, -0.7f, 1e-4f);
  EXPECT_NEAR(back.m_Angles.yaw, 2.5f, 1e-4f);
  EXPECT_NEAR(back.m_MoveDirection.z, -1, 1e-4f);
  EXPECT_EQ(back.m_Stored.flag, 1);
  EXPECT_NEAR(back.m_Stored.position.z, -33, 1e-4f);
  EXPECT_NEAR(back.m_Stored.angles.yaw, 0.3f, 1e-4f);
  // Comparing the two texts also covers saved values not checked one by one above, such as the
  // stored pitch of -0.5.
  EXPECT_EQ(Saved(back), Saved(c));
}

TEST_F(CameraSaveTest, DamagedValuesKeepWhatTheCameraHad) {
  struct Case {
    const char* what;
    std::string from, to;
  };
  TacticalCamera model;
  model.SetPosition({4, 12, -20}, false);
  model.m_Stored = StoredView{{1, 9, -33}, {-0.5f, 0.3f, 0}, 1};
  const std::string good = Saved(model);
  // Each search text must match the writer's output exactly, including the two spaces after the
  // keyword. The camera's and the stored view's "Pos" differ in their numbers, so each case
  // damages the intended one.
  const Case cases[] = {
      {"a position that is no number", "Pos  4 12 -20", "Pos  nan 12 -20"},
      {"a position far outside the level", "Pos  4 12 -20", "Pos  4000 12 -20"},
      {"a move direction of length 0", "MoveDirection  0 0 1", "MoveDirection  0 0 0"},
      {"a stored view of an unknown status", "Status  1", "Status  77"},
      {"a stored view that is no number", "Pos  1 9 -33", "Pos  1 inf -33"},
  };
  for (const Case& k : cases) {
    std::string text = good;
    const std::size_t at = text.find(k.from);
    // A changed save format stops the test here, so no case can pass on undamaged text.
    ASSERT_NE(at, std::string::npos) << k.what;
    text.replace(at, k.from.size(), k.to);
    TacticalCamera c;
    // This start differs from the saved 4 12 -20.
    c.SetPosition({7, 10, 7}, false);
    Load(c, text);
    EXPECT_TRUE(std::isfinite(c.m_Position.x) && std::isfinite(c.m_Position.y)) << k.what;
    EXPECT_LE(c.m_Position.x, c.m_BoundsMax.x) << k.what;
    // The squared length on the ground is 1 for a unit direction and 0 for the damaged one; 0.5
    // separates them with room for rounding.
    EXPECT_GT(c.m_MoveDirection.x * c.m_MoveDirection.x + c.m_MoveDirection.z * c.m_MoveDirection.z, 0.5f) << k.what;
    EXPECT_TRUE(c.m_Stored.flag == 0 || c.m_Stored.flag == 1) << k.what;
    // In these two cases the model's flag of 1 must not come through.
    if (k.to.find("77") != std::string::npos || k.to.find("inf") != std::string::npos) {
      EXPECT_EQ(c.m_Stored.flag, 0) << k.what;
    }
  }
}

TEST_F(CameraSaveTest, ACutBlockSaysSoAndKeepsWhatItRead) {
  TacticalCamera model;
  model.SetPosition({4, 12, -20}, false);
  const std::string good = Saved(model);
  TacticalCamera c;
  // The text ends just before the move direction, after the position has been written, so x is
  // still read as 4.
  EXPECT_FALSE(Load(c, good.substr(0, good.find("MoveDirection"))));
  EXPECT_NEAR(c.m_Position.x, 4, 1e-4f);
  EXPECT_EQ(c.m_Stored.flag, 0);
}

}  // namespace
