// Burst planning, what a fired round does around it, and hand to hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimExecutor.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/HitMessages.h"
#include "Monster/actions/ShotEffects.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorItems.h"
#include "core/Maths.h"
#include "core/Random.h"

namespace {

// Each pass stores the offsets before calling Advance, so index i holds what round i + 1 is fired
// with. With start at 3, sides[0] and sides[1] must be exactly 0 and sides[2] is the first that
// may differ. The four seeds repeat the check over different random streams, because a single
// lucky stream could stay inside the limits by chance.
TEST(BurstDrift, TheFirstRoundsHoldStillAndTheDriftStaysInsideItsLimits) {
  for (std::uint32_t seed : {1u, 2u, 3u, 77u}) {
    SeedRandom(seed);
    BurstDrift d;
    d.k = 1.3f;
    d.start = 3;
    d.familiarity = 0.2f;
    d.expFactor = 0.5f;
    std::vector<float> sides, ups;
    for (int round = 1; round <= 10; ++round) {
      sides.push_back(d.side);
      ups.push_back(d.up);
      d.Advance();
    }
    EXPECT_EQ(sides[0], 0);
    EXPECT_EQ(sides[1], 0) << "round 2 carries no drift";
    EXPECT_EQ(ups[1], 0);
    EXPECT_NE(sides[2], 0) << "the drift starts after round 2";
    for (int i = 0; i < 10; ++i) {
      // The limit is symmetric, so the absolute value is compared, and the small allowance only
      // absorbs float rounding when a round sits right on the limit.
      EXPECT_LE(std::fabs(sides[i]), d.MaxSide() + 1e-6f) << i;
      EXPECT_LE(std::fabs(ups[i]), d.MaxUp() + 1e-6f) << i;
    }
  }
  // A bipod's quarter of the recoil keeps a quarter of the limits.
  BurstDrift steady;
  steady.k = 0.25f;
  // MaxSide scales linearly with k: 0.25 x 0.2617994 is about 0.06545. Advance is not called on
  // this object, so the limit must follow from k alone and not from any drift built up.
  EXPECT_NEAR(steady.MaxSide(), 0.25f * 0.2617994f, 1e-7f);
}

// The expected values lie on two straight lines in q. Up to 4 the stress is 1 - 0.175q, so q = 1
// gives 0.825 and q = 4 gives 0.3. Past 4 it is 0.3 - 0.003(q - 4), so q = 100 gives 0.012 and q =
// 104 reaches 0. Larger, negative and NaN inputs all give 0.
TEST(NearMisses, StressFallsWithTheSquaredDistance) {
  struct Case {
    float q, stress;
  } cases[] = {{0, 1.0f}, {1, 0.825f}, {4, 0.3f}, {4.01f, 0.29997f}, {100, 0.012f}, {104, 0}, {200, 0}, {-1, 0}};
  for (const Case& c : cases) EXPECT_NEAR(NearMissStress(c.q), c.stress, 1e-4f) << c.q;
  EXPECT_EQ(NearMissStress(std::nanf("")), 0);
}

// The point moves one unit along the line from the second argument through the point, so z goes
// from 2 to 3. When both points coincide there is no line to follow, and the heading passed as the
// third argument decides: heading 0 is +z, which takes z from 1 to 2 and leaves x alone.
TEST(AimPoints, PushingBeyondAndTowardTheTarget) {
  Vec3 p{0, 0, 2};
  PushPointBeyond(p, Vec3());
  EXPECT_FLOAT_EQ(p.z, 3);
  Vec3 at{1, 1, 1};
  PushPointBeyond(at, at, 0);
  EXPECT_FLOAT_EQ(at.z, 2) << "on the origin: along the heading";
  EXPECT_FLOAT_EQ(at.x, 1);
}

TEST(AimArc, FiftyFourDegreesEitherWay) {
  const Vec3 c{0, 1.4f, 0};
  // Builds a point 5 units from c in the vertical x-y plane, raised or lowered by the given angle.
  // The cases therefore test elevation only, with a limit that lies between 53.9 and 55 degrees
  // both up and down.
  auto at = [&](float degrees) {
    const float r = degrees * 3.14159265f / 180.0f;
    return c + Vec3(std::cos(r), std::sin(r), 0) * 5.0f;
  };
  struct Case {
    float degrees;
    bool inside;
  } cases[] = {{0, true}, {53.9f, true}, {-53.9f, true}, {55, false}, {-55, false}, {89.9f, false}};
  for (const Case& k : cases) EXPECT_EQ(IsInAimArcFrom(c, at(k.degrees)), k.inside) << k.degrees;
  EXPECT_FALSE(IsInAimArcFrom(c, c + Vec3(0, 3, 0))) << "straight above";
  // A point on the centre itself has no direction to measure. The answer must be a plain false and
  // not depend on what a zero-length division gives.
  EXPECT_FALSE(IsInAimArcFrom(c, c)) << "on the bone";
}

// The result is T times the fraction of the sweep at which the target lies. A target at 5 of 10
// with T = 4 gives 2, and one at 2.5 of 10 gives 1. Targets past the end are held at T, targets
// before the start at 0, and a sweep without length or without time also gives 0.
TEST(Sweeps, TheTargetsPlaceAlongTheSweepIsItsStart) {
  struct Case {
    Vec3 from, to, target;
    float T, D;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 10}, {0, 0, 5}, 4, 2},  {{0, 0, 0}, {10, 0, 0}, {2.5f, 0, 0}, 4, 1},
      {{0, 0, 0}, {0, 0, 10}, {0, 0, 20}, 4, 4}, {{0, 0, 0}, {0, 0, 10}, {0, 0, -5}, 4, 0},
      {{1, 0, 1}, {1, 0, 1}, {3, 0, 3}, 4, 0},   {{0, 0, 0}, {0, 0, 10}, {0, 0, 5}, 0, 0},
  };
  for (const Case& c : cases) EXPECT_NEAR(SweepStart(c.from, c.to, c.target, c.T), c.D, 1e-5f);
}

