// A passage (a ladder or stair with a mark at each end) under the pointer:
// it is classified, a click in the use mode walks the main soldier to one of
// its ends, the one with the longer path; a preview or a passage without its
// marks queues nothing. Pointing past the level's edge leaves the move mode
// for the off-level mode, and back on the level returns to it.
#include <gtest/gtest.h>

#include <memory>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "platform/window/Window.h"
#include "support/DemoLevel.h"
#include "support/FixedViewHost.h"
#include "tactical/controller/Controller.h"

namespace {

// A wall between two marks on open ground; the wall stands for the ladder.
constexpr const char* kPassageLevel = R"(
Name "Passage"
Dim 64
Building 0
  Storey 0
  Floor  Name "Ground"  Min -20 -20  Max 20 20  Material "Ground"  End
  Box    Name "Ladder"  Min -0.2 0 -2  Max 0.2 3 2  Material "Stone"  End
End
Mark -3 0 0
Mark 3 0 0
)";

const LevelMembers& PassageMembers() {
  static const LevelMembers members = BakeLevelText(kPassageLevel, "passage.txt");
  return members;
}

struct PassageHost : FixedViewHost {
  // Straight down on the wall's top.
  PassageHost() : FixedViewHost({0, 12, -0.01f}, {0, 3, 0}, 200.0f, false) {}
  int confirmed = 0, refused = 0;
  void ConfirmOrder(ZMonster*) override { ++confirmed; }
  void SayImpossible(ZMonster*, int) override { ++refused; }
};

class Passages : public ::testing::Test {
 protected:
  void SetUp() override {
    level_ = std::make_unique<HeadlessWorld>();
    ASSERT_TRUE(level_->Load(PassageMembers()));
    SetCurrentCollisionWorld(level_.get());
    soldier_ = actors_.Make("Climber");
    soldier_->m_Position = soldier_->m_Perception.m_FloorSearchPos = {-6, 0, 0};
    soldier_->UpdateTransform();
    soldier_->Select(true);
    SetMainSelected(soldier_);
    plat::window::SetCursorPos(400, 300);
  }
  void TearDown() override {
    FreeActionList(&soldier_->m_Queue.Actions);
    SetMainSelected(nullptr);
    if (CurrentCollisionWorld() == level_.get()) SetCurrentCollisionWorld(nullptr);
  }
  // The wall under the pointer becomes the level's passage.
  CollisionObject* AttachWall(const Vec3& end0, const Vec3& end1) {
    PickView view;
    host_.PickView(&view.view, &view.projection, &view.width, &view.height);
    SegmentHit hit;
    if (!level_->PickScreenRay(view, 400, 300, 0x1009f, 0xFFFFFFFFu, hit) || !hit.m_Tri) return nullptr;
    level_->AttachLadder(hit.m_Tri->owner, end0, end1);
    return hit.m_Tri->owner;
  }

  actortest::ActorWorld actors_;
  std::unique_ptr<HeadlessWorld> level_;
  ZMonster* soldier_ = nullptr;
  PassageHost host_;
};

TEST_F(Passages, ClassifiedAndWalkedThrough) {
  ASSERT_NE(AttachWall({-3, 0, 0}, {3, 0, 0}), nullptr) << "the wall's faces have no owner";
  Controller c(host_);
  c.FollowCursor();
  CursorTarget t;
  ASSERT_TRUE(c.ClassifyUnderCursor(400, 300, &t));
  EXPECT_EQ(t.kind, ckPassage);
  EXPECT_EQ(t.value, 0);
  c.SetMode(kModeUseTarget, nullptr, false);
  // A preview queues nothing.
  c.m_Preview = true;
  EXPECT_FALSE(c.OrderPassThrough(0));
  EXPECT_EQ(soldier_->m_Queue.Actions, nullptr);
  c.m_Preview = false;
  // The click walks him to an end of the passage: the path with more nodes.
  const CollisionWorld::Ladder& l = level_->m_Ladders[0];
  ASSERT_NE(l.ends[0], nullptr);
  ASSERT_NE(l.ends[1], nullptr);
  c.OnLeftButton(true);
  ASSERT_NE(soldier_->m_Queue.Actions, nullptr) << "no walk queued";
  Vec3 end;
  soldier_->m_Queue.GetQueuedEndPosition(end);
  const float d = soldier_->GetCollisionBox()->diagonal;
  const float toFirst = LengthSq(end - l.ends[0]->ApproachPoint(d)),
              toSecond = LengthSq(end - l.ends[1]->ApproachPoint(d));
  EXPECT_LT(std::min(toFirst, toSecond), 0.05f) << "the walk ends at neither end";
  EXPECT_EQ(host_.confirmed, 1);
  c.Shutdown();
}

TEST_F(Passages, WithoutBothMarksItIsNoPassage) {
  // Ends far from any mark: the object is no passage, and no order is given.
  ASSERT_NE(AttachWall({-15, 0, 15}, {15, 0, 15}), nullptr);
  Controller c(host_);
  c.FollowCursor();
  CursorTarget t;
  c.ClassifyUnderCursor(400, 300, &t);
  EXPECT_NE(t.kind, ckPassage);
  EXPECT_FALSE(c.OrderPassThrough(0));
  EXPECT_FALSE(c.OrderPassThrough(7)) << "an index past the list";
  EXPECT_EQ(soldier_->m_Queue.Actions, nullptr);
  c.Shutdown();
}

// Looking level across the ground: the upper half of the screen is sky.
struct HorizonHost : FixedViewHost {
  HorizonHost() : FixedViewHost({0, 2, -15}, {0, 2, 0}, 200.0f, true) {}
};

TEST_F(Passages, PointingPastTheEdgeLeavesTheMoveMode) {
  HorizonHost host;
  Controller c(host);
  plat::window::SetCursorPos(400, 580);
  c.FollowCursor();
  c.SetMode(kModeMove, nullptr, false);
  c.HandleMouse(false);
  ASSERT_EQ(c.Mode(), kModeMove) << "the ground in front is on the level";
  plat::window::SetCursorPos(400, 20);
  c.HandleMouse(false);
  EXPECT_EQ(c.Mode(), kModeOffLevel);
  EXPECT_EQ(c.StackDepth(), 1u) << "the move mode waits on the stack";
  plat::window::SetCursorPos(400, 580);
  c.HandleMouse(false);
  EXPECT_EQ(c.Mode(), kModeMove);
  EXPECT_EQ(c.StackDepth(), 0u);
  c.Shutdown();
}

}  // namespace
