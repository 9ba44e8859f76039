// The fire code's rules: the spread of a missed shot, what the weapon in
// hands allows, the heat and wear of a shot, familiarity, and what a hit
// does through the armour to the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/HitSpread.h"
#include "Monster/actions/Hits.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"
#include "support/QueuedKinds.h"

namespace {

// A double, because the spread functions take doubles. The luck test casts it to float, which
// keeps it a NaN.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The spread whose chance within +-w is p, from the inverse of erf by bisection.
double ClosedSigma(double w, double p) {
  double lo = 0, hi = 10;
  // The interval starts 10 wide and is halved each time, so 200 steps go well past the precision
  // of a double and the remaining error does not matter to the tests.
  for (int i = 0; i < 200; ++i) {
    const double mid = (lo + hi) / 2;
    (std::erf(mid) < p ? lo : hi) = mid;
  }
  return w / (std::sqrt(2.0) * lo);
}

// The function gives the signed chance between 0 and z, so z = 1 gives about 0.341, z = -1 the
// same with a minus, and large values approach 0.5. The points at 37.8 and 1e6 guard against a
// series or table that breaks down in the far tail.
TEST(HitSpread, CentralProbabilityIsHalfErfEvenFarOut) {
  for (double z : {-1e6, -37.8, -3.0, -0.5, 0.0, 1e-9, 0.5, 1.0, 3.0, 10.0, 37.8, 1e6}) {
    const double want = (z < 0 ? -0.5 : 0.5) * std::erf(std::fabs(z) / std::sqrt(2.0));
    EXPECT_NEAR(GaussCentralProbability(z), z == 0 ? 0 : want, 1e-12) << z;
  }
  EXPECT_EQ(GaussCentralProbability(kNaN), 1.0);
}

TEST(HitSpread, SigmaErrsWiderThanTheClosedFormByUnderTheTolerance) {
  for (double w : {0.25, 0.5, 1.0, 3.0})
    for (double p : {0.002, 0.1, 0.5, 0.9, 0.99}) {
      const double sigma = FindGaussSigma(w, p, 0.0001);
      const double closed = ClosedSigma(w, p);
      // The search must stop on the wide side of the exact answer, by less than the tolerance. The
      // tiny allowance below covers the rounding in the closed form itself.
      EXPECT_GE(sigma, closed - 1e-9) << w << " " << p;
      EXPECT_LT(sigma - closed, 1e-4) << w << " " << p;
    }
  // A chance this small, a NaN chance and an endless width have no useful solution, and all return
  // the same huge spread of 1000000. The smallest chance in the grid above, 0.002, is still solved
  // normally.
  EXPECT_EQ(FindGaussSigma(0.5, 0.0009, 0.0001), 1000000.0);
  EXPECT_EQ(FindGaussSigma(0.5, kNaN, 0.0001), 1000000.0);
  // The comparison is exact, so the expected value has to pass through float first. 0.01f widened
  // to double is not the double 0.01.
  EXPECT_EQ(FindGaussSigma(0.5, 1.0, 0.0001), double(0.01f)) << "a sure chance keeps the narrowest spread";
  EXPECT_EQ(FindGaussSigma(std::numeric_limits<double>::infinity(), 0.5, 0.0001), 1000000.0);
}

// A width or factor that is zero, negative, NaN or endless must return the centre at once. The
// generator's state is compared as well, because a draw taken and thrown away would shift every
// later roll of a seeded run.
TEST(HitSpread, AZoneWithoutWidthDrawsNothing) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float w, maxFactor;
  } cases[] = {{0, 2}, {-1, 2}, {nan, 2}, {inf, 2}, {0.5f, 0}, {0.5f, -3}, {0.5f, nan}};
  for (const Case& c : cases) {
    SeedRandom(7);
    const std::uint32_t before = RandomState();
    const GaussDraw d = SampleGaussianHit(c.w, 0.8f, 0.5f, c.maxFactor);
    EXPECT_EQ(d.x, 0);
    EXPECT_EQ(d.y, 0);
    EXPECT_EQ(d.angle, 0);
    EXPECT_EQ(d.draws, 0);
    EXPECT_EQ(RandomState(), before) << c.w << " " << c.maxFactor;
  }
}

TEST(HitSpread, AHopelessChanceStaysInsideTheLimitWithOneRadiusDraw) {
  SeedRandom(11);
  for (int i = 0; i < 2000; ++i) {
    const GaussDraw d = SampleGaussianHit(0.5f, 0.8f, 0.0005f, 2.0f);
    // The y value is stretched by height over width, here 0.8 / 0.5 = 1.6. Undoing that gives the
    // radius that was limited: width 0.5 times the factor 2 is 1.0.
    const float r = std::hypot(d.x, d.y * 0.5f / 0.8f);
    ASSERT_LE(r, 1.0f + 1e-5f);
    // A chance of 0.0005 takes a path with a single radius draw. The ordinary path, tested further
    // below, draws pairs for the radius and so ends on an odd count.
    ASSERT_EQ(d.draws, 2) << "one radius draw and one angle draw";
  }
}

TEST(HitSpread, HalfTheRadiiLieInsideTheZoneAtAnEvenChance) {
  SeedRandom(3);
  int inside = 0;
  constexpr int kSamples = 6000;
  for (int i = 0; i < kSamples; ++i) {
    // Equal width and height make the zone a circle, so no rescaling is needed before taking the
    // radius. The factor of 1000 puts the limit so far out that it does not disturb the share of
    // points inside.
    const GaussDraw d = SampleGaussianHit(0.5f, 0.5f, 0.5f, 1000.0f);
    inside += std::hypot(d.x, d.y) <= 0.5f;
  }
  // With 6000 samples at an even chance the standard error is about 0.0065, so 0.03 leaves more
  // than four of them. The seed is fixed, so the result also stays the same from run to run.
  EXPECT_NEAR(double(inside) / kSamples, 0.5, 0.03);
  // The angle given: a radius straight up reaches the zone's top scaled by h / w.
  SeedRandom(3);
  const GaussDraw up = SampleGaussianHitAtAngle(0.5f, 0.8f, 0.5f, 1.5707964f, 2.0f);
  EXPECT_NEAR(up.x, 0, 1e-6f);
  EXPECT_GT(up.y, 0);
  EXPECT_LE(up.y, 1.0f * 0.8f / 0.5f + 1e-5f);
}