// Moves the actor there at once, his body and box with him.
void StandAt(ZMonster* a, const Vec3& p) {
  a->m_Position = p;
  // Both refreshes come after the position is written. Tests read the box through GetBounds or the
  // centre right after calling this, and would otherwise measure the actor where he stood before.
  a->UpdateTransform(true);
  a->UpdateBounds();
}

class Plans : public ::testing::Test {
 protected:
  // This body runs before the member world is destroyed, so the actors still exist while their
  // queues are emptied. GraceKillsLeft is a global, and is put back to 0 so that a value left by
  // one test cannot reach the next.
  ~Plans() override {
    for (ZMonster* a : world.actors) a->m_Queue.ClearActions(true);
    GraceKillsLeft = 0;
  }
  // The pocket set has to be in place first, because GetItemInHands looks the rifle up in the
  // hands pocket before the rounds can be set on it. Yaw 0 faces the shooter along +z, which is
  // where the tests put their usual targets.
  ZMonster* Rifleman(int rounds) {
    ZMonster* a = world.Make("Hale");
    a->Inventory = world.neighbours.CreateDollPocketSet(a);
    actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = actortest::NewItem("Rifle");
    a->BodyInfo.GetItemInHands()->SetRounds(rounds);
    a->m_Angles.y = 0;
    return a;
  }
  static QueuedAction* Aim(ZMonster* a) {
    for (QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
      if (n->WType == ActionKind::akAim) return n;
    return nullptr;
  }
  // Runs the queue up to its aim and makes the aim the head.
  static QueuedAction* AimAtHead(ZMonster* a) {
    while (a->m_Queue.Actions && a->m_Queue.Actions->WType != ActionKind::akAim) a->m_Queue.PopAction();
    // Null comes back when the queue holds no aim, since the loop has then popped everything. The
    // callers assert on the result before using it.
    return a->m_Queue.Actions;
  }

  actortest::ActorWorld world;
};

// The shooter stays where the world made him, and only the target moves from case to case. The
// rejected side case is 10 across at 20 ahead, about 26.6 degrees. Within 1.5 the direction is
// ignored altogether, so even a point behind the shooter counts.
TEST(AimPointsToward, ATargetCloseByAlwaysCounts) {
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Hale");
  ZMonster* t = world.Make("Raider", 1);
  // Directions are taken to the middle of his body: close up his head lies
  // far above the line to his feet and still counts.
  struct Case {
    const char* what;
    Vec3 at, point;
    bool toward;
  } cases[] = {
      {"within 1.5", {0, 0, 1.0f}, {50, 0, -50}, true},
      {"beyond him on the line", {0, 0, 20}, {0, 0, 40}, true},
      {"about 27 degrees off", {0, 0, 20}, {10, 0, 20}, false},
      {"his head, 20 m away", {0, 0, 20}, {0, 1.65f, 20}, true},
      {"his head, 3 m away", {0, 0, 3}, {0, 1.65f, 3}, true},
      {"his chest, 2 m away", {0, 0, 2}, {0, 1.3f, 2}, true},
      {"a metre over his head, 3 m away", {0, 0, 3}, {0, 2.9f, 3}, false},
  };
  for (const Case& c : cases) {
    StandAt(t, c.at);
    EXPECT_EQ(IsPointTowardTarget(*a, t, c.point), c.toward) << c.what;
  }
  // Without a target there is nothing to miss, so every point has to count. The same point was
  // refused above while a target stood at 20 ahead.
  EXPECT_TRUE(IsPointTowardTarget(*a, nullptr, Vec3(10, 0, 20))) << "no target";
}

// The chain of one aim and two rounds is built by hand so that its points can disagree with the
// target. Freezing means three things together: the order becomes absolute, the target is dropped
// from the order and from both rounds, and every point is replaced by the middle of the target's
// box. It applies to aim kinds 3 and 4 here, while kind 2 is left as it is.
TEST_F(Plans, AQueuedAimThatWouldMissItsTargetIsFrozenOnTheTargetsMiddle) {
  struct Case {
    const char* name;
    int aimKind;
    Vec3 offset;      // the rounds' point relative to the target
    bool withTarget;  // the order and its rounds name the enemy
    bool frozen;
    float away = 20;  // the enemy, straight ahead
  } cases[] = {
      {"aimed at the target", 3, Vec3(0, 1, 0), true, false},
      {"optic, well beside", 4, Vec3(10, 1, 0), true, true},
      {"aimed, well beside", 3, Vec3(-10, 1, 0), true, true},
      {"rough: the middle", 2, Vec3(10, 1, 0), true, false},
      {"no target", 3, Vec3(10, 1, 0), false, false},
      {"aimed at his head, 3 m away", 3, Vec3(0, 1.65f, 0), true, false, 3},
      {"aimed at his chest, 5 m away", 3, Vec3(0, 1.3f, 0), true, false, 5},
  };
  for (const Case& c : cases) {
    ZMonster* a = Rifleman(10);
    ZMonster* enemy = world.Make("Raider", 1);
    StandAt(enemy, Vec3(0, 0, c.away));
    Vec3 lo, hi;
    enemy->GetBounds(lo, hi);
    const Vec3 centre = (lo + hi) * 0.5f;
    QueuedAction* aim = NewQueuedAction(ActionKind::akAim);
    auto* order = NewPayload<AimOrder>();
    ASSERT_TRUE(aim && order);
    // Starting from 0 proves that a 1 found later was set while the chain was being queued. An
    // order without a target also ends up absolute, but keeps its own point.
    order->Absolute = 0;
    order->AimKind = WeaponAim(c.aimKind);
    order->Target = c.withTarget ? ActionWord::Actor(enemy) : ActionWord();
    order->Point = c.offset;
    aim->Options = OwnedWord(order);
    aim->Destination = c.offset;
    aim->Origin = a->m_Position;
    aim->Time = aim->InitTime = 0.05f;
    // tail holds the address of the link to fill next, so both rounds are appended in order behind
    // the aim without a special case for the first one.
    QueuedAction** tail = &aim->next;
    for (int i = 0; i < 2; ++i) {
      QueuedAction* shot = NewQueuedAction(ActionKind::akShot);
      shot->Options = c.withTarget ? ActionWord::Actor(enemy) : ActionWord();
      shot->Destination = shot->Origin = c.offset;
      shot->Time = shot->InitTime = 0.1f;
      *tail = shot;
      tail = &shot->next;
    }
    a->m_Queue.QueueActions(aim);
    // The aim must be the head itself, with nothing put in front of it. The checks below walk on
    // from aim->next and would otherwise describe only part of the queue.
    ASSERT_EQ(a->m_Queue.Actions, aim) << c.name;
    EXPECT_EQ(order->Absolute, c.frozen || !c.withTarget ? 1 : 0) << c.name;
    EXPECT_EQ(order->Target.AsActor(), c.frozen || !c.withTarget ? nullptr : enemy) << c.name;
    int shots = 0;
    for (const QueuedAction* q = aim->next; q; q = q->next) {
      ASSERT_EQ(q->WType, ActionKind::akShot) << c.name;
      ++shots;
      EXPECT_EQ(q->Options.AsActor(), c.frozen || !c.withTarget ? nullptr : enemy) << c.name;
      // An order that still follows its target keeps points relative to him, such as (0, 1, 0). A
      // frozen one has to hold a place in the world, because no target is left to add the offset
      // to.
      EXPECT_LT(Vec3Distance(q->Destination, c.frozen ? centre : c.offset), 1e-5f) << c.name;
    }
    EXPECT_EQ(shots, 2) << c.name;
    if (c.frozen) {
      EXPECT_LT(Vec3Distance(aim->Destination, centre), 1e-5f) << c.name;
      EXPECT_LT(Vec3Distance(order->Point, centre), 1e-5f) << c.name;
    }
    a->m_Queue.ClearActions(true);
  }
}

// The aim runs in two stages. The first call only turns the shooter and must leave the rounds
// unmarked. Once Time is 0, the second call plans every round of the burst, so the marks are
// checked before and after it. The seed makes the planned hits and misses repeat.
TEST_F(Plans, TheAimTurnsTheShooterAndMarksEveryRoundOnce) {
  ZMonster* a = Rifleman(10);
  ZMonster* enemy = world.Make("Raider", 1);
  StandAt(enemy, Vec3(4, 0, 20));
  a->m_Aim.CursorBurstType = 1;
  a->m_Aim.CursorAimingType = WeaponAim::Rough;
  a->m_Queue.FireAt(enemy, enemy->m_Position + Vec3(0, 1, 0), true, false, false);
  QueuedAction* aim = AimAtHead(a);
  ASSERT_NE(aim, nullptr);
  SeedRandom(5);
  ExecuteAim(*a, *aim, false, false);
  EXPECT_NEAR(YawDifference(a->m_Angles, a->m_Position, enemy->m_Position), 0, 0.05f) << "turned toward the target";
  for (QueuedAction* n = aim->next; n && n->WType == ActionKind::akShot; n = n->next)
    EXPECT_EQ(n->Options1.Int() & 0xC, 0) << "nothing planned before the aim is up";
  aim->Time = 0;
  ExecuteAim(*a, *aim, true, false);
  int rounds = 0;
  for (QueuedAction* n = aim->next; n && n->WType == ActionKind::akShot; n = n->next) {
    // The marks join the fire mode's bits: a hit sets bit 2, a miss bit 3,
    // never both; a round whose line met nothing keeps neither.
    const int marks = n->Options1.Int() & 0xC;
    EXPECT_NE(marks, 0xC);
    // A planned miss (0xA) shares bit 1 with the fire modes; a planned hit
    // (0x5) shares bit 0, which the cut-off mode sets anyway.
    EXPECT_EQ(n->Options1.Int() & 0x3, marks == 0x8 ? 0x3 : 0x1) << "the fire mode stays";
    if (marks == 0x4) {
      // A round planned as a hit must carry the actor it will strike. The actor is not compared
      // with the enemy, only checked for being there.
      EXPECT_NE(n->Options.AsActor(), nullptr);
    }
    EXPECT_TRUE(std::isfinite(n->Origin.x) && std::isfinite(n->Origin.z));
    ++rounds;
  }
  EXPECT_EQ(rounds, 3);
}

// The shooter's heading and his model's forward axis against the flat
// direction to the point: 1 when he faces it.
float Facing(const ZMonster& a, const Vec3& point) {
  const Vec3 to = Vec3Normalize(Vec3(point.x - a.m_Position.x, 0, point.z - a.m_Position.z));
  Vec3 modelAhead;
  Vec3TransformNormal(modelAhead, Vec3(0, 0, 1), a.WorldMatrix());
  return std::min(Dot(HeadingDirection(a.m_Angles.y), to), Dot(Vec3Normalize(modelAhead), to));
}

TEST_F(Plans, TheAimAndEachShotFaceTheTargetInEveryQuarter) {
  const Vec3 targets[] = {{4, 0, 20}, {15, 0, 2}, {-12, 0, 6}, {-7, 0, -14}, {9, 0, -10}, {0, 0, -12}};
  ActionKindHandler shot = GetActionKindHandler(ActionKind::akShot);
  ASSERT_NE(shot, nullptr);
  float east = 0;
  for (const Vec3& to : targets) {
    // Each pair on its own ground, clear of the others' lines.
    const Vec3 at = Vec3(east += 100, 0, 0) + to;
    ZMonster* a = Rifleman(10);
    StandAt(a, Vec3(east, 0, 0));
    ZMonster* enemy = world.Make("Raider", 1);
    StandAt(enemy, at);
    a->m_Aim.CursorBurstType = 1;
    a->m_Queue.FireAt(enemy, enemy->m_Position + Vec3(0, 1, 0), true, false, false);
    QueuedAction* aim = AimAtHead(a);
    ASSERT_NE(aim, nullptr);
    SeedRandom(5);
    ExecuteAim(*a, *aim, false, false);
    EXPECT_GT(Facing(*a, at), 0.99f) << "the aim turns him to " << to.x << " " << to.z;
    aim->Time = 0;
    ExecuteAim(*a, *aim, true, false);
    // The aim is popped by hand so that its first round becomes the head, which is the action the
    // shot handler is given below.
    a->m_Queue.PopAction();
    ASSERT_TRUE(a->m_Queue.Actions && a->m_Queue.Actions->WType == ActionKind::akShot);
    // Copied before the handler runs, so the later checks compare against the planned point
    // whatever the handler does to the queued action.
    const Vec3 point = a->m_Queue.Actions->Origin;
    shot(*a, *a->m_Queue.Actions, 0, false);
    EXPECT_GT(Facing(*a, point), 0.99f) << "the round's turn, to " << to.x << " " << to.z;
    EXPECT_EQ(a->BodyInfo.GetItemInHands()->GetRounds(), 9) << "no round left, to " << to.x << " " << to.z;
    const RoundRecord& r = LastRound();
    // A product above 0.99 allows about 8 degrees. Facing the target is not enough by itself: this
    // compares the line the round really flew with the planned point, measured from where the
    // round started.
    EXPECT_GT(Dot(Vec3Normalize(r.end - r.start), Vec3Normalize(point - r.start)), 0.99f)
        << "the round flies where he faces, to " << to.x << " " << to.z;
    a->m_Queue.ClearActions(true);
  }
}

// The order is spoiled after it was queued, so the correction has to come from ExecuteAim and not
// from queueing. The point (30, 1, 0) lies at a right angle to an enemy standing on +z. Once
// corrected, the aim and its rounds share the depth of his centre and none of them names him any
// more.
TEST_F(Plans, AnAimNoLongerTowardItsTargetAimsAtTheTargetsMiddle) {
  ZMonster* a = Rifleman(10);
  ZMonster* enemy = world.Make("Raider", 1);
  StandAt(enemy, Vec3(0, 0, 20));
  a->m_Aim.CursorBurstType = 0;
  a->m_Queue.FireAt(enemy, enemy->m_Position + Vec3(0, 1, 0), true, false, false);
  QueuedAction* aim = AimAtHead(a);
  ASSERT_NE(aim, nullptr);
  auto* order = aim->Options.AsRecord<AimOrder>();
  ASSERT_NE(order, nullptr);
  // An absolute aim far off the target's line.
  order->Absolute = 1;
  aim->Destination = Vec3(30, 1, 0);
  ExecuteAim(*a, *aim, false, false);
  EXPECT_EQ(order->Absolute, 1);
  EXPECT_EQ(order->Target.AsActor(), nullptr) << "the target is dropped";
  Vec3 centre;
  enemy->GetCentrePosition(centre);
  EXPECT_NEAR(aim->Destination.z, centre.z, 1e-4f);
  for (QueuedAction* n = aim->next; n && n->WType == ActionKind::akShot; n = n->next) {
    EXPECT_EQ(n->Options.AsActor(), nullptr) << "no round follows the target";
    EXPECT_NEAR(n->Destination.z, centre.z, 1e-4f);
  }
}

// Both ends of the sweep share y = 1 and z = 20, so any round that leaves those values has left
// the line. Only x may vary, between -5 and 5, and a spread of more than 2 rules out all ten
// rounds going to one spot.
TEST_F(Plans, ASweepSpreadsItsRoundsAlongTheLine) {
  ZMonster* a = Rifleman(10);
  const Vec3 from{-5, 1, 20}, to{5, 1, 20};
  SeedRandom(9);
  FireSweep(*a, nullptr, from, to, true, 5);
  int rounds = 0;
  float lo = 1e9f, hi = -1e9f;
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next) {
    if (n->WType != ActionKind::akShot) continue;
    ++rounds;
    EXPECT_NEAR(n->Destination.z, 20, 1e-4f);
    EXPECT_NEAR(n->Destination.y, 1, 1e-4f);
    lo = std::min(lo, n->Destination.x);
    hi = std::max(hi, n->Destination.x);
  }
  EXPECT_EQ(rounds, 10) << "the whole magazine on automatic";
  EXPECT_GE(lo, -5 - 1e-4f);
  EXPECT_LE(hi, 5 + 1e-4f);
  EXPECT_GT(hi - lo, 2) << "the rounds move along the sweep";
}

