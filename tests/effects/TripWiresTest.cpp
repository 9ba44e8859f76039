/*
 * Checks the rules for noticing explosives, and two shapes drawn around weapons and mines, by
 * calling the functions directly with no level set up. Notice times come from plain input structs.
 * The watcher list is an ordinary vector that the TripWire functions edit in place, so each step
 * of that test builds on the list the step before left behind.
 */
#include "effects/TripWires.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ZMonster.h"
#include "effects/PlacedExplosives.h"
#include "items/Item.h"

namespace {

TEST(NoticeTime, FollowsAimLightDistanceAngleAndCamouflage) {
  const struct {
    const char* what;
    int aim;
    float perception, light;
    // Kept apart from the light level: the first and fifth cases differ in this flag alone, and
    // the time falls from 6.1251 to 0.
    bool lit;
    float distance, angle;
    int kind;
    float camouflage, expected;
  } cases[] = {
      {"a glance at 3 units in daylight", 0, 50, 1, false, 3, 0, 0, 0, 6.1251f},
      {"rough aim, half light, off to the side, some camouflage", 2, 50, 0.5f, false, 4, 0.6f, 0, 40, 30.7152f},
      {"aimed, a torch in the dusk, a radius mine", 3, 80, 0.3f, true, 6, 0.2f, 1, 0, 0.6529f},
      {"through no optic at all", 4, 50, 1, false, 10, 0.01f, 0, 0, 7.1407f},
      {"a torch in full light sees it at once", 0, 50, 1, true, 3, 0, 0, 0, 0},
      {"behind the actor", 0, 50, 1, false, 3, 1.5f, 0, 0, kNeverNoticed},
      {"too dark for the distance", 0, 50, 0.2f, false, 8, 0, 0, 0, kNeverNoticed},
      {"a torch at half light, an other-kind explosive, a master sapper", 2, 50, 0.55f, true, 5, 0.9f, 3, 100,
       12.6306f},
  };
  for (const auto& c : cases) {
    // Fresh inputs for each case, so nothing carries over from the one before.
    NoticeInputs in;
    in.aimKind = c.aim;
    in.perception = c.perception;
    in.light = c.light;
    in.lit = c.lit;
    in.distance = c.distance;
    in.angle = c.angle;
    in.explosiveKind = c.kind;
    in.camouflage = c.camouflage;
    EXPECT_NEAR(ComputeNoticeTime(in).time, c.expected, 0.002f) << c.what;
  }
}

TEST(NoticeTime, NonFiniteTermsAreNeverNoticed) {
  NoticeInputs in;
  in.distance = std::numeric_limits<float>::infinity();
  EXPECT_EQ(ComputeNoticeTime(in).time, kNeverNoticed);
  // The distance is made finite again so that the NaN angle is tested alone. The comparison is
  // exact, so a NaN result would fail too, as NaN equals nothing.
  in.distance = 3;
  in.angle = std::numeric_limits<float>::quiet_NaN();
  EXPECT_EQ(ComputeNoticeTime(in).time, kNeverNoticed);
}

TEST(TripWire, OneNoticerSpeaksForItsSideOtherSidesKeepWatching) {
  actortest::ActorWorld world;
  const int enemies = world.AddSide(true, 0);
  ZMonster* hale = world.Make("Hale", 0);
  ZMonster* venn = world.Make("Venn", 0);
  ZMonster* pike = world.Make("Pike", enemies);
  MineData state;
  MineInfo def;
  std::vector<MineSeen> list;
  // Hale comes twice, yet the list must end with three entries: adding an actor already on it
  // changes nothing.
  for (ZMonster* a : {hale, venn, pike, hale}) TripWire::AddWatched(list, state, def, a);
  ASSERT_EQ(list.size(), 3u) << "one watcher per actor";
  // Venn has an entry of his own, but the search by side gives the first one of that side, which
  // is Hale's.
  EXPECT_EQ(TripWire::FindWatcherForSide(list, venn), TripWire::FindWatcher(list, hale));
  EXPECT_FALSE(TripWire::SeenBySide(list, 0));
  // Marking Venn keeps his entry as the record for side 0 and drops Hale's, so three entries
  // become two; Pike's is left alone.
  TripWire::MarkNoticed(list, venn);
  ASSERT_EQ(list.size(), 2u);
  ASSERT_NE(TripWire::FindWatcher(list, venn), nullptr);
  EXPECT_TRUE(TripWire::FindWatcher(list, venn)->Encountered);
  EXPECT_EQ(TripWire::FindWatcher(list, hale), nullptr);
  EXPECT_TRUE(TripWire::SeenBySide(list, 0));
  EXPECT_FALSE(TripWire::SeenBySide(list, enemies)) << "a hidden mine stays hidden from the other side";
  TripWire::RemoveWatched(list, pike);
  EXPECT_EQ(TripWire::FindWatcher(list, pike), nullptr);
  EXPECT_EQ(list.size(), 1u);
}

TEST(LaserSight, FourThousandthsAtTheMuzzleWideningWithDistance) {
  float w = 0;
  // Over a thousandth of a unit the widening is about 1e-7, below the tolerance, so this reads the
  // width at the muzzle. At 100 units it adds 0.010472, giving 0.014472.
  ASSERT_TRUE(LaserBeamWidth(Vec3(0, 1, 0), Vec3(0, 1, 1e-3f), &w));
  EXPECT_NEAR(w, 0.004f, 1e-6f);
  ASSERT_TRUE(LaserBeamWidth(Vec3(0, 1, 0), Vec3(0, 1, 100), &w));
  EXPECT_NEAR(w, 0.004f + 100 * 0.00010471976f, 1e-6f);
  // Equal ends give the beam no direction, which is reported by the return value.
  EXPECT_FALSE(LaserBeamWidth(Vec3(1, 1, 1), Vec3(1, 1, 1), &w));
}

TEST(ArmRing, AFreeRingRoundTheMineWithoutALevel) {
  const std::vector<Vec3> ring = BuildArmRing(Vec3(2, 0, 3), 1.5f);
  ASSERT_EQ(ring.size(), 501u);
  for (const Vec3& p : ring) {
    // The radius is measured on the ground plane, from x and z only; the height is checked apart.
    EXPECT_NEAR(std::hypot(p.x - 2, p.z - 3), 1.5f, 1e-4f);
    EXPECT_NEAR(p.y, 0.1f, 1e-5f) << "0.1 above the ground";
  }
  // A radius of zero gives no points at all, not 501 equal ones.
  EXPECT_TRUE(BuildArmRing(Vec3(), 0).empty());
}

}  // namespace
