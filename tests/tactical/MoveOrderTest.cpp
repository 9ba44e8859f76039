// A click on the ground walks the selected soldier there: the order replaces
// what she was doing, or comes after it while orders are appended; a double
// click runs and ends in her gait; a point she cannot reach is refused.
#include <gtest/gtest.h>

#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "platform/window/Window.h"
#include "tactical/BlockLevel.h"
#include "tactical/controller/Controller.h"

namespace {

struct OrderHost : stancetest::LevelHost {
  using LevelHost::LevelHost;
  bool append = false;
  int confirmed = 0, refused = 0;
  bool AppendOrders() override { return append; }
  void ConfirmOrder(ZMonster*) override { ++confirmed; }
  void SayImpossible(ZMonster*, int) override { ++refused; }
};

class MoveOrders : public stancetest::BlockLevel {
 protected:
  void SetUp() override {
    BlockLevel::SetUp();
    soldier_ = Soldier({8, 0, 4}, 0);
    soldier_->Select(true);
    SetMainSelected(soldier_);
    plat::window::SetCursorPos(400, 300);
  }
  void TearDown() override {
    FreeActionList(&soldier_->m_Queue.Actions);
    SetMainSelected(nullptr);
    BlockLevel::TearDown();
  }
  ZMonster* soldier_ = nullptr;
};

TEST_F(MoveOrders, ReplaceOrAppend) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "append" : "replace");
    FreeActionList(&soldier_->m_Queue.Actions);
    soldier_->m_Queue.QueueActions(NewQueuedAction(ActionKind::akWait));
    OrderHost host({8, 0, 10});
    host.append = append;
    Controller c(host);
    c.FollowCursor();
    ASSERT_TRUE(c.OrderMove(false));
    ASSERT_NE(soldier_->m_Queue.Actions, nullptr);
    EXPECT_EQ(soldier_->m_Queue.Actions->WType == ActionKind::akWait, append);
    EXPECT_NE(soldier_->m_Queue.Actions->next, nullptr) << "no walk";
    EXPECT_EQ(host.confirmed, 1);
    EXPECT_EQ(host.refused, 0);
    c.Shutdown();
  }
}

TEST_F(MoveOrders, ADoubleClickRunsAndEndsInTheGaitSheHad) {
  const int gait = soldier_->m_Queue.GetQueuedEndWalkType();
  std::vector<int> firstState;
  for (bool run : {false, true}) {
    FreeActionList(&soldier_->m_Queue.Actions);
    OrderHost host({8, 0, 12});
    Controller c(host);
    c.FollowCursor();
    ASSERT_TRUE(c.OrderMove(run));
    ASSERT_NE(soldier_->m_Queue.Actions, nullptr);
    const QueuedAction* step = soldier_->m_Queue.Actions;
    while (step && step->WType != ActionKind::akStep) step = step->next;
    ASSERT_NE(step, nullptr);
    firstState.push_back(int(step->Options.Int()));
    EXPECT_EQ(soldier_->m_Queue.GetQueuedEndWalkType(), gait) << (run ? "run" : "walk");
    c.Shutdown();
  }
  EXPECT_NE(firstState[0], firstState[1]) << "the double click walked";
}

TEST_F(MoveOrders, AnUnreachablePointIsRefusedAndQueuesNothing) {
  // The top of the block: nobody climbs there.
  OrderHost host({-3, 3, -3});
  Controller c(host);
  c.FollowCursor();
  EXPECT_FALSE(c.OrderMove(false));
  EXPECT_EQ(soldier_->m_Queue.Actions, nullptr);
  EXPECT_EQ(host.refused, 1);
  EXPECT_EQ(host.confirmed, 0);
  c.Shutdown();
}

// A previewed walk that finds no path waits half a second of real time
// before it plans again; a point it reaches clears the wait.
TEST_F(MoveOrders, APreviewWithoutAPathWaitsBeforePlanningAgain) {
  struct StepHost : OrderHost {
    using OrderHost::OrderHost;
    float RealTimeStep() override { return 0.2f; }
  } host({-3, 3, -3});
  Controller c(host);
  c.FollowCursor();
  c.m_Preview = true;
  EXPECT_FALSE(c.OrderMove(false));
  EXPECT_FLOAT_EQ(c.m_PreviewPathDelay, 0.5f) << "the failed plan sets no wait";
  EXPECT_FALSE(c.OrderMove(false));
  EXPECT_NEAR(c.m_PreviewPathDelay, 0.3f, 1e-5f) << "the wait does not count down";
  EXPECT_FALSE(c.OrderMove(false));
  EXPECT_FALSE(c.OrderMove(false));
  EXPECT_FLOAT_EQ(c.m_PreviewPathDelay, 0.5f) << "run out, it plans (and fails) again";
  EXPECT_EQ(host.refused, 0) << "a preview says nothing";
  c.Shutdown();
}

// A pose key while walking: the change cuts in before the walk (he crouches
// at once); while orders are planned it waits behind the walk.
TEST_F(MoveOrders, APoseChangeCutsInBeforeTheWalkUnlessPlanned) {
  for (bool append : {false, true}) {
    SCOPED_TRACE(append ? "planned" : "at once");
    FreeActionList(&soldier_->m_Queue.Actions);
    OrderHost host({8, 0, 12});
    Controller c(host);
    c.FollowCursor();
    ASSERT_TRUE(c.OrderMove(false));
    host.append = append;
    c.OrderPoseChange(1, 0, false);
    int poseAt = -1, stepAt = -1, i = 0;
    for (const QueuedAction* n = soldier_->m_Queue.Actions; n; n = n->next, ++i) {
      if (n->WType == ActionKind::akPose && poseAt < 0) poseAt = i;
      if (n->WType == ActionKind::akStep && stepAt < 0) stepAt = i;
    }
    ASSERT_GE(poseAt, 0) << "no pose change";
    ASSERT_GE(stepAt, 0) << "the walk was lost";
    EXPECT_EQ(poseAt < stepAt, !append);
    EXPECT_EQ(soldier_->m_Queue.GetQueuedEndPose(), 1);
    c.Shutdown();
  }
}

}  // namespace