// The handler is called directly on a local action, so the test sets the clock itself. While Time
// is 0.5 nothing changes. At 0 the jam clears and the magazine goes from 10 to 9. Options1 ends at
// 1 to record that the noise was played, and the reload handler keeps the same mark.
TEST_F(Plans, TheWeaponCheckClearsAJamForOneRound) {
  ZMonster* a = Rifleman(10);
  Item* rifle = a->BodyInfo.GetItemInHands();
  rifle->Weapon()->Jammed = true;
  QueuedAction check;
  check.WType = ActionKind::akWeaponCheck;
  check.Time = 0.5f;
  ActionKindHandler handler = GetActionKindHandler(ActionKind::akWeaponCheck);
  ASSERT_NE(handler, nullptr);
  handler(*a, check, 0.1f, false);
  EXPECT_TRUE(rifle->Weapon()->Jammed) << "not before the check's time is up";
  check.Time = 0;
  check.Options = 1;
  handler(*a, check, 0.1f, false);
  EXPECT_FALSE(rifle->Weapon()->Jammed);
  EXPECT_EQ(rifle->GetRounds(), 9);
  EXPECT_EQ(check.Options1.Int(), 1) << "the noise is played once";
  EXPECT_EQ(world.neighbours.Count("RefreshPocket"), 1) << "the hands pocket's put runs again";
  QueuedAction relock;
  relock.WType = ActionKind::akReload;
  GetActionKindHandler(ActionKind::akReload)(*a, relock, 0.1f, false);
  EXPECT_EQ(relock.Options1.Int(), 1);
  EXPECT_EQ(world.neighbours.Count("RefreshPocket"), 2);
}