TEST(HitSpread, TheSameSeedGivesTheSamePoint) {
  SeedRandom(99);
  const GaussDraw a = SampleGaussianHit(0.5f, 0.8f, 0.3f, 7.0f);
  SeedRandom(99);
  const GaussDraw b = SampleGaussianHit(0.5f, 0.8f, 0.3f, 7.0f);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.draws, b.draws);
  EXPECT_EQ(a.draws % 2, 1) << "pairs for the radius, one for the angle";
}

// ---- the weapon in hands ----

class Weapons : public ::testing::Test {
 protected:
  // A null item still creates the pocket set but leaves the hands pocket empty, which the
  // empty-handed cases rely on. Pose 2 is standing, 1 sitting and 0 lying.
  ZMonster* Holding(const char* item, int pose = 2) {
    ZMonster* a = world.Make("Hale");
    a->Inventory = world.neighbours.CreateDollPocketSet(a);
    if (item) actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = actortest::NewItem(item);
    a->CurrentPose = pose;
    return a;
  }
  static Item* Held(ZMonster* a) { return a->BodyInfo.GetItemInHands(); }

  actortest::ActorWorld world;
};

// Each row builds a new actor, so add-ons and poses cannot carry over. A pair is allowed only when
// the weapon has the fire mode, the add-on needed is fitted and the pose permits the aim. For
// example, the MG fires mode 2 from the hip while standing, but needs pose 1 for the rough aim.
TEST_F(Weapons, AimAndFireKindsFollowTheWeaponAndThePose) {
  struct Case {
    const char* item;
    const char* addon;
    int pose, aim, fire;
    bool allowed;
  } cases[] = {
      {"Rifle", nullptr, 2, 1, 0, true},   {"Rifle", nullptr, 1, 1, 0, false},  // snap only standing
      {"Rifle", nullptr, 0, 1, 0, false},  {"Rifle", nullptr, 0, 2, 0, true},
      {"Rifle", nullptr, 2, 3, 1, true},   {"Rifle", nullptr, 2, 4, 0, false},  // optic needs a scope
      {"Rifle", "Scope", 2, 4, 0, true},   {"Rifle", "Dot", 2, 4, 0, false},    // a collimator is no scope
      {"Rifle", nullptr, 2, 5, 0, false},  {"Rifle", nullptr, 2, 2, 7, false},
      {"Rifle", nullptr, 2, 2, 4, false},  {"Rifle", nullptr, 2, 1, 6, false},  // no cup, no bayonet
      {"MG", nullptr, 2, 1, 2, true},      {"MG", nullptr, 2, 2, 2, false},     // a standing MG snaps only
      {"MG", nullptr, 1, 2, 2, true},      {"MG", nullptr, 1, 2, 0, false},     // no single shots
      {"MG", nullptr, 1, 2, 1, false},                                          // CutOff 0
      {"Grenade", nullptr, 2, 2, 0, true}, {"Grenade", nullptr, 2, 2, 2, false},
      {"Medkit", nullptr, 2, 2, 0, false}, {nullptr, nullptr, 2, 2, 0, false},
  };
  for (const Case& c : cases) {
    ZMonster* a = Holding(c.item, c.pose);
    if (c.addon) {
      // Asserted so that a refusal in the table cannot come from an add-on that failed to attach.
      ASSERT_TRUE(Held(a)->PlugIn(actortest::NewItem(c.addon))) << c.addon;
    }
    EXPECT_EQ(CanUseAimKind(*a, WeaponAim(c.aim), c.fire), c.allowed)
        << (c.item ? c.item : "empty") << (c.addon ? "+" : "") << (c.addon ? c.addon : "") << " pose " << c.pose
        << " aim " << c.aim << " fire " << c.fire;
  }
  // Starts from a pair the standing MG is refused in the table above, so both values must be
  // replaced by the search for the checks to pass.
  WeaponAim aim = WeaponAim::Rough;
  int fire = 0;
  ZMonster* mg = Holding("MG", 2);
  ASSERT_TRUE(FindUsableAimKind(*mg, &aim, &fire));
  EXPECT_EQ(aim, WeaponAim::Snap);
  EXPECT_EQ(fire, -1) << "the first pair tried, snap with fire kind -1, passes as a burst";
}

TEST_F(Weapons, JamsStopThePlayersSideAndEmptyWeaponsCountOffScreenZero) {
  ZMonster* a = Holding("Rifle");
  Item* rifle = Held(a);
  rifle->SetRounds(10);
  ASSERT_GT(rifle->GetRounds(), 0);
  // Set to true first, so the check that it reads false proves the call writes the flag on success
  // too, and does not merely leave it alone.
  bool jammed = true;
  EXPECT_TRUE(CanFireEx(*a, true, &jammed));
  EXPECT_FALSE(jammed);
  rifle->Weapon()->Jammed = true;
  EXPECT_FALSE(CanFireEx(*a, false, &jammed));
  EXPECT_TRUE(jammed);
  rifle->Weapon()->Jammed = false;
  a->m_Path.OnLadderID = 3;
  EXPECT_FALSE(CanFire(*a, false)) << "nobody fires from a ladder";
  // -1 stands for not being on a ladder. It has to be restored, or the ladder would keep refusing
  // shots in the checks on the empty weapon below.
  a->m_Path.OnLadderID = -1;
  rifle->SetRounds(0);
  world.neighbours.hudState = ScreenId::MainHud;
  EXPECT_FALSE(CanFireEx(*a, false, &jammed));
  world.neighbours.hudState = ScreenId::Trade;
  EXPECT_TRUE(CanFireEx(*a, false, &jammed)) << "an empty weapon is ready off screen zero";
  EXPECT_FALSE(CanFireEx(*a, true, &jammed));
}

