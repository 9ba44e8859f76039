// The controller's modes and their stack: a push and a pop restore the mode,
// the stack is bounded, the lock refuses modes, the screenshot name; the
// frame's copy of the main selected actor's position.
#include <gtest/gtest.h>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "tactical/NoGameHost.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/controller/Controller.h"

namespace {

TEST(ControllerModes, PushAndPopRestoreEveryMode) {
  NoGameHost host;
  Controller c(host);
  EXPECT_EQ(c.Mode(), kModeIdle);
  EXPECT_FALSE(c.PopMode());  // an empty stack leaves the mode as it is
  EXPECT_EQ(c.Mode(), kModeIdle);
  // Every mode number goes on the stack and comes back in reverse order.
  for (int mode = 1; mode <= 27; ++mode) c.Push(mode);
  EXPECT_EQ(c.StackDepth(), 27u);
  for (int mode = 26; mode >= 0; --mode) {
    ASSERT_TRUE(c.PopMode());
    // The target mode without a target under the cursor aims at a point; a
    // menu is never reopened by a pop (the pointer is over a control).
    EXPECT_EQ(c.Mode(), mode == kModeTarget ? kModeAim : mode == kModeMenu ? kModeControl : mode);
  }
  EXPECT_FALSE(c.HasSavedModes());
}

// A mode left for a while comes back with its data: the actor it was about
// and the throw's apex; the modes that keep nothing start afresh.
TEST(ControllerModes, APayloadSurvivesAPushAndAPop) {
  NoGameHost host;
  Controller c(host);
  const struct {
    int mode;
    bool keeps;
  } cases[] = {{kModeOwnActor, true},   {kModeTarget, true}, {kModeSweep, true},    {kModeThrow, true},
               {kModeHandToHand, true}, {kModeKnife, true},  {kModeMeasure, true},  {kModeIdle, false},
               {kModeUse, false},       {kModeFrame, false}, {kModeOffLevel, false}};
  for (const auto& k : cases) {
    c.SetMode(kModeMove, nullptr, false);
    ControllerPayload p;
    p.subject = 42;
    p.throwArc = 7.5f;
    c.EnterModeWith(k.mode, &p);
    ASSERT_EQ(c.Mode(), k.mode);
    c.Push(kModeControl);
    ASSERT_EQ(c.Mode(), kModeControl);
    EXPECT_EQ(c.SubjectId(), -1) << "mode " << k.mode << ": the control mode inherited the subject";
    ASSERT_TRUE(c.PopMode());
    ASSERT_EQ(c.Mode(), k.mode);
    EXPECT_EQ(c.SubjectId(), k.keeps ? 42 : -1) << "mode " << k.mode;
    EXPECT_EQ(c.ThrowArcParameter(), k.keeps ? 7.5f : 1000000.0f) << "mode " << k.mode;
  }
  c.Shutdown();
}

TEST(ControllerModes, ALeakedPushDropsTheOldestSavedMode) {
  NoGameHost host;
  Controller c(host);
  c.SetMode(kModeMove, nullptr, false);
  for (int i = 0; i < 1000; ++i) {
    c.Push(i % 2 ? kModeControl : kModeMove);
  }
  EXPECT_EQ(c.StackDepth(), Controller::kMaxStack);
  c.Shutdown();
  EXPECT_EQ(c.StackDepth(), 0u);
}

// The item on the cursor, the carried panels and the graph drag hold the
// automatic camera still; any other mode lets it act again.
TEST(ControllerModes, DragsAndTheMenuSwitchTheAutomaticCameraOff) {
  NoGameHost host;
  Controller c(host);
  const struct {
    int mode;
    bool enabled;
  } cases[] = {{kModeMove, true},    {kModeItemOnCursor, false}, {kModeAim, true},  {cmInventoryDrag, false},
               {kModeControl, true}, {cmGraphDrag, false},       {kModeFrame, true}};
  for (const auto& k : cases) {
    c.SetMode(k.mode, nullptr, false);
    ASSERT_EQ(c.Mode(), k.mode);
    EXPECT_EQ(TheAutoCamera().Enabled(), k.enabled) << "mode " << k.mode;
  }
  c.Shutdown();
  TheAutoCamera().Enable();
}

TEST(ControllerModes, ALockedModeRefusesOthers) {
  NoGameHost host;
  Controller c(host);
  c.LockMode(8);
  EXPECT_EQ(c.Mode(), 8);
  c.SetMode(kModeMove, nullptr, false);
  EXPECT_EQ(c.Mode(), 8);  // refused
  c.SetMode(kModeAim, nullptr, false);
  EXPECT_EQ(c.Mode(), kModeAim);  // the aim modes go together
  c.SetMode(kModeControl, nullptr, false);
  EXPECT_EQ(c.Mode(), kModeControl);  // the interface always
  c.Unlock();
  c.SetMode(kModeMove, nullptr, false);
  EXPECT_EQ(c.Mode(), kModeMove);
}

TEST(ControllerModes, WithoutAScreenNothingIsConsumed) {
  NoGameHost host;
  Controller c(host);
  for (InputCode code : {InputCode::ButtonRelease, InputCode::LeftClick, InputCode::RightClick, InputCode::DoubleClick,
                         KeyCode(27), KeyCode('A')})
    EXPECT_EQ(c.HandleInput(code), 0) << int(code);
  Vec3 p;
  EXPECT_FALSE(c.PickWorldPoint(&p, 0, false));  // no view, no level
  EXPECT_EQ(c.OwnActorUnderCursor(10, 10), nullptr);
}

TEST(ControllerModes, TheSelectedPositionCopyFollowsTheMainActor) {
  // Only a game with a controller has a main actor.
  struct Selection : ActorHooks {
    bool HasController() override { return true; }
  } selection;
  SetActorHooks(&selection);
  NoGameHost host;
  Controller c(host);
  ZMonster a(1, {2, 0, -3}, "none.act", true);
  SetMainSelected(&a);
  c.CopySelectedPosition();
  EXPECT_EQ(c.SelectedPosition(), Vec3(2, 0, -3));
  // It is a copy: the actor walks on, the copy waits for the next frame.
  a.m_Position = Vec3(4, 0, -3);
  EXPECT_EQ(c.SelectedPosition(), Vec3(2, 0, -3));
  c.CopySelectedPosition();
  EXPECT_EQ(c.SelectedPosition(), Vec3(4, 0, -3));
  // Nobody selected: the last place stays.
  SetMainSelected(nullptr);
  c.CopySelectedPosition();
  EXPECT_EQ(c.SelectedPosition(), Vec3(4, 0, -3));
  SetActorHooks(nullptr);
}

}  // namespace