// The victim's side decides the outcome. Hale's side gives red text, a hostile victim gives white,
// and a neutral one gives no text and a false return. The shooter may be null, and a part number
// outside the known ones still yields a message.
TEST(HitNews, WordedByHowTheSquadSeesTheVictim) {
  actortest::ActorWorld world;
  const int enemies = world.AddSide(true, atHostile);
  const int strangers = world.AddSide(true, atNeutral);
  ZMonster* hale = world.Make("Hale");
  ZMonster* raider = world.Make("Raider", enemies);
  ZMonster* farmer = world.Make("Farmer", strangers);
  std::string text;
  unsigned colour = 0;
  ASSERT_TRUE(HitNewsText(HitNews::kNoDamage, *raider, hale, 1, &text, &colour));
  EXPECT_NE(text.find("head"), std::string::npos) << text;
  ASSERT_TRUE(HitNewsText(HitNews::kCollapsed, *hale, raider, 0, &text, &colour));
  EXPECT_NE(text.find("Hale"), std::string::npos) << text;
  EXPECT_EQ(colour, 0xFFFF0000u) << "the squad's own news is red";
  ASSERT_TRUE(HitNewsText(HitNews::kLegs, *raider, nullptr, 4, &text, &colour));
  EXPECT_EQ(colour, 0xFFFFFFFFu);
  EXPECT_FALSE(HitNewsText(HitNews::kLegs, *farmer, hale, 4, &text, &colour)) << "a stranger's fate goes unreported";
  EXPECT_TRUE(HitNewsText(HitNews::kNoDamage, *raider, hale, 99, &text, &colour)) << "an unknown part reads body";
}

