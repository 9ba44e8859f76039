// Line of sight through the sight table: when a pair casts its ray again,
// which points a blocked head ray may fall back on, the view cone, and the
// lists and flags built on the answers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseFixture.h"
#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/SightTable.h"
#include "Monster/senses/SpotState.h"
#include "MultiPlayer/Manager.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "models/SceneModel.h"
#include "objects/ObjectModels.h"

namespace {

using sensetest::SenseWorld;

// Two actors in the open yard, the observer looking toward +z at the target.
struct OpenPair : ::testing::Test {
  SenseWorld w;
  ZMonster* observer = nullptr;
  ZMonster* target = nullptr;
  void SetUp() override {
    w.Level();
    const int enemy = w.AddSide(true, atHostile);
    observer = w.Make("Hale", 0, {-5, 0, -8});
    target = w.Make("Raider", enemy, {-5, 0, 0});
    BuildSightTable();
  }
  long long Rays() const { return TheSightTable().rays; }
};

TEST_F(OpenPair, MovesWithinTheToleranceReuseTheRay) {
  struct Case {
    bool hostile;
    float move;
    bool casts;
  } cases[] = {{true, 0.09f, false}, {true, 0.11f, true}, {false, 0.95f, false}, {false, 1.05f, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "hostile " << c.hostile << " move " << c.move);
    w.actors.mp.SetAttitude(0, target->SideIndex, c.hostile ? atHostile : atNeutral);
    InvalidateSightTable();
    SenseWorld::Place(target, {0, 0, 0});
    ASSERT_TRUE(observer->m_Perception.CanSee(target, false));
    const long long before = Rays();
    SenseWorld::Place(target, {c.move, 0, 0});
    EXPECT_TRUE(observer->m_Perception.CanSee(target, false));
    EXPECT_EQ(Rays() - before, c.casts ? 1 : 0);
  }
}

TEST_F(OpenPair, ActorsWithoutARowCastEveryTime) {
  ZMonster* late = w.Make("Late", target->SideIndex, {-4, 0, 0});
  const long long before = Rays();
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(observer->m_Perception.CanSee(late, false));
  EXPECT_EQ(Rays() - before, 3);
  EXPECT_EQ(TheSightTable().RowOf(late), -1);

  // A row number left over from an older table names another actor's row.
  late->m_Id = target->m_Id;
  EXPECT_EQ(TheSightTable().RowOf(late), -1);
  const long long again = Rays();
  EXPECT_TRUE(observer->m_Perception.CanSee(late, false));
  EXPECT_TRUE(observer->m_Perception.CanSee(late, false));
  EXPECT_EQ(Rays() - again, 2);
  // Nor does a rowless pair take part in spotting.
  EXPECT_EQ(late->m_Perception.SpotState.Count(), 0);
}

TEST_F(OpenPair, ASwitchChangeRecastsEveryPair) {
  ZMonster* other = w.Make("Moss", 0, {-6, 0, -8});
  BuildSightTable();
  ZMonster* all[] = {observer, target, other};
  auto askAll = [&] {
    for (ZMonster* a : all)
      for (ZMonster* b : all)
        if (a != b) a->m_Perception.CanSee(b, false);
  };
  askAll();
  const long long before = Rays();
  askAll();
  EXPECT_EQ(Rays(), before);
  ASSERT_GT(w.Level().SwitchCount(), 0);
  ASSERT_TRUE(w.Level().SwitchDoor(0));
  askAll();
  EXPECT_EQ(Rays() - before, 6);
}

TEST_F(OpenPair, ViewConeAndNoticing) {
  // Facing away: not noticed, but the ray itself is clear.
  observer->m_Angles.y = kPi;
  bool blocked = true;
  EXPECT_FALSE(observer->m_Perception.CanSeeActor(target, true, &blocked, false, false));
  EXPECT_FALSE(blocked);
  // Facing it from 8 units in daylight: a standing target is seen at once.
  observer->m_Angles.y = 0;
  EXPECT_TRUE(observer->m_Perception.CanSeeActor(target, true, &blocked, false, false));
  EXPECT_FALSE(blocked);
  EXPECT_TRUE(observer->m_Perception.SeesNoEnemy() == false);
  EXPECT_TRUE(ActorSeesEnemy(observer));
}

TEST_F(OpenPair, ADeadObserverSeesNothing) {
  observer->BodyInfo.HP = 0;
  bool blocked = false;
  EXPECT_FALSE(observer->m_Perception.CanSeeActor(target, false, &blocked, false, false));
  EXPECT_TRUE(blocked);
}

TEST_F(OpenPair, SmokeOnTheRayBlocksAndIsRemembered) {
  struct Smoke : sensetest::FakeSenses {
    int finds = 0, cachedTests = 0;
    bool present = true;
    bool FindBlockingSmoke(const Vec3&, const Vec3&, int* e, int* p) override {
      ++finds;
      if (!present) return false;
      *e = 3, *p = 7;
      return true;
    }
    bool SmokePuffBlocks(int e, int p, const Vec3&, const Vec3&) override {
      ++cachedTests;
      return present && e == 3 && p == 7;
    }
  } smoke;
  bool blocked = false;
  EXPECT_FALSE(observer->m_Perception.CanSeeActor(target, false, &blocked, false, false));
  EXPECT_TRUE(blocked);
  EXPECT_FALSE(observer->m_Perception.CanSeeActor(target, false, &blocked, false, false));
  EXPECT_EQ(smoke.finds, 1);  // the cached puff answered the second time
  EXPECT_EQ(smoke.cachedTests, 1);
  smoke.present = false;
  EXPECT_TRUE(observer->m_Perception.CanSeeActor(target, false, &blocked, false, false));
  // From the weapon, smoke is not asked.
  smoke.present = true;
  const int finds = smoke.finds;
  EXPECT_TRUE(observer->m_Perception.HasLineOfFire(target, false, false));
  EXPECT_EQ(smoke.finds, finds);
}

constexpr float kWallTop = 2.5f;  // the yard wall

// A lying target just behind the yard wall whose head is under the wall top
// while the top of its box is above it, seen along a level ray.
struct BehindWall : ::testing::Test {
  SenseWorld w;
  ZMonster* target = nullptr;
  float headUp = 0, top = 0;  // above the actor's position
  void SetUp() override {
    w.Level();
    const int enemy = w.AddSide(true, atNeutral);
    target = w.Make("Raider", enemy, {0, 0, 10.5f});
    target->CurrentPose = 0;
    for (int i = 0; i < 100; ++i) target->StandIdle();  // a second to lie down
    Vec3 head;
    target->GetHeadPosition(head);
    headUp = head.y - target->m_Position.y;
    top = target->m_Bounds.max.y;
    // The wall top halfway between the head and the top of the box.
    SenseWorld::Place(target, {0, kWallTop - (headUp + top) * 0.5f, 10.5f});
  }
  ZMonster* Observer(int side) {
    ZMonster* o = w.Make("Eye", side, {0, 0, 0});
    Vec3 eye;
    o->GetHeadPosition(eye);
    SenseWorld::Place(o, {0, kWallTop - 0.05f - (eye.y - o->m_Position.y), 0});
    return o;
  }
};

TEST_F(BehindWall, OnlyThePlayersSideLooksForTheBoxTop) {
  const int computer = w.AddSide(true, atNeutral);
  ZMonster* mine = Observer(0);
  ZMonster* theirs = Observer(computer);
  BuildSightTable();
  bool blocked = false;
  EXPECT_TRUE(mine->m_Perception.CanSeeActor(target, false, &blocked, false, false));
  EXPECT_FALSE(theirs->m_Perception.CanSeeActor(target, false, &blocked, false, false));
  EXPECT_TRUE(blocked);
  // Raised until the head clears the wall, it is seen by both.
  SenseWorld::Place(target, target->m_Position + Vec3(0, (top - headUp) * 0.5f + 0.1f, 0));
  InvalidateSightTable();
  EXPECT_TRUE(theirs->m_Perception.CanSeeActor(target, false, &blocked, false, false));
}

// A noticing look at a target behind the observer casts nothing; once the
// observer turns to it, the ray it left waiting answers as a fresh one would,
// the player's side still looking for the box top.
TEST_F(BehindWall, ALookOutsideTheConeLeavesItsRayWaiting) {
  struct Case {
    const char* what;
    bool players;
    bool raised;
    bool seen;
  } cases[] = {
      {"computer, head under the wall", false, false, false},
      {"computer, head above the wall", false, true, true},
      {"player's side, box top above the wall", true, false, true},
  };
  const int computer = w.AddSide(true, atNeutral);
  const Vec3 lying = target->m_Position;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZMonster* o = Observer(c.players ? 0 : computer);
    SenseWorld::Place(target, c.raised ? lying + Vec3(0, (top - headUp) * 0.5f + 0.1f, 0) : lying);
    BuildSightTable();
    o->m_Angles.y = kPi;
    const long long before = TheSightTable().rays;
    EXPECT_FALSE(o->m_Perception.CanSee(target, true));
    EXPECT_FALSE(o->m_Perception.CanSee(target, true));
    EXPECT_EQ(TheSightTable().rays, before);
    o->m_Angles.y = 0;
    o->m_Perception.CanSee(target, true);
    EXPECT_GT(TheSightTable().rays, before);
    const long long cast = TheSightTable().rays;
    bool blocked = c.seen;
    EXPECT_EQ(o->m_Perception.CanSeeActor(target, false, &blocked, false, false), c.seen);
    EXPECT_EQ(blocked, !c.seen);
    EXPECT_EQ(TheSightTable().rays, cast);  // the waited ray's answer kept
    o->m_Perception.SpotState.ClearSpottedBy();
    target->m_Perception.SpotState.ClearSpottedBy();
    SenseWorld::Place(o, o->m_Position + Vec3(3, 0, 0));
  }
}

