// Actors in blasts: the orders a blast cancels, the knock-down on landing, the landing place and group placement on the
// demo level.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorDefs.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/ExplosionWave.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"

namespace {

// The combat code measures a blast's hit by its round; a blast brings none,
// so it deals no damage and no shock, and only an actor with little health
// left lies down when it lands. An actor controlled here loses its orders,
// pauses a second and feels it.
TEST(ActorBlast, ShockKnockDownAndOrders) {
  struct Case {
    const char* what;
    float health;
    bool record;
    int poseAfterLanding;
  };
  const Case cases[] = {
      {"full health stays up", 100, true, 2},
      {"health 8 lies down without damage", 8, true, 0},
      {"no health left: no shock, no division", 0, true, 0},
      {"a weapon without a blast record", 100, false, 2},
  };
  for (const Case& c : cases) {
    actortest::ActorWorld world;
    ZMonster* a = world.Make("Rey", 0, c.health);
    a->m_Position = {2, 0, 3};
    QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
    wait->Time = wait->InitTime = 5;
    wait->Origin = wait->Destination = a->m_Position;
    a->m_Queue.Actions = wait;
    const float adrenaline = a->m_Vitals.Adrenaline[0];
    world.neighbours.explosion = c.record;
    world.neighbours.explosionRadius = 2;
    world.neighbours.explosionFactor = 0.5f;
    ItemDef grenade;
    grenade.Family = ifWeapon;
    ExplosionWave wave;
    wave.Center = {6, 0, 6};
    wave.Weapon = &grenade;
    a->OnBlastAt(&wave, 10);
    EXPECT_FLOAT_EQ(a->BodyInfo.HP, c.health) << c.what;
    EXPECT_FLOAT_EQ(a->m_Vitals.BlastShock, 0) << c.what;
    // Controlled here: the orders go, a second's pause heads the queue, the
    // adrenaline rises (its stun follows the pause).
    ASSERT_NE(a->m_Queue.Actions, nullptr) << c.what;
    EXPECT_EQ(a->m_Queue.Actions->WType, ActionKind::akHitReaction) << c.what;
    EXPECT_FLOAT_EQ(a->m_Queue.Actions->Time, 1) << c.what;
    for (const QueuedAction* q = a->m_Queue.Actions; q; q = q->next)
      EXPECT_EQ(q->WType, ActionKind::akHitReaction) << c.what;
    EXPECT_GT(a->m_Vitals.Adrenaline[0], adrenaline) << c.what;
    a->OnLanded();
    EXPECT_EQ(a->CurrentPose, c.poseAfterLanding) << c.what;
    EXPECT_EQ(a->m_Vitals.BlastShock, 0) << c.what;
    FreeActionList(&a->m_Queue.Actions);
  }
}

TEST(ActorBlast, WithoutABlastRecordOnlyThePushCounts) {
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Quist");
  world.neighbours.pick = true;
  world.neighbours.pickPoint = {1, 0, 1};
  QueuedAction* wait = NewQueuedAction(ActionKind::akWait);
  wait->Time = wait->InitTime = 5;
  a->m_Queue.Actions = wait;
  EXPECT_EQ(a->OnBlastAt(nullptr, 5), 0);
  EXPECT_EQ(a->m_Queue.Actions, wait) << "the orders stay";
  EXPECT_FLOAT_EQ(a->m_Vitals.Adrenaline[0], 0);
  FreeActionList(&a->m_Queue.Actions);
}

TEST(ActorBlast, LandingPlaceOnTheDemoLevel) {
  HeadlessWorld level;
  ASSERT_TRUE(level.Load(DemoMembers()));
  SetCurrentCollisionWorld(&level);
  // In the yard inside the gate: a path to the mark under the landing point
  // exists, so the actor stays on the ground there.
  NavMark* yard = FindAreaAt({0, 0.2f, -24}, true);
  ASSERT_NE(yard, nullptr);
  {
    actortest::ActorWorld world;
    ZMonster* a = world.Make("Venn");
    const Vec3 start = yard->Centre() + Vec3(0, 3, 0);
    a->m_Position = start;
    EXPECT_TRUE(a->FindLandingPlace());
    EXPECT_EQ(a->m_Path.MoveFreely, 0);
    EXPECT_LT(a->m_Position.y, start.y - 1) << "dropped to the ground";
    EXPECT_LT(std::hypot(a->m_Position.x - start.x, a->m_Position.z - start.z), 2.0f);
  }
  // Outside the level there is no mark: false, and the actor stays put.
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Hale");
  a->m_Position = {1.0e5f, 0, 1.0e5f};
  EXPECT_FALSE(a->FindLandingPlace());
  SetCurrentCollisionWorld(nullptr);
}

}  // namespace