// ---- hand to hand ----

class Blows : public Plans {
 protected:
  // Strength is fixed at 50 for everyone, so between two fighters only the hand-to-hand skill
  // passed in can change a result.
  ZMonster* Fighter(const char* name, int side, int hth) {
    ZMonster* a = world.Make(name, side);
    a->SkillInfo.values[skHandToHand] = hth;
    a->SkillInfo.values[skStrength] = 50;
    return a;
  }
};

// The row depends on both poses and on the kind of strike, where 2 is standing, 1 sitting and 0
// lying. A known kind with no row for the poses falls back to the first candidate of that kind,
// while an unknown kind gives -1, which callers must not use as a row.
TEST(HandToHandTable, StrikeRowsFollowPosesAndKinds) {
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Brandt");
  ZMonster* t = world.Make("Pike", 1);
  struct Case {
    int attackerPose, targetPose, strike, row;
  } cases[] = {
      {2, 2, skHand, 0},   {2, 0, skHand, 1},    {1, 2, skHand, 2},    {1, 1, skHand, 3},
      {1, 0, skHand, 4},   {2, 2, skBayonet, 5}, {2, 1, skBayonet, 6}, {2, 2, skKnife, 11},
      {1, 0, skKnife, 15}, {2, 1, skHand, 0},  // no standing hand strike at a sitting target: the first candidate
  };
  for (const Case& c : cases) {
    a->CurrentPose = c.attackerPose;
    t->CurrentPose = c.targetPose;
    EXPECT_EQ(ChooseStrikeMove(*a, *t, 5, c.strike), c.row) << c.attackerPose << c.targetPose << c.strike;
  }
  EXPECT_EQ(ChooseStrikeMove(*a, *t, 5, 9), -1) << "no such strike kind";
}

