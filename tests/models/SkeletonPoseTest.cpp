// The demo soldier's skeleton measured and posed outside its animation, as
// the line-of-fire and shot tests of the actors use it.
#include "models/SkeletonPose.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/Maths.h"
#include "models/ActorModel.h"
#include "models/InSoldierFolder.h"
#include "models/MotionData.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"

namespace {

constexpr int kIdleStand = 69, kIdleLay = 73;

class SkeletonPoseTest : public InSoldierFolder {
 protected:
  void SetUp() override {
    InSoldierFolder::SetUp();
    if (HasFatalFailure()) return;
    actor_ = std::make_unique<PreviewActor>();
    ASSERT_TRUE(actor_->Load("Actors\\Monsters\\soldier.act"));
  }
  void TearDown() override {
    actor_.reset();
    InSoldierFolder::TearDown();
  }
  // Standing idle at (5, 0, 3), turned.
  PreviewActor& Standing() {
    actor_->position = {5, 0, 3};
    actor_->yaw = 0.7f;
    actor_->Play(kIdleStand);
    actor_->Step(0.05f);
    return *actor_;
  }
  std::unique_ptr<PreviewActor> actor_;
};

TEST_F(SkeletonPoseTest, ATrialPoseMovesTheBonesAndTheActorsOwnPoseComesBack) {
  PreviewActor& a = Standing();
  SceneModel& body = *a.BodyModel();
  Vec3 standMin, standMax;
  ASSERT_TRUE(PosedSkeletonBox(body, standMin, standMax));
  // A standing soldier's bones reach head height around his feet.
  EXPECT_GT(standMax.y - standMin.y, 1.3f);
  EXPECT_LT(standMax.y, 2.1f);
  EXPECT_NEAR((standMin.x + standMax.x) * 0.5f, 5, 0.5f);
  EXPECT_NEAR((standMin.z + standMax.z) * 0.5f, 3, 0.5f);
  const std::vector<Matrix4> ownPose = a.Bones();
  const MDItem* playing = a.Motion()->Head();

  // Tried in order: states without motions are passed over.
  const int states[] = {-7, 100000, kIdleLay};
  ASSERT_TRUE(PoseBodyForStates(a, states, 3, 0));
  Vec3 layMin, layMax;
  ASSERT_TRUE(PosedSkeletonBox(body, layMin, layMax));
  EXPECT_LT(layMax.y, standMax.y - 0.6f) << "lying, the bones stay low";
  EXPECT_EQ(a.Motion()->Head(), playing) << "the actor's own motion is untouched";
  EXPECT_EQ(a.Motion()->ItemCount(), 1);

  // None of them has motions: nothing moves.
  const int none[] = {-7, 100000};
  EXPECT_FALSE(PoseBodyForStates(a, none, 2, 0));
  Vec3 stillMin, stillMax;
  ASSERT_TRUE(PosedSkeletonBox(body, stillMin, stillMax));
  EXPECT_EQ(stillMax, layMax);

  ASSERT_TRUE(ReapplyBodyPose(a));
  for (std::size_t i = 0; i < ownPose.size(); ++i)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.Bones()[i].m[r][c], ownPose[i].m[r][c], 1e-5f) << i;
}

TEST_F(SkeletonPoseTest, AWorldBoxGivenToTheBodyHoldsAndFollowsItsMoves) {
  PreviewActor& a = Standing();
  SceneModel& body = *a.BodyModel();
  Vec3 mn, mx;
  ASSERT_TRUE(PosedSkeletonBox(body, mn, mx));
  SetBodyWorldBox(body, mn, mx);
  const float slack = 1e-4f;
  EXPECT_LE(body.m_BoxMin.x, mn.x + slack);
  EXPECT_LE(body.m_BoxMin.y, mn.y + slack);
  EXPECT_LE(body.m_BoxMin.z, mn.z + slack);
  EXPECT_GE(body.m_BoxMax.x, mx.x - slack);
  EXPECT_GE(body.m_BoxMax.y, mx.y - slack);
  EXPECT_GE(body.m_BoxMax.z, mx.z - slack);
  // Turned by 0.7 the box grows a little, no more than the turn can make it.
  EXPECT_LT(body.m_BoxMax.x - body.m_BoxMin.x, (mx.x - mn.x + mx.z - mn.z) * 1.5f);

  const Vec3 before = body.m_BoxMin;
  a.position = {8, 0.5f, -1};
  a.Place();
  EXPECT_NEAR(body.m_BoxMin.x - before.x, 3, 1e-3f);
  EXPECT_NEAR(body.m_BoxMin.y - before.y, 0.5f, 1e-3f);
  EXPECT_NEAR(body.m_BoxMin.z - before.z, -4, 1e-3f);
}

}  // namespace