// Up to the capacity a shot adds its full heat. At 600 of 400, halfway to double the capacity, it
// adds a quarter, and from 800 on nothing. A capacity of 0 adds nothing either. The wear factor
// for 0.5 and 1 is 7.5 + 10 + 1 = 18.5.
TEST(WeaponHeat, HeatRisesSlowerPastTheCapacityAndWearGrowsWithDirtAndHeat) {
  struct Case {
    float heat, capacity, h, want;
  } cases[] = {{0, 400, 1, 1}, {600, 400, 1, 600.25f}, {800, 400, 1, 800}, {900, 400, 1, 900}, {5, 0, 1, 5}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(HeatAfterShot(c.heat, c.capacity, c.h), c.want) << c.heat;
  EXPECT_FLOAT_EQ(WearFactor(0, 0), 1);
  EXPECT_FLOAT_EQ(WearFactor(0.5f, 1), 60 * 0.125f + 10 + 1);
  EXPECT_FLOAT_EQ(WearFactor(-0.2f, 2), 1);
}

TEST_F(Weapons, AShotWearsHeatsAndTakesARound) {
  ZMonster* a = Holding("Rifle");
  Item* rifle = Held(a);
  rifle->SetRounds(5);
  WeaponData* w = rifle->Weapon();
  w->Resource = 8000;
  // This value counts down as the weapon gets dirtier, so one shot takes it from 3000 to 2800.
  // Starting at the clean end keeps dirt out of the wear expected below.
  w->Dirt = 3000;  // clean
  w->Heat = 0;
  a->m_Queue.PerformIdleChecks = 4;
  ExpendRound(*a, false);
  EXPECT_EQ(rifle->GetRounds(), 4);
  EXPECT_FLOAT_EQ(w->Heat, 1.0f) << "the ball round's heat";
  // The heat ratio is 1 / 400 although the weapon started cold, so the shot's heat is added before
  // its wear is worked out. The factor is barely above 1, and the resource drops by about 0.2.
  EXPECT_FLOAT_EQ(w->Resource, 8000 - (10 * (1 / 400.0f) * (1 / 400.0f) + 1) * 0.2f);
  EXPECT_FLOAT_EQ(w->Dirt, 3000 - 200);
  EXPECT_EQ(a->m_Queue.PerformIdleChecks, 0);
  // An empty weapon on screen zero cannot fire: nothing changes.
  rifle->SetRounds(0);
  world.neighbours.hudState = ScreenId::MainHud;
  a->m_Queue.PerformIdleChecks = 4;
  ExpendRound(*a, false);
  EXPECT_FLOAT_EQ(w->Heat, 1.0f);
  // The value was set back to 4 before the second call. Finding it unchanged shows that a refused
  // shot leaves early, before it touches the idle checks as well as the weapon.
  EXPECT_EQ(a->m_Queue.PerformIdleChecks, 4);
}

// The stored value runs up to 100 and the read value up to 1, so 150 is kept as 100 and read as
// 1.0. Adding 3 and then -5 reads as 0. The list ends with two entries, because the second change
// to the rifle reuses the entry the first one made.
TEST_F(Weapons, FamiliarityIsClampedOnReadAndOnAdd) {
  ZMonster* a = Holding("Rifle");
  Item* rifle = Held(a);
  EXPECT_EQ(GetWeaponAdoptation(*a, rifle), 0);
  AddWeaponAdoptation(*a, rifle, 3);
  AddWeaponAdoptation(*a, rifle, -5);
  EXPECT_EQ(GetWeaponAdoptation(*a, rifle), 0);
  Item* mg = actortest::NewItem("MG");
  AddWeaponAdoptation(*a, mg, 150);
  EXPECT_FLOAT_EQ(GetWeaponAdoptation(*a, mg), 1.0f);
  ASSERT_EQ(a->m_Aim.WeaponAdoptationList.size(), 2u);
  EXPECT_FLOAT_EQ(a->m_Aim.WeaponAdoptationList.back().value, 100);
  EXPECT_EQ(GetWeaponAdoptation(*a, nullptr), 0);
  // This weapon was never put in a pocket, so nothing else owns it and the test has to free it.
  delete mg;
}

TEST_F(Weapons, AimingStartsAheadAndCancellingStopsHolds) {
  ZMonster* a = Holding("Rifle");
  a->m_Angles.y = 0;
  BeginAim(*a, WeaponAim::Aimed);
  EXPECT_TRUE(IsAiming(*a));
  Vec3 head;
  a->GetHeadPosition(head);
  // With yaw 0 the aim point starts 300 units along +z from the head, not from the feet, so its
  // depth is measured against the head position.
  EXPECT_NEAR(a->m_Aim.m_AimPoint.z - head.z, 300, 1e-2f);
  // The hold is linked in as the head by hand. Cancelling marks it with -1 but leaves it in the
  // queue, so the test can still read it afterwards.
  QueuedAction* hold = NewQueuedAction(ActionKind::akHold);
  a->m_Queue.Actions = hold;
  CancelAiming(*a, false);
  EXPECT_FALSE(IsAiming(*a));
  EXPECT_EQ(hold->Options.Int(), -1);
  // Unlinked before it is destroyed, so that the queue does not keep a pointer to a freed action
  // when the world is torn down.
  a->m_Queue.Actions = nullptr;
  DestroyQueuedAction(hold, true);
}

// ---- hits ----

class Hits : public ::testing::Test {
 protected:
  // The flags and the cheat are globals that change what a hit does. Clearing them on the way in
  // protects this test from earlier ones, and clearing them on the way out protects the later
  // ones, even when a check fails halfway.
  Hits() {
    for (int& f : ComplexityFlags) f = 0;
    Cheats().immortal = 0;
  }
  ~Hits() override {
    for (int& f : ComplexityFlags) f = 0;
    Cheats().immortal = 0;
  }
  // Side 1 is the default, so victims are enemies unless a test asks for side 0, the local side
  // that the cheat and the easy rule protect.
  ZMonster* Victim(int side = 1) {
    ZMonster* a = world.Make("Raider", side);
    a->Inventory = world.neighbours.CreateDollPocketSet(a);
    return a;
  }

  actortest::ActorWorld world;
};

// Each halving of the input adds one, as a negative base-2 logarithm does. At 0 that would be
// endless, so the input has a floor that gives about 9.98. Negative and NaN inputs end on the same
// floor.
TEST(HitsLuck, LuckCountsHalvings) {
  EXPECT_NEAR(LuckBits(1), 0, 1e-6f);
  EXPECT_NEAR(LuckBits(0.5f), 1, 1e-6f);
  EXPECT_NEAR(LuckBits(0), 9.98f, 0.01f);
  EXPECT_NEAR(LuckBits(-4), LuckBits(0), 1e-6f);
  EXPECT_NEAR(LuckBits(float(kNaN)), LuckBits(0), 1e-6f);
}

// The second argument is where the shot came from and the third where it struck, so the side is
// the one the shooter stands on. A shot without length has no direction and counts as front.
// Turning the victim together with the shooter's offset must leave each answer unchanged.
TEST_F(Hits, TheHitSideFollowsTheVictimsHeading) {
  ZMonster* v = Victim();
  v->m_Angles.y = 0;  // facing +z
  const Vec3 at = v->m_Position;
  EXPECT_EQ(HitSide(*v, at + Vec3(0, 0, 5), at), hsFront);
  EXPECT_EQ(HitSide(*v, at + Vec3(0, 0, -5), at), hsBack);
  EXPECT_EQ(HitSide(*v, at, at), hsFront) << "a shot of no length";
  // Turned any way, the sides turn with him.
  for (float yaw : {0.0f, 1.2f, kPi / 2, 2.8f, 4.3f, 3 * kPi / 2, 5.6f}) {
    v->SetAngles(0, yaw, 0);
    const Vec3 ahead = HeadingDirection(yaw) * 5, right = HeadingRight(yaw) * 5;
    EXPECT_EQ(HitSide(*v, at + ahead, at), hsFront) << yaw;
    EXPECT_EQ(HitSide(*v, at - ahead, at), hsBack) << yaw;
    EXPECT_EQ(HitSide(*v, at + right, at), hsRight) << yaw;
    EXPECT_EQ(HitSide(*v, at - right, at), hsLeft) << yaw;
  }
}

// The blunt part follows the penetration the armour absorbs. The vest at 450 gives trauma 0.6 x
// 450 = 270 and shock 0.3 x 450 = 135. When pierced at 1200 it absorbs only its 900, giving 540
// and 270, and 300 goes on to the body.
TEST_F(Hits, ArmourZonesStopInsideOrPierceAndWearByMaterial) {
  struct Case {
    const char* armour;
    float penetration;
    bool pierces;
    float energyAfter, trauma, shock, conditionLoss;
  } cases[] = {
      // Vest zone 0: V 0.9 Kevlar (0.65), A1 900, A2 250, A3 0.3, A4 0.6.
      {"Vest", 100, false, 0, 60, 30, 0},                           // under the threshold: no wear
      {"Vest", 450, false, 0, 270, 135, 0.9f * 0.65f * 450 / 900},  // inside: wear by P / A1
      {"Vest", 1200, true, 300, 540, 270, 0.9f * 0.65f},            // pierced: E = (P - A1) / fp
      // Plate: V 0.8 Ceramics (1.0), A1 2600, A2 600: stopped inside, full wear.
      {"Plate", 1000, false, 0, 400, 200, 0.8f},
  };
  for (const Case& c : cases) {
    // New items are made for every case, because a hit wears the armour and may flatten the round,
    // and the next case would then start from other values.
    Item* armour = actortest::NewItem(c.armour);
    Item* round = actortest::NewItem("Ball");
    ASSERT_NE(armour->Armour(), nullptr);
    const float before = armour->Armour()->ZoneValues[0];
    // The energy starts at 999, a value no case expects, so a stopped round must really have its
    // energy set to 0.
    float E = 999, P = c.penetration, trauma = 0, shock = 0;
    EXPECT_EQ(ArmourZonePass(round, armour, 0, &E, &P, &trauma, &shock), c.pierces) << c.armour << c.penetration;
    EXPECT_NEAR(E, c.energyAfter, 1e-3f);
    EXPECT_NEAR(trauma, c.trauma, 1e-3f);
    EXPECT_NEAR(shock, c.shock, 1e-3f);
    EXPECT_NEAR(before - armour->Armour()->ZoneValues[0], c.conditionLoss, 1e-4f) << c.armour << c.penetration;
    if (c.pierces) {
      EXPECT_LT(round->Ammo()->Deformation[2], 1.0f) << "a round that pierces flattens";
    }
    delete armour;
    delete round;
  }
}

// Zero, negative and NaN energies are all treated as no hit: nothing is returned or lost, but one
// "0" is still shown. The list of shown digits is cleared on each pass, so a second number would
// be noticed.
TEST_F(Hits, NoEnergyNoShockShowsAGreenZeroAndWoundsNobody) {
  ZMonster* v = Victim();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (float a : {0.0f, -5.0f, nan}) {
    world.neighbours.digits.clear();
    EXPECT_EQ(TakeHit(*v, nullptr, hkShot, a, a, 0, false), 0) << a;
    EXPECT_EQ(world.neighbours.digits, std::vector<std::string>{"0"});
    EXPECT_EQ(v->BodyInfo.PH, 100);
    EXPECT_EQ(v->BodyInfo.HP, 100);
  }
}

TEST_F(Hits, LimbsTakeAQuarterOfTheShock) {
  struct Case {
    int part;
    float phLost;
  } cases[] = {{0, 8}, {1, 8}, {2, 2}, {3, 2}, {4, 2}};
  // Each part gets a new victim, so the loss is measured from a full 100. Of a shock of 8, parts 0
  // and 1 take all 8, and parts 2 to 4 take 8 / 4 = 2.
  for (const Case& c : cases) {
    ZMonster* v = Victim();
    TakeHit(*v, nullptr, hkBlow, 0, 8, c.part, true);
    EXPECT_FLOAT_EQ(100 - v->BodyInfo.PH, c.phLost) << "part " << c.part;
  }
}

// The cheat is tested first and has to leave the victim untouched and silent. The same man can
// then be used for the rule, which must be tested with the cheat off again. The rule cuts a damage
// of 1000 to 15 and a shock of 30 to 20, so he is left with 80.
TEST_F(Hits, TheImmortalCheatAndTheEasyRuleSpareTheLocalSide) {
  ZMonster* mine = Victim(0);
  Cheats().immortal = 1;
  EXPECT_EQ(TakeHit(*mine, nullptr, hkShot, 5000, 5000, 1, true), 0);
  EXPECT_TRUE(world.neighbours.sounds.empty());
  EXPECT_EQ(mine->BodyInfo.PH, 100);
  Cheats().immortal = 0;
  ComplexityFlags[2] = 1;
  SeedRandom(5);
  // The body roll would always kill (q = 0.2 x 1000 / 100): the rule caps it.
  const float damage = TakeHit(*mine, nullptr, hkShot, 1000, 30, 0, true);
  EXPECT_FLOAT_EQ(damage, 15);
  EXPECT_FLOAT_EQ(100 - mine->BodyInfo.PH, 20) << "the shock is capped at 20";
}

TEST_F(Hits, AHeadShotOfGreatEnergyIsFatal) {
  ZMonster* v = Victim();
  ZMonster* shooter = world.Make("Hale", 0);
  SeedRandom(1);
  const float damage = TakeHit(*v, shooter, hkShot, 1000, 10, 1, true);
  // The damage is set from the victim and not from the 1000 passed in: 100 current plus 100
  // initial hit points make 200, which leaves him far below zero.
  EXPECT_FLOAT_EQ(damage, 200) << "HP + InitHP";
  ASSERT_NE(v->SpeechState, nullptr);
  EXPECT_EQ(v->SpeechState->wasHit, 1);
  EXPECT_NE(std::find(world.neighbours.sounds.begin(), world.neighbours.sounds.end(),
                      "bullets\\bullet_flash2(body_throu).wav"),
            world.neighbours.sounds.end());
}

TEST_F(Hits, ExplosionsOnThePlayersMenPostTheCamerasExplodedEvent) {
  // The event is queued before the energy is weighed, so an explosion that
  // carries no round still counts; the Wounded event needs damage.
  struct Case {
    const char* name;
    int side, kind;
    bool posted;
  } cases[] = {
      {"a launched grenade on the player's man", 0, 7, true},
      {"a launcher round", 0, 8, true},
      {"a charge", 0, 9, true},
      {"a rifle bullet", 0, 3, false},
      {"a charge on a raider", 1, 9, false},
  };
  for (const Case& c : cases) {
    ZMonster* v = Victim(c.side);
    // The recorded calls are cleared for each case, so the count is that of one hit. The round
    // passed below is null, which shows the event does not wait for any damage to be worked out.
    world.actions.calls.clear();
    const Vec3 at = v->m_Position + Vec3(0, 1, 0);
    TakeBulletHit(*v, nullptr, c.kind, 1, nullptr, 0, at + Vec3(0, 0, 5), at);
    EXPECT_EQ(world.actions.Count("AutoCameraQueueEvent"), c.posted ? 1 : 0) << c.name;
  }
}

TEST_F(Hits, ABulletWithoutArmourCarriesItsEnergyToTheBody) {
  ZMonster* v = Victim();
  Item* round = actortest::NewItem("Ball");
  const Vec3 at = v->m_Position + Vec3(0, 1, 0);
  // A null round ends the hit with 0 damage. It is tried before the seed is set and leaves the
  // victim whole for the real shot that follows.
  EXPECT_EQ(TakeBulletHit(*v, nullptr, hkShot, 1, nullptr, 0, at + Vec3(0, 0, 30), at), 0) << "no round";
  SeedRandom(21);
  // Ball: 4 g at 940 m/s, losing 1 a unit: v = 910 at 30, E0 = 1656 J.
  const float damage = TakeBulletHit(*v, nullptr, hkShot, 1, round, 4, at + Vec3(0, 0, 30), at);
  EXPECT_GT(damage, 0);
  EXPECT_LT(v->BodyInfo.PH, 100);
  delete round;
}

}  // namespace

