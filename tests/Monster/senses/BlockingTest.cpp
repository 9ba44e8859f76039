// Walkers in each other's way on the baked test level: stopping, waiting,
// re-planning around a standing actor, asking it to step aside, and two
// soldiers passing in the narrow lane.
#include <gtest/gtest.h>

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseFixture.h"
#include "MultiPlayer/Manager.h"
#include "collision/Routes.h"
#include "core/Maths.h"

namespace {

using sensetest::SenseWorld;

constexpr float kFrame = 1.0f / 60;

struct Blocking : ::testing::Test {
  SenseWorld w;
  int bots = 0;
  void SetUp() override {
    w.Level();
    bots = w.AddSide(false, atAllied);
    w.actors.mp.Side(bots)->m_Player.ai = true;
  }
  void TearDown() override {
    for (ZMonster* a : w.actors.actors) {
      FreeActionList(&a->m_Queue.Actions);
      FreeBlockingLists(a);
    }
  }
  void Frames(int n, std::initializer_list<ZMonster*> actors) {
    for (int i = 0; i < n; ++i)
      for (ZMonster* a : actors) a->Update(kFrame, kFrame);
  }
  static bool Arrived(const ZMonster* a, const Vec3& p) {
    return !a->m_Queue.Actions && std::hypot(a->m_Position.x - p.x, a->m_Position.z - p.z) < 0.1f;
  }
};

TEST_F(Blocking, RouteCostOfThreeLegsStopsAtTheFirstImpossibleOne) {
  BoundBox box({-0.3f, 0.2f, -0.3f}, {0.3f, 1.8f, 0.3f});
  const Vec3 a{-10, 0, -8}, b{-10, 0, -6}, c{-9, 0, -6}, d{-9, 0, -4};
  const float sum = RouteSegmentCost(a, b, box) + RouteSegmentCost(b, c, box) + RouteSegmentCost(c, d, box);
  EXPECT_FLOAT_EQ(RouteCostThreeLegs(a, b, c, d, box), sum);
  // Through the yard wall.
  EXPECT_FLOAT_EQ(RouteCostThreeLegs(a, {0, 0, 8}, {0, 0, 12}, d, box), 1000000.0f);
}

TEST_F(Blocking, TheBlockerFoundIsAtTheEndOfTheStepAndNotHandled) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -4.9f});
  ZMonster* b = w.Make("Quist", 0, {-10, 0, -4.5f});
  EXPECT_EQ(FindBlockingActor(a, {-10, 0, -5}), b);
  // Behind the step: not in the way.
  EXPECT_EQ(FindBlockingActor(b, {-10, 0, -4.6f}), nullptr);
  ListAddUnique(a->m_Path.HandlingBlocker, b);
  EXPECT_EQ(FindBlockingActor(a, {-10, 0, -5}), nullptr);
  FreeActorLinks(a->m_Path.HandlingBlocker);
  b->BodyInfo.PH = 0;
  EXPECT_EQ(FindBlockingActor(a, {-10, 0, -5}), nullptr);
}

// The player's walker whose walk ends right at a standing friend stops.
TEST_F(Blocking, APlayersWalkerEndingAtAFriendStops) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, -4}, 0, 1));
  ZMonster* b = w.Make("Quist", 0, {-10, 0, -4.2f});
  Frames(300, {a, b});
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  EXPECT_LT(a->m_Position.z, -4.6f);
  EXPECT_NEAR(b->m_Position.z, -4.2f, 1e-4f);
}

// A computer-side walker asks the standing actor to step aside, waits for
// it, then walks on.
TEST_F(Blocking, ABotWalkerMakesTheBlockerStepAsideAndWaits) {
  ZMonster* a = w.Make("Raider", bots, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, -4}, 0, 1));
  ZMonster* b = w.Make("Moss", bots, {-10, 0, -4.2f});
  bool waited = false, stepped = false;
  for (int i = 0; i < 900 && !Arrived(a, {-10, 0, -4}); ++i) {
    Frames(1, {a, b});
    if (a->m_Queue.Actions && a->m_Queue.Actions->WType == akWait && a->m_Queue.Actions->Options1.AsActor() == b)
      waited = true;
    if (std::fabs(b->m_Position.x + 10) > 0.3f) stepped = true;
  }
  EXPECT_TRUE(waited);
  EXPECT_TRUE(stepped);
  EXPECT_TRUE(Arrived(a, {-10, 0, -4}));
}

// A standing actor in the middle of a long leg: the walker walks around
// it and the other waits for it meanwhile.
TEST_F(Blocking, ABlockedWalkReplansAroundTheBlocker) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, 2}, 0, 1));
  ZMonster* b = w.Make("Quist", 0, {-10, 0, -4});
  bool aside = false, bWaited = false;
  for (int i = 0; i < 1200 && !Arrived(a, {-10, 0, 2}); ++i) {
    Frames(1, {a, b});
    if (std::fabs(a->m_Position.x + 10) > 0.3f) aside = true;
    if (b->m_Queue.Actions && b->m_Queue.Actions->WType == akWait && b->m_Queue.Actions->Options1.AsActor() == a)
      bWaited = true;
  }
  EXPECT_TRUE(aside);
  EXPECT_TRUE(bWaited);
  EXPECT_TRUE(Arrived(a, {-10, 0, 2}));
  EXPECT_NEAR(b->m_Position.z, -4, 0.01f);
  // Once the walker is through, nobody waits any more.
  Frames(200, {a, b});
  EXPECT_EQ(b->m_Queue.Actions, nullptr);
  EXPECT_EQ(a->m_Path.HandlingBlocker, nullptr);
}

// Two soldiers sent along one line in opposite directions both get there.
TEST_F(Blocking, TwoSoldiersCrossingBothGetThrough) {
  for (const bool bot : {false, true}) {
    const int side = bot ? bots : 0;
    const Vec3 north{-8, 0, 4}, south{-8, 0, -8};
    ZMonster* a = w.Make("North", side, north);
    ZMonster* b = w.Make("South", side, south);
    ASSERT_TRUE(a->m_Queue.MoveTo(south, 0, 1));
    ASSERT_TRUE(b->m_Queue.MoveTo(north, 0, 1));
    bool aside = false;
    for (int i = 0; i < 60 * 60 && !(Arrived(a, south) && Arrived(b, north)); ++i) {
      Frames(1, {a, b});
      aside = aside || std::fabs(a->m_Position.x + 8) > 0.3f || std::fabs(b->m_Position.x + 8) > 0.3f;
    }
    EXPECT_TRUE(aside) << bot;
    EXPECT_TRUE(Arrived(a, south)) << bot << " at " << a->m_Position.x << " " << a->m_Position.z;
    EXPECT_TRUE(Arrived(b, north)) << bot << " at " << b->m_Position.x << " " << b->m_Position.z;
    a->BodyInfo.PH = 0;  // out of the way of the next pair
    b->BodyInfo.PH = 0;
    a->WorldObject::SetVisible(false);
    b->WorldObject::SetVisible(false);
    SenseWorld::Place(a, {20, 0, 20});
    SenseWorld::Place(b, {22, 0, 22});
  }
}

TEST_F(Blocking, AHostileInTheWayStopsAPlayersWalker) {
  const int enemies = w.AddSide(true, atHostile);
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -8});
  ASSERT_TRUE(a->m_Queue.MoveTo({-10, 0, 2}, 0, 1));
  ZMonster* e = w.Make("Dunn", enemies, {-10, 0, -4});
  Frames(600, {a, e});
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  EXPECT_LT(a->m_Position.z, -4.3f);
}

}  // namespace