namespace {

// The demo's squad of six on the demo level.
class ActorPlacement : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(level.Load(DemoMembers()));
    SetCurrentCollisionWorld(&level);
    for (const char* n : {"Hale", "Quist", "Venn", "Brandt", "Rey", "Lorne"}) squad.push_back(world.Make(n));
  }
  void TearDown() override { SetCurrentCollisionWorld(nullptr); }

  HeadlessWorld level;
  actortest::ActorWorld world;
  std::vector<ZMonster*> squad;
};

TEST_F(ActorPlacement, AroundAPointOnTheDemoLevel) {
  // In the yard inside the gate, where the demo's squad stands.
  NavMark* yard = FindAreaAt({0, 0.2f, -24}, true);
  ASSERT_NE(yard, nullptr);
  const Vec3 centre = yard->Centre();
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SeedRandom(seed);
    PlaceGroupAround(squad, centre, 1.5f, 9.0f);
    for (std::size_t i = 0; i < squad.size(); ++i) {
      const Vec3 p = squad[i]->m_Position;
      EXPECT_TRUE(squad[i]->CanStandAt(p)) << seed << " " << squad[i]->Name << " at " << p.x << " " << p.y << " " << p.z
                                           << " centre " << centre.x << " " << centre.y << " " << centre.z;
      const float flat = std::hypot(p.x - centre.x, p.z - centre.z);
      EXPECT_GE(flat, 1.0f) << seed << " " << squad[i]->Name;  // the ring, give or take a body's half width
      EXPECT_LE(flat, 9.5f) << seed << " " << squad[i]->Name;
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_GE(Vec3Distance(p, squad[j]->m_Position), 1.5f) << seed << " " << squad[i]->Name;
    }
  }
}

TEST_F(ActorPlacement, InTheCompoundsCornersNobodyStandsInOrBeyondAWall) {
  // The walls stand on the lines |x| = 30 and |z| = 30, 0.4 thick; the ring
  // of 9 around a point 2 from a corner reaches well past both.
  const Vec3 corners[] = {{-28, 0.2f, 28}, {28, 0.2f, 28}, {-28, 0.2f, -28}, {28, 0.2f, -28}};
  for (const Vec3& corner : corners) {
    for (std::uint32_t seed : {1u, 2u}) {
      SeedRandom(seed);
      PlaceGroupAround(squad, corner, 1.5f, 9.0f);
      for (ZMonster* a : squad) {
        const Vec3 p = a->m_Position;
        EXPECT_TRUE(a->CanStandAt(p)) << a->Name << " at " << p.x << " " << p.z << " near " << corner.x << " "
                                      << corner.z;
        EXPECT_LT(std::fabs(p.x), 29.8f) << a->Name << " near " << corner.x << " " << corner.z;
        EXPECT_LT(std::fabs(p.z), 29.8f) << a->Name << " at " << p.x << " " << p.z << " near " << corner.x << " "
                                         << corner.z;
      }
    }
  }
}

}  // namespace