// ---- fire orders and rounds ----

namespace {

// Reuses the armed actor of the weapon tests and adds a loaded rifle facing +z. Count works on a
// list of the queue's kinds, so it can be called at any time without disturbing the queue.
class Firing : public Weapons {
 protected:
  ZMonster* Rifleman(int rounds) {
    ZMonster* a = Holding("Rifle");
    Held(a)->SetRounds(rounds);
    a->m_Angles.y = 0;  // facing +z
    return a;
  }
  static int Count(const ZMonster* a, ActionKind kind) {
    const std::vector<ActionKind> k = QueuedKinds(a);
    return int(std::count(k.begin(), k.end(), kind));
  }
};

// Mode 0 fires one round, mode 1 three, mode 2 a random two to four and mode 3 all that are
// loaded. None fires more than the weapon holds, so mode 1 with two rounds left gives 2. Each case
// runs eight times because of the random mode.
TEST_F(Firing, RoundsByFireMode) {
  struct Case {
    int mode, rounds, lo, hi;
  } cases[] = {
      {0, 10, 1, 1}, {1, 10, 3, 3}, {1, 2, 2, 2}, {2, 10, 2, 4}, {2, 1, 1, 1}, {3, 10, 10, 10}, {3, 0, 0, 0},
  };
  SeedRandom(4);
  for (const Case& c : cases)
    for (int i = 0; i < 8; ++i) {
      ZMonster* a = Rifleman(c.rounds);
      const int n = CountRounds(*a, c.mode, Held(a)->GetRounds(), false);
      EXPECT_GE(n, c.lo) << "mode " << c.mode << " rounds " << c.rounds;
      EXPECT_LE(n, c.hi) << "mode " << c.mode << " rounds " << c.rounds;
    }
  ZMonster* a = Rifleman(10);
  EXPECT_EQ(CountRounds(*a, 3, 10, true), 1) << "a rifle grenade is one round";
}

TEST_F(Firing, AFireOrderTurnsRaisesAimsAndFires) {
  ZMonster* a = Rifleman(10);
  a->m_Aim.CursorAimingType = WeaponAim::Snap;
  a->m_Aim.CursorBurstType = 1;
  a->m_Queue.FireAt(nullptr, a->m_Position + Vec3(0, 1.2f, 20), false, false, false);
  EXPECT_EQ(Count(a, ActionKind::akPrepareFire), 1) << "the weapon is not up yet";
  EXPECT_EQ(Count(a, ActionKind::akAim), 1);
  EXPECT_EQ(Count(a, ActionKind::akShot), 3) << "a cut-off burst of the rifle";
  const QueuedAction* first = a->m_Queue.Actions;
  while (first && first->WType != ActionKind::akShot) first = first->next;
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Options1.Int() & 0x100, 0x100) << "the first round is marked";
  EXPECT_EQ(first->Options1.Int() & 0x10000, 0x10000) << "snap fire";
  EXPECT_EQ(first->next->Options1.Int() & 0x100, 0) << "only the first";
  // Replacing: the queued fire goes, the new chain runs next.
  a->m_Aim.CursorBurstType = 0;
  a->m_Queue.FireAt(nullptr, a->m_Position + Vec3(0, 1.2f, 20), true, false, false);
  // Replacing does not remove a round that is already running at the head. One new shot is
  // expected, plus one more if the head is such a round.
  EXPECT_EQ(Count(a, ActionKind::akShot),
            1 + (a->m_Queue.Actions && a->m_Queue.Actions->WType == ActionKind::akShot ? 1 : 0));
  a->m_Queue.ClearActions(true);
}