// The third argument is the row of the incoming strike, where 11 is the standing knife and 0 the
// standing hand from the table above. The last is a roll. Against a hand from the side, 0.9 gives
// the bodycheck and 0.3 a dodge, while from the front 0.9 still gives the backward dodge.
TEST(HandToHandTable, KnivesAreDodgedAndSideBlowsMayBeChecked) {
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Brandt");
  ZMonster* t = world.Make("Pike", 1);
  t->CurrentPose = 2;
  t->m_Angles.y = 0;              // facing +z
  a->m_Position = Vec3(0, 0, 1);  // in front
  EXPECT_EQ(HandToHandRow(ChooseDefenceMove(*a, *t, 11, 0.9f)).kind, hhDodge);
  EXPECT_EQ(ChooseDefenceMove(*a, *t, 0, 0.9f), 20) << "from the front: backward";
  a->m_Position = Vec3(1, 0, 0);  // at the side
  EXPECT_EQ(HandToHandRow(ChooseDefenceMove(*a, *t, 11, 0.9f)).kind, hhDodge) << "a knife is never checked";
  EXPECT_EQ(ChooseDefenceMove(*a, *t, 0, 0.9f), 16) << "a hand from the side: bodycheck";
  EXPECT_EQ(HandToHandRow(ChooseDefenceMove(*a, *t, 0, 0.3f)).kind, hhDodge);
  t->CurrentPose = 1;
  EXPECT_EQ(ChooseDefenceMove(*a, *t, 0, 0.9f), 17) << "sitting";
}

