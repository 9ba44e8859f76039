// The menu buttons' pointer kick: it lands within the asked ranges, glides
// back home over the frames, is given up when the player moves far, goes
// straight home on UndoShake and when the mode is left, and leaves the
// game's generator alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Random.h"
#include "platform/window/Window.h"
#include "tactical/NoGameHost.h"
#include "tactical/controller/Controller.h"

namespace {

struct StepHost : NoGameHost {
  float RealTimeStep() override { return 0.02f; }
};

int CursorX() {
  int x = 0, y = 0;
  plat::window::GetCursorPos(&x, &y);
  return x;
}
int CursorY() {
  int x = 0, y = 0;
  plat::window::GetCursorPos(&x, &y);
  return y;
}

TEST(CursorShake, KickedWithinRangeAndGlidesHome) {
  StepHost host;
  Controller c(host);
  for (int round = 0; round < 20; ++round) {
    plat::window::SetCursorPos(300, 200);
    c.FollowCursor();
    const std::uint32_t game = RandomState();
    c.ShakeCursor(10, -18, 18, -10);
    EXPECT_EQ(RandomState(), game) << "the kick drew from the game's generator";
    ASSERT_TRUE(c.CursorShaken());
    const int dx = CursorX() - 300, dy = CursorY() - 200;
    EXPECT_GE(dx, 10);
    EXPECT_LT(dx, 18);
    EXPECT_GE(dy, -18);
    EXPECT_LT(dy, -10);
    int frames = 0, lastDistance = std::abs(dx) + std::abs(dy);
    while (c.CursorShaken() && frames < 200) {
      c.HandleMouse(false);
      const int distance = std::abs(CursorX() - 300) + std::abs(CursorY() - 200);
      EXPECT_LT(distance, lastDistance) << "frame " << frames << " did not move toward home";
      lastDistance = distance;
      ++frames;
    }
    EXPECT_FALSE(c.CursorShaken());
    EXPECT_EQ(CursorX(), 300);
    EXPECT_EQ(CursorY(), 200);
    EXPECT_GT(frames, 1) << "it jumped home instead of gliding";
  }
  c.Shutdown();
}

TEST(CursorShake, UndoAMoveAwayAndLeavingTheModeEndIt) {
  StepHost host;
  Controller c(host);
  plat::window::SetCursorPos(300, 200);
  c.FollowCursor();
  c.ShakeCursor(10, -18, 18, -10);
  c.UndoShake();
  EXPECT_FALSE(c.CursorShaken());
  EXPECT_EQ(CursorX(), 300);
  EXPECT_EQ(CursorY(), 200);
  // The player moves the pointer far away: it goes home, the kick is over.
  c.ShakeCursor(10, -18, 18, -10);
  plat::window::SetCursorPos(500, 400);
  c.HandleMouse(false);
  EXPECT_FALSE(c.CursorShaken());
  EXPECT_EQ(CursorX(), 300);
  // Another mode: straight home.
  c.ShakeCursor(10, -18, 18, -10);
  c.SetMode(c.Mode() == kModeControl ? kModeIdle : kModeControl, nullptr, false);
  EXPECT_FALSE(c.CursorShaken());
  EXPECT_EQ(CursorX(), 300);
  EXPECT_EQ(CursorY(), 200);
  c.Shutdown();
}

}  // namespace