// A taped pair of 30 is treated as two halves of 15. At 17 rounds the first half has 2 left, so a
// burst of 5 or 3 is cut to 2. At 20 it has 5 left and a burst of 4 does not reach the end, which
// gives -1. At exactly 15 there is nothing left to cut.
TEST_F(Firing, ADoubleMagazineBurstStopsWhereItsFirstHalfRunsDryAndAFlipFollows) {
  ZMonster* a = Rifleman(30);
  Item* mag = Held(a)->Weapon()->Clip;
  ASSERT_NE(mag, nullptr);
  // The clip's definition is shared by every magazine of its kind, so the cast changes all of
  // them. The old flag is kept and written back at the end.
  auto* clip = const_cast<ClipInfo*>(mag->ClipInfoOf());
  ASSERT_EQ(clip->Capacity, 30);
  const bool forced = clip->ForceDouble;
  struct Case {
    bool doubled;
    int rounds, burst, want;  // -1: no flip
  } cases[] = {
      {true, 17, 5, 2},   {true, 17, 3, 2},  {true, 16, 1, 1},   {true, 18, 3, 3},   {true, 15, 3, -1},
      {true, 30, 10, -1}, {true, 20, 4, -1}, {false, 17, 5, -1}, {false, 16, 1, -1},
  };
  for (const Case& c : cases) {
    clip->ForceDouble = c.doubled;
    EXPECT_EQ(DoubleMagazineCut(Held(a), c.rounds, c.burst), c.want)
        << (c.doubled ? "double " : "single ") << c.rounds << " rounds, burst " << c.burst;
  }
  // The order: three rounds of a cut-off burst become two, then the flip.
  clip->ForceDouble = true;
  Held(a)->SetRounds(17);
  a->m_Aim.CursorAimingType = WeaponAim::Rough;
  a->m_Aim.CursorBurstType = 1;
  a->m_Queue.FireAt(nullptr, a->m_Position + Vec3(0, 1.2f, 20), false, false, false);
  const std::vector<ActionKind> kinds = QueuedKinds(a);
  EXPECT_EQ(Count(a, ActionKind::akShot), 2);
  ASSERT_FALSE(kinds.empty());
  EXPECT_EQ(kinds.back(), ActionKind::akReload) << "the flip follows the last round";
  a->m_Queue.ClearActions(true);
  a->m_Aim.CursorBurstType = 1;
  // The first order's queue is cleared and the magazine set to 17 again, so the only difference
  // from the order above is the fourth argument. That makes the missing flip its doing.
  Held(a)->SetRounds(17);
  a->m_Queue.FireAt(nullptr, a->m_Position + Vec3(0, 1.2f, 20), false, true, false);
  EXPECT_EQ(Count(a, ActionKind::akReload), 0) << "a rifle grenade is no magazine round";
  a->m_Queue.ClearActions(true);
  clip->ForceDouble = forced;
}