namespace {

// A group placed on a line away from the enemy: on the demo level, with a
// graph of two long links outside the compound in place of the level's
// (whose links are all short). Seen from the compound's south-west corner,
// the first link lies in the open beyond the gate, the second behind the
// north-east wall.
class LinePlacement : public ActorPlacement {
 protected:
  void SetUp() override {
    ActorPlacement::SetUp();
    if (HasFatalFailure()) return;
    const int raiders = world.AddSide(true, atHostile);
    for (const char* n : {"R1", "R2", "R3"}) group.push_back(world.Make(n, raiders));
    for (ZMonster* a : group) a->SideIndex = decltype(a->SideIndex)(raiders);
    squad[0]->SideIndex = 0;
    Stand(squad[0], {-25, 0, -25});
    std::swap(level.m_Graph, swapped);
  }
  void TearDown() override {
    std::swap(level.m_Graph, swapped);
    ActorPlacement::TearDown();
  }
  static void Stand(ZMonster* a, const Vec3& at) {
    DropPointToGround(at + Vec3(0, 2, 0), a->m_Position);
    a->UpdateTransform();
    a->BodyModel()->UpdateBoneMatrices();
  }
  // Marks 0 and 1 (in sight), 2 and 3 (hidden), linked in pairs as asked.
  void Link(bool open, bool hidden) {
    const Vec3 at[4] = {{40, 0, -50}, {55, 0, -45}, {45, 0, 20}, {45, 0, 40}};
    for (int i = 0; i < 4; ++i) {
      DropPointToGround(at[i] + Vec3(0, 2, 0), marks[i].position);
      marks[i].side1 = {0.5f, 0, 0};
      marks[i].side2 = {0, 0, 0.5f};
      graph.SetNode(i, &marks[i]);
    }
    auto link = [&](int a, int b) {
      const float d = Vec3Distance(marks[a].position, marks[b].position);
      graph.AddEdge(graph.Node(a), graph.Node(b), d);
      graph.AddEdge(graph.Node(b), graph.Node(a), d);
    };
    if (open) link(0, 1);
    if (hidden) link(2, 3);
  }
  // The group stands along the link between two marks.
  bool AlongLink(int a, int b) const {
    for (ZMonster* m : group) {
      const Vec3 p = m->m_Position, u = marks[a].position, v = marks[b].position;
      const float t = ((p.x - u.x) * (v.x - u.x) + (p.z - u.z) * (v.z - u.z)) / LengthSq(v - u);
      const Vec3 q = u + (v - u) * t;
      if (t < 0 || t > 1 || std::hypot(p.x - q.x, p.z - q.z) > 1.0f) return false;
    }
    return true;
  }

  std::vector<ZMonster*> group;
  NavMark marks[4];
  // The test's graph stands in for the level's while a test runs.
  std::unique_ptr<NavGraph> swapped = std::make_unique<NavGraph>(4 + 2);
  NavGraph& graph = *swapped;
};

TEST_F(LinePlacement, ALinkInTheEnemysSightIsPassedOver) {
  Link(true, true);
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SeedRandom(seed);
    ASSERT_TRUE(PlaceGroupOnLine(group, true)) << seed;
    EXPECT_TRUE(AlongLink(2, 3)) << seed;
  }
  // Away from nobody, the first link found is taken, the open one too.
  bool open = false;
  for (std::uint32_t seed : {1u, 2u, 3u, 4u, 5u}) {
    SeedRandom(seed);
    ASSERT_TRUE(PlaceGroupOnLine(group, false));
    open = open || AlongLink(0, 1);
  }
  EXPECT_TRUE(open);
}

TEST_F(LinePlacement, OnlyLinksInSightPlaceNobody) {
  Link(true, false);
  const Vec3 before = group[0]->m_Position;
  EXPECT_FALSE(PlaceGroupOnLine(group, true));
  EXPECT_EQ(group[0]->m_Position, before);
  // Once the enemy stands where the link is out of sight, it is taken.
  Stand(squad[0], {-25, 0, 25});
  EXPECT_TRUE(PlaceGroupOnLine(group, true));
  EXPECT_TRUE(AlongLink(0, 1));
}

}  // namespace