TEST(HandToHandTable, TheDefenceTurnsWithTheDefender) {
  actortest::ActorWorld world;
  ZMonster* a = world.Make("Brandt");
  ZMonster* t = world.Make("Pike", 1);
  t->CurrentPose = 2;
  // Facing +z: the dodges from the front, the right and the left.
  t->SetAngles(0, 0, 0);
  a->m_Position = Vec3(0, 0, 1);
  const int front = ChooseDefenceMove(*a, *t, 11, 0.3f);
  a->m_Position = Vec3(1, 0, 0);
  const int right = ChooseDefenceMove(*a, *t, 11, 0.3f);
  a->m_Position = Vec3(-1, 0, 0);
  const int left = ChooseDefenceMove(*a, *t, 11, 0.3f);
  EXPECT_NE(right, left);
  // The yaws mix exact quarter turns with angles between them, because a swapped axis or a wrong
  // sign can cancel out at the quarter turns. The attacker is moved round with the heading, so the
  // row found at yaw 0 must come back each time.
  for (float yaw : {1.1f, kPi / 2, 2.9f, 4.4f, 3 * kPi / 2, 5.8f}) {
    t->SetAngles(0, yaw, 0);
    a->m_Position = HeadingDirection(yaw);
    EXPECT_EQ(ChooseDefenceMove(*a, *t, 11, 0.3f), front) << yaw;
    a->m_Position = HeadingRight(yaw);
    EXPECT_EQ(ChooseDefenceMove(*a, *t, 11, 0.3f), right) << yaw;
    a->m_Position = HeadingRight(yaw) * -1;
    EXPECT_EQ(ChooseDefenceMove(*a, *t, 11, 0.3f), left) << yaw;
  }
}

// The chance is 0.5 plus a hundredth for each point of difference, held between 0 and 1. So 60
// against 40 gives 0.7 and 1 against 50 gives 0.01, while 90 against 0 would be 1.4 and is cut to
// 1.
TEST(HandToHandTable, DefenceChanceBySkillDifference) {
  struct Case {
    int defender, attacker;
    float chance;
  } cases[] = {{60, 40, 0.7f}, {100, 50, 1}, {90, 0, 1}, {0, 50, 0}, {0, 80, 0}, {50, 50, 0.5f}, {1, 50, 0.01f}};
  for (const Case& c : cases) EXPECT_NEAR(DefenceChance(c.defender, c.attacker), c.chance, 1e-6f);
}

// The first call gives damage 1.1 x 2 x 4 = 8.8 and shock 1.2 x 25 = 30. In the second both grow
// by 1.2, but the further 1.4 goes to the shock alone, giving 10.56 and 50.4.
TEST_F(Blows, DamageGrowsWithSkillAndAnUnseenBlowShocksMore) {
  ZMonster* a = Fighter("Brandt", 0, 40);
  ZMonster* t = Fighter("Pike", 1, 40);
  float d = 0, s = 0;
  StrikeDamage(*a, *t, 0, true, 0, 0, &d, &s);
  EXPECT_NEAR(d, (0.4f + 0.7f) * 2.0f * 4, 1e-4f);
  EXPECT_NEAR(s, (0.5f + 0.7f) * 25.0f, 1e-4f);
  float d2 = 0, s2 = 0;
  StrikeDamage(*a, *t, 0, false, 1, 1, &d2, &s2);
  EXPECT_NEAR(d2, d * 1.2f, 1e-4f);
  EXPECT_NEAR(s2, s * 1.2f * 1.4f, 1e-4f);
}

TEST_F(Blows, TheReachEndsAWalkAndNeedsTheOpponentUp) {
  ZMonster* a = Fighter("Brandt", 0, 40);
  ZMonster* t = Fighter("Pike", 1, 40);
  ASSERT_TRUE(QueueHandToHand(*a, t, skHand, 5, false));
  QueuedAction* blow = a->m_Queue.Actions;
  while (blow && blow->WType != ActionKind::akHandToHand) blow = blow->next;
  ASSERT_NE(blow, nullptr);
  // The reach ends between 1.17 and 1.2. The target is moved after the blow was queued, so the
  // test reads his present place and not the one he had when the order was given.
  for (float z : {0.5f, 1.08f, 1.17f}) {
    t->m_Position = Vec3(0, 0, z);
    EXPECT_TRUE(IsInStrikeReach(*a, *blow)) << z;
  }
  t->m_Position = Vec3(0, 0, 1.2f);
  EXPECT_FALSE(IsInStrikeReach(*a, *blow));
  QueuedAction step;
  step.WType = ActionKind::akStep;
  EXPECT_FALSE(IsInStrikeReach(*a, step)) << "only a blow";
}