// For the launcher class the kind is 5 whatever aim was asked for, and the form is copied from
// AltMode. Any other class keeps the requested aim and reports form 0, even with AltMode at 1. The
// class is changed in the shared weapon definition, so the old value is written back after the
// loop.
TEST_F(Firing, ALauncherIsRaisedAsALauncherInTheFormItHasNow) {
  ZMonster* a = Rifleman(10);
  auto* info = const_cast<WeaponInfo*>(Held(a)->WeaponInfoOf());
  ASSERT_NE(info, nullptr);
  const int cls = info->Class;
  struct Case {
    int weaponClass, altMode, aimKind, wantKind, wantForm;
  } cases[] = {
      {cls, 0, 2, 2, 0},        {cls, 1, 3, 3, 0},        {wcLauncher, 0, 2, 5, 0},
      {wcLauncher, 1, 1, 5, 1}, {wcLauncher, 1, 5, 5, 1},
  };
  for (const Case& c : cases) {
    info->Class = c.weaponClass;
    Held(a)->AltMode = c.altMode;
    QueuedAction* n =
        a->m_Queue.MakePrepareFireAction(a->m_Position, a->m_Position + Vec3(0, 1, 10), WeaponAim(c.aimKind), nullptr);
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->WType, ActionKind::akPrepareFire);
    EXPECT_EQ(n->Options.Int(), c.wantKind) << "class " << c.weaponClass << " aim " << c.aimKind;
    EXPECT_EQ(n->Options1.Int(), c.wantForm) << "class " << c.weaponClass << " form " << c.altMode;
    DestroyQueuedAction(n, true);
  }
  info->Class = cls;
  Held(a)->AltMode = 0;
}

TEST_F(Firing, ARoundFacesForwardWithinThePosesLimits) {
  ZMonster* a = Rifleman(10);
  Vec3 muzzle;
  // When the weapon gives no muzzle position the head is used, so the targets below are always
  // measured from a point that was really filled in.
  if (!a->m_Aim.GetMuzzlePosition(muzzle, false)) a->GetHeadPosition(muzzle);
  RoundRecord r;
  EXPECT_TRUE(ComputeRound(*a, nullptr, muzzle + Vec3(0, 0, 10), 0, r));
  EXPECT_GT(r.distance, 0);
  EXPECT_FALSE(ComputeRound(*a, nullptr, muzzle + Vec3(0, 0, -10), 0, r)) << "behind the shooter";
  // The small step along +z keeps the target in front of the shooter, so the refusal must come
  // from the steep angle and not from the rule about targets behind him.
  EXPECT_FALSE(ComputeRound(*a, nullptr, muzzle + Vec3(0, -10, 0.01f), 0, r)) << "straight down";
  EXPECT_FALSE(ComputeRound(*a, nullptr, muzzle, 0, r)) << "a shot of no length";
  Held(a)->SetRounds(0);
  // Off the main screen an empty weapon still counts as ready, as the jam test shows, so the
  // screen has to be set for the missing rounds to matter.
  world.neighbours.hudState = ScreenId::MainHud;
  EXPECT_FALSE(ComputeRound(*a, nullptr, muzzle + Vec3(0, 0, 10), 0, r)) << "no rounds";
}