TEST_F(BehindWall, ARowlessPairUsesThePlainRay) {
  ZMonster* mine = Observer(0);
  bool blocked = false;
  EXPECT_FALSE(mine->m_Perception.CanSeeActor(target, false, &blocked, false, false));
  EXPECT_TRUE(blocked);
}

TEST(SightAngles, ViewHalfAngleByAimKind) {
  ScopeFacts collimator{1, 0, 0, 0}, optic{3, 12, 80, 0.5f};
  struct Case {
    int kind;
    bool pocket2, weapon;
    const ScopeFacts* scope;
    float expected;
  } cases[] = {
      {-1, false, false, nullptr, 1.4137167f},   {0, true, false, nullptr, 0.7853982f},
      {1, false, true, nullptr, 1.4137167f},     {2, false, true, nullptr, 1.0995574f},
      {2, true, true, nullptr, 0.7853982f},      {3, true, true, nullptr, 0.7853982f},
      {4, false, false, &optic, 0.05235988f},    {4, false, true, nullptr, 0.05235988f},
      {4, false, true, &collimator, 0.7853982f}, {4, false, true, &optic, 12 * 0.008726646f},
      {5, false, true, nullptr, 3.1415927f},     {-7, false, true, nullptr, 3.1415927f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    EXPECT_FLOAT_EQ(ViewHalfAngleFor(c.kind, c.pocket2, c.weapon, c.scope), c.expected);
  }
}

TEST(SightAngles, ConeEdgesAndAimTolerances) {
  SenseWorld w;
  ZMonster* a = w.Make("Hale", 0, {0, 0, 0});
  a->m_Aim.m_AimKind = WeaponAim::Aimed;  // half-angle pi / 4
  struct Cone {
    float yaw;
    bool inside;
  } cones[] = {{0, true}, {0.78f, true}, {0.79f, false}, {-0.78f, true}, {3.0f, false}};
  for (const Cone& c : cones) {
    const Vec3 p{10 * std::sin(c.yaw), 5, 10 * std::cos(c.yaw)};
    EXPECT_EQ(a->m_Perception.IsInViewCone(p), c.inside) << c.yaw;
  }
  a->m_Aim.m_AimPoint = {0, 0, 10};
  struct Aim {
    int type;
    float degrees;
    bool aimed;
  } aims[] = {{1, 4.9f, true}, {1, 5.1f, false}, {2, 2.9f, true}, {2, 3.1f, false},
              {3, 1.9f, true}, {3, 2.1f, false}, {0, 0.9f, true}, {0, 1.1f, false}};
  for (const Aim& c : aims) {
    a->m_Aim.CursorAimingType = WeaponAim(c.type);
    const float r = c.degrees * kPi / 180;
    const Vec3 p{10 * std::sin(r), 0, 10 * std::cos(r)};
    a->m_Aim.IsAimingPoint = 1;
    EXPECT_EQ(a->m_Aim.IsAimedAt(p, true), c.aimed) << c.type << " " << c.degrees;
    a->m_Aim.IsAimingPoint = 0;
    EXPECT_FALSE(a->m_Aim.IsAimedAt(p, true));
    EXPECT_EQ(a->m_Aim.IsAimedAt(p, false), c.aimed);
  }
}

TEST(SeenEnemies, FirstFillThenNewcomersThenTimers) {
  SenseWorld w;
  w.Level();
  const int enemy = w.AddSide(true, atHostile);
  ZMonster* me = w.Make("Hale", 0, {-5, 0, -8});
  ZMonster* r1 = w.Make("R1", enemy, {-5, 0, 0});
  ZMonster* r2 = w.Make("R2", enemy, {-6, 0, 0});
  BuildSightTable();
  r2->WorldObject::SetVisible(true);
  SenseWorld::Place(r2, {-5, 0, 40});  // behind the wall
  EXPECT_EQ(me->m_Perception.UpdateSeenEnemies(), nullptr);
  ASSERT_EQ(me->m_Perception.m_SeenEnemies.count, 2);  // r1 and the end record
  EXPECT_EQ(me->m_Perception.m_SeenEnemies.items[0].actor, r1);
  EXPECT_EQ(me->m_Perception.m_SeenEnemies.items[1].actor, nullptr);

  SenseWorld::Place(r2, {-6, 0, 0});
  EXPECT_EQ(me->m_Perception.UpdateSeenEnemies(), r2);
  // Out of sight again: the timer runs down with the game step and the record goes.
  SenseWorld::Place(r2, {-5, 0, 40});
  w.senses.gameStep = 0.6f;
  EXPECT_EQ(me->m_Perception.UpdateSeenEnemies(), nullptr);  // r2 was at 1.0: reset to 0
  EXPECT_EQ(me->m_Perception.m_SeenEnemies.Find(r2), 2);
  EXPECT_EQ(me->m_Perception.UpdateSeenEnemies(), nullptr);  // -0.6
  EXPECT_EQ(me->m_Perception.UpdateSeenEnemies(), nullptr);  // -1.2: gone
  EXPECT_EQ(me->m_Perception.m_SeenEnemies.Find(r2), -1);
  EXPECT_NE(me->m_Perception.m_SeenEnemies.Find(r1), -1);
}

TEST(SeenFlags, SetLocallyOrSentOnce) {
  SenseWorld w;
  ZMonster* a = w.Make("Hale", 0, {0, 0, 0});
  auto& recorded = w.actors.sideHooks.recorded;
  a->m_Perception.SetSeenByPlayer(3, true);
  EXPECT_EQ(a->m_Perception.SeenBySide[3], 1);
  EXPECT_TRUE(recorded.empty());
  a->m_Perception.SetSeenByPlayer(99, true);  // no such side: nothing

  // While the game is recorded the flag goes out as an actor command.
  w.actors.sideHooks.recording = true;
  a->m_Perception.SetSeenByPlayer(3, true);  // unchanged: nothing sent
  EXPECT_TRUE(recorded.empty());
  a->m_Perception.SetSeenByPlayer(3, false);
  ASSERT_EQ(recorded.size(), 1u);
  EXPECT_EQ(recorded[0].type, 12);
  ASSERT_EQ(recorded[0].payload.size(), 7u);  // sub-type, size, then the payload
  EXPECT_EQ(recorded[0].payload[0], 2);
  EXPECT_EQ(recorded[0].payload[1], 5);
  std::int32_t id;
  std::memcpy(&id, recorded[0].payload.data() + 2, 4);
  EXPECT_EQ(id, a->GUMID);
  EXPECT_EQ(recorded[0].payload[6], 0);
  w.actors.sideHooks.recording = false;
}

// Whether an actor's model shows: allies always, an unseen actor of a side
// the computer runs never, scripted and idle sides' actors stay shown.
TEST(SeenFlags, AlliesAlwaysShowOnlyUnseenComputerSidesHide) {
  SenseWorld w;
  const int allied = w.AddSide(true, atAllied), hostile = w.AddSide(true, atHostile),
            scripted = w.AddSide(false, atHostile), neutral = w.AddSide(true, atNeutral);
  w.actors.mp.Side(scripted)->m_Kind = 2;
  struct Case {
    const char* what;
    int side;
    bool value, shown;
  };
  const Case cases[] = {
      {"own side, unseen", 0, false, true},
      {"ally, unseen", allied, false, true},
      {"hostile computer side, unseen", hostile, false, false},
      {"hostile computer side, seen", hostile, true, true},
      {"hostile scripted side, unseen", scripted, false, true},
      {"neutral computer side, unseen", neutral, false, false},
      {"no side, unseen", ZMonster::kNoSideIndex, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZMonster* a = w.Make(c.what, c.side, {0, 0, 0});
    a->SetVisible(!c.value);
    a->SetVisible(c.value);
    EXPECT_EQ(IsModelVisible(a->m_Model), c.shown);
  }
}

TEST(SeenFlags, ANetworkGameSetsTheSeenBytesOfTheSidesItsModeKeeps) {
  SenseWorld w;
  SetGameType(GameKind::Multiplayer);  // the neighbours the senses see
  const int counted = w.AddSide(true, atHostile), other = w.AddSide(false, atHostile);
  struct Case {
    NetworkRole mode;
    bool local, counted, other;
  };
  // Every side in a local game, the local side alone on a client, and the
  // counted sides with it on the server.
  for (const Case& c : {Case{NetworkRole::Local, true, true, true}, Case{NetworkRole::Client, true, false, false},
                        Case{NetworkRole::Server, true, true, false}}) {
    SCOPED_TRACE(int(c.mode));
    w.actors.SetNetworkMode(c.mode);
    ZMonster* a = w.Make("Raider", counted, {0, 0, 0});
    a->SetVisible(true);
    EXPECT_EQ(a->m_Perception.SeenBySide[0] != 0, c.local);
    EXPECT_EQ(a->m_Perception.SeenBySide[counted] != 0, c.counted);
    EXPECT_EQ(a->m_Perception.SeenBySide[other] != 0, c.other);
  }
  // Outside a network game the bytes are the seen flags' own business.
  SetGameType(GameKind::Skirmish);
  ZMonster* b = w.Make("Raider", counted, {0, 0, 0});
  b->SetVisible(true);
  EXPECT_EQ(b->m_Perception.SeenBySide[0], 0);
}

// Back in a sector, the model gets the box the actor kept while it was away.
TEST(SectorReturn, ReloadHandsTheKeptBoundsToTheModel) {
  SenseWorld w;
  ZMonster* a = w.Make("Hale", 0, {3, 1, 4});
  a->m_Bounds.Set({-0.3f, 0, -0.3f}, {0.3f, 1.8f, 0.3f});
  a->Unload(false);
  ASSERT_EQ(a->m_Model, nullptr);
  a->Reload(false);
  ASSERT_NE(a->m_Model, nullptr);
  const SceneModel* body = a->BodyModel();
  ASSERT_NE(body, nullptr);
  const Matrix4& at = body->WorldMatrix();
  EXPECT_NEAR(Vec3Distance({at.m[3][0], at.m[3][1], at.m[3][2]}, {3, 1, 4}), 0, 1e-5f);
  const Vec3 mn = body->m_BoxMin, mx = body->m_BoxMax;
  EXPECT_NEAR(mn.x, 2.7f, 1e-4f);
  EXPECT_NEAR(mn.y, 1.0f, 1e-4f);
  EXPECT_NEAR(mn.z, 3.7f, 1e-4f);
  EXPECT_NEAR(mx.x, 3.3f, 1e-4f);
  EXPECT_NEAR(mx.y, 2.8f, 1e-4f);
  EXPECT_NEAR(mx.z, 4.3f, 1e-4f);
}

}  // namespace
