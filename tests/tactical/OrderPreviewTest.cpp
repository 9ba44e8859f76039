// The order preview runs the order of every mode for the main selected actor
// and leaves no trace: its queue, pose, gait, place, heading and the program's
// random numbers are as they were, and the mode stays.
#include <gtest/gtest.h>

#include <cstdint>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "platform/window/Window.h"
#include "tactical/BlockLevel.h"
#include "tactical/controller/Controller.h"

namespace {

using OrderPreviews = stancetest::BlockLevel;
using stancetest::Flat;

TEST_F(OrderPreviews, APreviewInEveryModeLeavesTheActorAsItWas) {
  // A rifle in her hands: the aim modes fire in their previews.
  ZMonster* a = Soldier({8, 0, 4}, 0.3f);
  a->Inventory = actors_.neighbours.CreateDollPocketSet(a);
  actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = actortest::NewItem("Rifle");
  ASSERT_NE(a->BodyInfo.GetItemInHands(), nullptr);
  SetMainSelected(a);
  ASSERT_EQ(MainSelected(), a);
  a->m_Queue.QueueActions(NewQueuedAction(ActionKind::akWait));
  // The pointer in the middle of the screen: three metres ahead of her.
  stancetest::LevelHost host({8, 0, 7});
  plat::window::SetCursorPos(400, 300);
  Controller c(host);
  c.FollowCursor();
  Vec3 p;
  ASSERT_TRUE(c.PickWorldPoint(&p, 0, false));
  EXPECT_NEAR(Flat(p, {8, 0, 7}), 0, 0.01f);

  for (int mode : {kModeMove, kModeTarget, kModeAim, kModePlace, kModePlaceSecond, kModeUse, kModeThrow, kModeLaunch,
                   kModeMedikit, kModeHandToHand, kModeKnife, kModeLink}) {
    SCOPED_TRACE(mode);
    c.SetMode(mode, nullptr, false);
    const int entered = c.Mode();  // the target mode without a target aims at a point
    const QueuedAction* queue = a->m_Queue.Actions;
    const int count = CountActions(a->m_Queue.Actions), pose = a->CurrentPose, walk = a->m_CurWalkType;
    const Vec3 position = a->m_Position, angles = a->m_Angles;
    const std::uint32_t random = RandomState();
    OrderPreview record;
    c.PreviewOrder(&record, false);
    EXPECT_EQ(record.Mode, entered);
    if (mode == kModeMove) {
      EXPECT_EQ(record.Kind, ActionKind::akStep) << "the preview found no walk";
      // The walk's name by its gait and pose (walk, crouch, crawl, run ...).
      EXPECT_GE(record.TextId, 920);
      EXPECT_LE(record.TextId, 924);
    }
    if (mode == kModeAim) {
      EXPECT_NE(record.Kind, ActionKind::akHold) << "the preview queued no shot";
      EXPECT_GE(record.TextId, 0) << "the shot has no name";
    }
    EXPECT_EQ(a->m_Queue.Actions, queue);
    EXPECT_EQ(CountActions(a->m_Queue.Actions), count);
    EXPECT_EQ(a->CurrentPose, pose);
    EXPECT_EQ(a->m_CurWalkType, walk);
    EXPECT_EQ(a->m_Position, position);
    EXPECT_EQ(a->m_Angles, angles);
    EXPECT_EQ(RandomState(), random);
    EXPECT_EQ(c.Mode(), entered);
  }
  c.Shutdown();
  SetMainSelected(nullptr);
}

// An aimed shot at the point under the cursor says where it goes and
// whether the block stands in the way or the weapon does not reach.
TEST_F(OrderPreviews, AShotPreviewKnowsItsPointAndWhatStopsIt) {
  ZMonster* a = Soldier({8, 0, 4}, 0);
  a->Inventory = actors_.neighbours.CreateDollPocketSet(a);
  Item* rifle = actortest::NewItem("Rifle");
  actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = rifle;
  SetMainSelected(a);
  WeaponInfo* info = const_cast<WeaponInfo*>(rifle->WeaponInfoOf());
  ASSERT_NE(info, nullptr);
  const float maxRange = info->MaxRange;
  struct Case {
    Vec3 from, at;
    float maxRange;
    int zone;
  };
  // The block fills x -6..0, z -6..0 and stands 3 high.
  const Case cases[] = {
      {{8, 0, 4}, {8, 0, 9}, 100, 0},
      {{-3, 0, -10}, {-3, 0, 3}, 100, kShotBlocked},
      {{8, 0, -10}, {8, 0, 3}, 100, 0},
      {{8, 0, 4}, {8, 0, 9}, 3, kShotOutOfRange},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    info->MaxRange = c.maxRange;
    a->m_Position = c.from;
    a->UpdateTransform();
    stancetest::LevelHost host(c.at);
    plat::window::SetCursorPos(400, 300);
    Controller ctl(host);
    ctl.FollowCursor();
    ctl.SetMode(kModeAim, nullptr, false);
    OrderPreview record;
    ctl.PreviewOrder(&record, false);
    EXPECT_TRUE(record.Kind == ActionKind::akShot || record.Kind == ActionKind::akAim) << KindNumber(record.Kind);
    ASSERT_TRUE(record.HasAim);
    EXPECT_NEAR(Flat(record.AimPoint, c.at), 0, 0.05f);
    EXPECT_NEAR(record.AimScreenX, 400, 2);
    EXPECT_EQ(record.Object, nullptr) << "a point, no one";
    EXPECT_EQ(record.Zone, c.zone);
    ctl.Shutdown();
  }
  info->MaxRange = maxRange;
  SetMainSelected(nullptr);
}

}  // namespace