TEST_F(Firing, EachPelletOfALoadFliesItsOwnLineWithinTheSpread) {
  ZMonster* a = Rifleman(10);
  const ItemDef* ballDef = Held(a)->GetAmmoDef();
  ASSERT_NE(ballDef, nullptr);
  ASSERT_NE(ballDef->Ammo(), nullptr);
  auto* ball = const_cast<AmmoInfo*>(ballDef->Ammo());
  const int pellets = ball->Pellets;
  const float spread1 = ball->Spread1, spread2 = ball->Spread2;
  ball->Pellets = 9;
  ball->Spread1 = ball->Spread2 = 0.05f;
  Vec3 muzzle;
  if (!a->m_Aim.GetMuzzlePosition(muzzle, false)) a->GetHeadPosition(muzzle);
  const Vec3 aim = muzzle + Vec3(0, 0, 30);
  SeedRandom(11);
  RoundRecord r;
  const bool fired = ComputeRound(*a, nullptr, aim, 0, r);
  // The shared ammunition definition is restored before any of the asserts below. A failed assert
  // leaves the test at once and would otherwise leave the nine pellets in place for later tests.
  ball->Pellets = pellets;
  ball->Spread1 = spread1;
  ball->Spread2 = spread2;
  ASSERT_TRUE(fired);
  ASSERT_EQ(r.pellets.size(), 9u);
  const Vec3 line = Vec3Normalize(aim - muzzle);
  int apart = 0;
  float widest = 0;
  for (std::size_t i = 0; i < r.pellets.size(); ++i) {
    const Vec3 d = Vec3Normalize(r.pellets[i].end - r.pellets[i].start);
    // Rounding can push the product of two unit vectors slightly above 1, where acos gives NaN, so
    // it is capped first.
    widest = std::max(widest, std::acos(std::min(1.0f, Dot(d, line))));
    EXPECT_LE(Vec3Distance(r.pellets[i].start, muzzle), 0.051f) << "pellet " << i << " leaves from the muzzle";
    if (i > 0 && Vec3Distance(r.pellets[i].end, r.pellets[0].end) > 0.01f) ++apart;
  }
  // Pellet 0 is the reference, so with nine pellets the other eight must each end more than 0.01
  // away from it.
  EXPECT_EQ(apart, 8) << "the pellets fly one line";
  EXPECT_GT(widest, 0.005f) << "no pellet left the line of fire";
  EXPECT_LT(widest, 0.5f) << "a pellet flew far outside its load's spread";
  // The record's own line is the first pellet's.
  EXPECT_EQ(r.end.x, r.pellets[0].end.x);
  EXPECT_EQ(r.end.z, r.pellets[0].end.z);
}

TEST_F(Firing, RoundsOfABurstFollowTheWeaponsFireTimes) {
  ZMonster* a = Rifleman(10);
  const WeaponInfo* w = GetHeldWeaponInfo(*a);
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->BurstFireTime, 0);
  // If the two times were equal, the check on the last round could not tell which one was used, so
  // the test stops here rather than pass for nothing.
  ASSERT_NE(w->BurstFireTime, w->SingleFireTime);
  a->m_Aim.CursorAimingType = WeaponAim::Rough;
  a->m_Aim.CursorBurstType = 3;
  a->m_Queue.FireAt(nullptr, a->m_Position + Vec3(0, 1.2f, 20), false, false, false);
  std::vector<float> times;
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
    if (n->WType == ActionKind::akShot) times.push_back(n->Time == kTimeFromAnimation ? -1 : n->Time);
  ASSERT_EQ(times.size(), 10u);
  // The loop leaves out the final round on purpose. The nine before it are spaced by the burst
  // time, and the tenth takes the single-shot time, since no further round follows it.
  for (std::size_t i = 0; i + 1 < times.size(); ++i)
    EXPECT_FLOAT_EQ(times[i], w->BurstFireTime) << "round " << i << " of the burst";
  EXPECT_FLOAT_EQ(times.back(), w->SingleFireTime) << "the last round";
  a->m_Queue.ClearActions(true);
}

TEST_F(Weapons, WhatTheHandsHoldAnswersTheLauncherMineAndBayonetTests) {
  // The under-barrel launcher: loaded only with a round in its tube; it is
  // no grenade cup.
  ZMonster* rifleman = Holding("Rifle");
  Item* rifle = Held(rifleman);
  ASSERT_TRUE(rifle->AttachNewAddon(FindItemDef("GL"), 0));
  bool emptyCup = false;
  EXPECT_FALSE(IsLauncherLoaded(*rifleman));
  EXPECT_FALSE(IsRifleGrenadeLoaded(*rifleman, &emptyCup));
  EXPECT_FALSE(emptyCup) << "a launcher is no grenade cup";
  Item* round = actortest::NewItem("HE");
  ASSERT_NE(round, nullptr);
  round->SetRounds(1);
  // The round is put straight into the launcher's tube, so the two loaded tests are seen to differ
  // only by that round. The grenade cup test must stay false with the tube full as well.
  rifle->FindAddon(apILauncher)->Addon()->Loaded = round;
  EXPECT_TRUE(IsLauncherLoaded(*rifleman));
  EXPECT_FALSE(IsRifleGrenadeLoaded(*rifleman, nullptr));

  struct Case {
    const char* item;
    int pose;
    bool mine, bayonet, grenade;
  } const cases[] = {
      {"Mine", 2, true, false, false},     {"Mine", 0, true, false, false},    {"Bayonet", 2, false, true, false},
      {"Bayonet", 0, false, false, false}, {"Grenade", 1, false, false, true}, {"Rifle", 2, false, false, false},
  };
  for (const Case& c : cases) {
    ZMonster* a = Holding(c.item, c.pose);
    EXPECT_EQ(CanPlaceMine(*a), c.mine) << c.item << " pose " << c.pose;
    EXPECT_EQ(IsHoldingBayonet(*a), c.bayonet) << c.item << " pose " << c.pose;
    // Comparing with the held item covers both outcomes: a grenade must be returned itself, and
    // for anything else the answer must not be the item in hands.
    EXPECT_EQ(GetGrenadeToThrow(*a) == Held(a), c.grenade) << c.item << " pose " << c.pose;
    EXPECT_FALSE(IsHoldingMineController(*a)) << c.item;
  }
  // A mine once placed, or a man worn out, places nothing.
  ZMonster* sapper = Holding("Mine");
  Held(sapper)->Mine()->State = 3;
  EXPECT_FALSE(CanPlaceMine(*sapper)) << "a placed mine";
  // The mine is made placeable again before the sapper is tired out, so the second refusal can
  // only come from his strength being at a tenth of its initial value.
  Held(sapper)->Mine()->State = 0;
  sapper->BodyInfo.PH = 0.1f * sapper->BodyInfo.InitPH;
  EXPECT_FALSE(CanPlaceMine(*sapper)) << "a tired sapper";
}