TEST_F(Blows, ASeededBlowLandsTheSameTwiceAndLeavesTheStreamAlone) {
  float hp[2] = {};
  int wounds[2] = {};
  std::uint32_t after[2] = {};
  // The second run uses a new pair of fighters, since the first target has already been hurt. Both
  // runs set the same seed just before the blow, so equal hit points and wounds show that the
  // result depends on nothing else that changed in between.
  for (int run = 0; run < 2; ++run) {
    ZMonster* a = Fighter(run ? "Brandt2" : "Brandt", 0, 40);
    ZMonster* t = Fighter(run ? "Pike2" : "Pike", 1, 40);
    t->m_Position = Vec3(0, 0, 1);
    ASSERT_TRUE(QueueHandToHand(*a, t, skHand, 5, false));
    while (a->m_Queue.Actions && a->m_Queue.Actions->WType != ActionKind::akHandToHand) a->m_Queue.PopAction();
    SeedRandom(1234);
    const int blows = BlowsLanded();
    ApplyHandToHandHit(*a, 30, 40, 0, 99);
    EXPECT_EQ(BlowsLanded(), blows + 1);
    hp[run] = t->BodyInfo.PH;
    wounds[run] = t->BodyInfo.WoundCount();
    after[run] = RandomState();
  }
  EXPECT_EQ(hp[0], hp[1]);
  EXPECT_EQ(wounds[0], wounds[1]);
  EXPECT_EQ(wounds[0], 1) << "the blow hurt";
  SeedRandom(1234);
  // Seeding again gives the state as it was just before the blow. Equality with the stored state
  // means the blow left the shared stream where it found it, so later rolls do not shift.
  EXPECT_EQ(after[0], RandomState()) << "the guard puts the stream back";
}

TEST_F(Blows, HostileCommandsAreRefusedWhole) {
  ZMonster* a = Fighter("Brandt", 0, 40);
  ZMonster* t = Fighter("Pike", 1, 40);
  t->m_Position = Vec3(0, 0, 1);
  ASSERT_TRUE(QueueHandToHand(*a, t, skHand, 5, false));
  while (a->m_Queue.Actions && a->m_Queue.Actions->WType != ActionKind::akHandToHand) a->m_Queue.PopAction();
  MessageSender server;
  server.fromServer = true;
  MessageSender peer;
  peer.side = 1;
  // The payload is 17 bytes: the striker's id at 0, damage at 4, shock at 8 and the body part at
  // 12. The vector starts zeroed, so the last four bytes are 0. Each case below spoils one value
  // and keeps the rest valid, which ties the refusal to that value.
  auto blow = [&](int gumid, float damage, float shock, int part) {
    std::vector<std::uint8_t> p(17);
    std::memcpy(p.data(), &gumid, 4);
    std::memcpy(p.data() + 4, &damage, 4);
    std::memcpy(p.data() + 8, &shock, 4);
    p[12] = std::uint8_t(part);
    return p;
  };
  const float before = t->BodyInfo.PH;
  struct Case {
    std::vector<std::uint8_t> payload;
    const MessageSender* sender;
    const char* why;
  } refused[] = {
      {blow(a->GUMID, 10, 10, 0), &peer, "not from the server"},
      {blow(a->GUMID, -1, 10, 0), &server, "negative damage"},
      {blow(a->GUMID, std::nanf(""), 10, 0), &server, "not a number"},
      {blow(a->GUMID, 10, 2e4f, 0), &server, "too much shock"},
      {blow(a->GUMID, 10, 10, 6), &server, "no such part"},
      {blow(t->GUMID, 10, 10, 0), &server, "the striker's head is no blow"},
      {blow(424242, 10, 10, 0), &server, "unknown actor"},
      {std::vector<std::uint8_t>(16), &server, "short"},
  };
  for (const Case& c : refused) EXPECT_FALSE(ApplyBlowCommand(c.payload.data(), c.payload.size(), *c.sender)) << c.why;
  // Checked after the whole list, so a command that was refused but had already applied part of
  // its damage would show up here.
  EXPECT_EQ(t->BodyInfo.PH, before);
  const std::vector<std::uint8_t> good = blow(a->GUMID, 10, 10, 0);
  EXPECT_TRUE(ApplyBlowCommand(good.data(), good.size(), server));
  std::uint8_t defence[5];
  std::memcpy(defence, &a->GUMID, 4);
  // A defence command is the id followed by one row byte. Rows 0 and 15 are strikes in the table
  // above, so they cannot serve as a defence, and 24 and 255 are refused as well. Row 18 is
  // accepted.
  for (int row : {0, 15, 24, 255}) {
    defence[4] = std::uint8_t(row);
    EXPECT_FALSE(ApplyDefenceCommand(defence, 5, server)) << row;
  }
  defence[4] = 18;
  EXPECT_TRUE(ApplyDefenceCommand(defence, 5, server));
  // The id in the command is the striker's, yet the action has to appear at the head of the
  // target's queue, since he is the one who dodges.
  ASSERT_NE(t->m_Queue.Actions, nullptr);
  EXPECT_EQ(t->m_Queue.Actions->WType, ActionKind::akHandToHand) << "the dodge runs first";
  EXPECT_FALSE(ApplyReapproachCommand(defence, 4, peer));
}

}  // namespace