// The case with one place is the telling one. The grenade fills the backpack, so the rifle fits
// only if the grenade is taken out before the rifle is put away. With no places at all the rifle
// has to go to the ground.
TEST_F(Weapons, TakingAnItemInHandsPutsTheHeldOneAwayAndLosesNothing) {
  struct Case {
    const char* what;
    int room;          // backpack places
    bool alreadyHeld;  // the grenade is the item in hands
    bool rifleDropped;
  } const cases[] = {
      {"from the backpack", 2, false, false},
      {"the backpack full once the grenade is out", 1, false, false},
      {"no room for the rifle", 0, false, true},
      {"already in hands", 2, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ZMonster* a = Holding(c.alreadyHeld ? "Grenade" : "Rifle");
    auto* set = actortest::AsFakeSet(a->Inventory);
    Item* rifle = Held(a);
    // In the case where the grenade is already held, both names point to the same item, and it is
    // not added to the backpack.
    Item* grenade = rifle;
    if (!c.alreadyHeld) {
      grenade = actortest::NewItem("Grenade");
      set->backpack.push_back(grenade);
    }
    set->backpackCapacity = c.room;
    const std::size_t droppedBefore = world.neighbours.dropped.size();
    EXPECT_TRUE(TakeInHands(*a, grenade));
    EXPECT_EQ(Held(a), grenade);
    EXPECT_EQ(std::count(set->backpack.begin(), set->backpack.end(), grenade), 0) << "in one place only";
    if (c.alreadyHeld) {
      EXPECT_TRUE(set->backpack.empty());
      EXPECT_EQ(world.neighbours.dropped.size(), droppedBefore);
      continue;
    }
    const bool inBackpack = std::count(set->backpack.begin(), set->backpack.end(), rifle) == 1;
    const auto& drops = world.neighbours.dropped;
    // The count must grow by exactly one and the newest entry must be the rifle. The world is
    // shared by all cases, so the list still holds what earlier cases dropped.
    const bool dropped = drops.size() == droppedBefore + 1 && drops.back() == rifle;
    EXPECT_EQ(dropped, c.rifleDropped);
    EXPECT_NE(inBackpack, dropped) << "the rifle is kept or on the ground, never both or lost";
  }
}

TEST_F(Firing, AWornWeaponJamsAndEmptiesTheBurst) {
  ZMonster* a = Rifleman(10);
  Item* rifle = Held(a);
  rifle->Weapon()->Resource = 0;  // condition 0: b is about 1.1 x (m + (1 - m) x 0.857)
  a->m_Aim.CursorBurstType = 3;
  a->m_Queue.FireAt(nullptr, a->m_Position + Vec3(0, 1.2f, 20), false, false, false);
  // Run the queue up to its first round, then fire it by hand.
  while (a->m_Queue.Actions && a->m_Queue.Actions->WType != ActionKind::akShot) a->m_Queue.PopAction();
  ASSERT_NE(a->m_Queue.Actions, nullptr);
  SeedRandom(2);
  bool jammed = false;
  // A jam is a matter of chance even for a fully worn weapon, so up to five rounds are tried and
  // the loop ends at the first misfire. Each try uses a new record, so an old result cannot be
  // read again.
  for (int i = 0; i < 5 && !jammed; ++i) {
    RoundRecord r;
    ComputeRound(*a, nullptr, a->m_Position + Vec3(0, 1.2f, 20), 0, r);
    jammed = r.misfire;
  }
  EXPECT_TRUE(jammed);
  EXPECT_TRUE(rifle->Weapon()->Jammed);
  // The order queued ten rounds. The jam removes the nine waiting behind the head, but the head
  // itself is still being carried out and has to stay.
  EXPECT_EQ(Count(a, ActionKind::akShot), 1) << "only the running round is left";
  a->m_Queue.ClearActions(true);
}

}  // namespace

namespace {

// The MG may deploy while lying without any further support. Standing, it needs something beneath
// it, and the empty test world offers nothing. Bare hands must give false and not fail on the
// missing weapon.
TEST_F(Weapons, ABipodRestsLyingAndNeedsSupportOtherwise) {
  EXPECT_FALSE(CanDeployBipod(*Holding("Rifle", 0))) << "no bipod";
  EXPECT_TRUE(CanDeployBipod(*Holding("MG", 0))) << "a built-in bipod, lying";
  EXPECT_FALSE(CanDeployBipod(*Holding("MG", 2))) << "nothing under it in a world without level";
  EXPECT_FALSE(CanDeployBipod(*Holding(nullptr, 0)));
}

// The queue is asked before and after the order, so the true answer comes from the order itself. A
// second raider, who is not aimed at, shows that the test looks for the very actor and not for any
// enemy.
TEST_F(Firing, TheQueueNamesTheActorsItAimsAt) {
  ZMonster* a = Rifleman(10);
  ZMonster* enemy = world.Make("Raider", 1);
  ZMonster* other = world.Make("Raider Two", 1);
  EXPECT_FALSE(QueueTargetsActor(*a, *enemy));
  a->m_Queue.FireAt(enemy, enemy->m_Position + Vec3(0, 1, 0), false, false, false);
  EXPECT_TRUE(QueueTargetsActor(*a, *enemy));
  EXPECT_FALSE(QueueTargetsActor(*a, *other));
  for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
    if (n->WType == ActionKind::akAim) {
      // The order copies the aim kind from the cursor when it is queued, and it has to be readable
      // from the action's payload afterwards.
      EXPECT_EQ(AimKindOfPayload(n), a->m_Aim.CursorAimingType);
    }
  a->m_Queue.ClearActions(true);
}

}  // namespace
