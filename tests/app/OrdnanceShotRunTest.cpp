// Orders that use items in the running game held against golden pictures:
// Hale's trip wire standing on its two pegs in the yard at noon, and Quist's
// weapon light, then his laser and light, on the house's front wall at 23:00;
// and a land mine Hale lays, armed once its fuse has run.
#include <algorithm>
#include <string>
#include <vector>

#include "EffectShotRun.h"
#include "Monster/actions/WeaponLight.h"
#include "core/SafeList.h"
#include "effects/PlacedExplosives.h"
#include "effects/StringModels.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

class OrdnanceShotRun : public apptest::EffectShotRun {};

// The first mine lying in the level's mine list, or null.
MineData* LaidMine() {
  for (SafeListIter it(*LevelLists().mines); it.Next();)
    if (GroundItem* g = AsGroundItem(it.As<WorldObject>()); g && !g->m_Removed && g->m_Item && g->m_Item->Mine())
      return g->m_Item->Mine();
  return nullptr;
}

int MostStringModels() {
  int most = -1;
  for (SafeListIter it(*LevelLists().mines); it.Next();) most = std::max(most, ShownStringModels(it.As<WorldObject>()));
  return most;
}

TEST_F(OrdnanceShotRun, ATripWireStandsOnItsPegs) {
  GameApplication* app = Start(12);
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_place Hale 0 0 -7");
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_give Hale \"Tripwire Mine\""), "holds"));
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_mine Hale 1 0 -5 3.5 -5"), "lays the mine"));
  sqtest::Say("dev_camera 2.25 1.6 -7.8 0 -30");
  ASSERT_TRUE(Close(app));
  Seed();
  // Hale walks to the first end, lays it, walks the string to the second.
  ASSERT_TRUE(StepUntil(
      app, [] { return MostStringModels() >= 2; }, 3600))
      << "the pegs";
  // Hale steps out of the picture.
  sqtest::Say("dev_place Hale 6 0 -2");
  ASSERT_TRUE(Close(app));
  Step(app, 60);
  EXPECT_GT(PlacedMarkersDrawn(), 0);
  EXPECT_EQ(CompareShot("ordnance_trip_wire"), "");
  ShutDownGame(app);
}

// A land mine Hale lays counts its whole fuse down, then lies armed for
// the first foot on it.
TEST_F(OrdnanceShotRun, ALandMineHaleLaysIsArmedAfterItsFuse) {
  GameApplication* app = Start(12);
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_place Hale 0 0 -7");
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_give Hale \"Land Mine\""), "holds"));
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_mine Hale 1 0 -5"), "lays the mine"));
  ASSERT_TRUE(Close(app));
  Seed();
  ASSERT_TRUE(StepUntil(
      app, [] { return LaidMine() != nullptr; }, 1800, false))
      << "laid";
  EXPECT_EQ(LaidMine()->State, psCounting);
  EXPECT_NEAR(LaidMine()->ActivationTimeLeft, 5.0f, 0.05f) << "the whole fuse";
  sqtest::Say("dev_place Hale 6 0 -2");
  ASSERT_TRUE(Close(app));
  int frames = 0;
  ASSERT_TRUE(StepUntil(
      app,
      [&] {
        ++frames;
        return LaidMine() && LaidMine()->State == psArmed;
      },
      600, false))
      << "state " << (LaidMine() ? LaidMine()->State : -1);
  EXPECT_GT(frames, 4 * 60) << "armed only once its fuse ran out";
  StepHeadless(app, 120);
  ASSERT_NE(LaidMine(), nullptr) << "nobody stepped on it";
  EXPECT_EQ(LaidMine()->State, psArmed);
  ShutDownGame(app);
}

// Quist in front of the house with a rifle, its light and its laser on.
void ArmQuistFacingTheHouse() {
  sqtest::Say("dev_place Quist 6.5 0 3");
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_give Quist \"Falcon AR\" Plugged \"Tactical Light\" AND \"Laser Pointer\""),
                          "holds"));
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_wlight Quist 1"), "light on"));
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_laser Quist 1"), "laser on"));
}

// The light alone: the laser draws only while its bearer aims.
TEST_F(OrdnanceShotRun, QuistsWeaponLightOnTheHouseWallAtNight) {
  GameApplication* app = Start(23);
  ASSERT_NE(app, nullptr);
  ASSERT_NO_FATAL_FAILURE(ArmQuistFacingTheHouse());
  sqtest::Say("dev_turn Quist 6.5 0 6");
  sqtest::Say("dev_camera 5 2 -1 15 -10");
  ASSERT_TRUE(Close(app));
  Seed();
  Step(app, 90);
  EXPECT_EQ(WeaponLightCount(), 1);
  EXPECT_EQ(CompareShot("ordnance_weapon_light_2300"), "");
  ShutDownGame(app);
}

// Quist aims at the house's front wall: the laser's beam runs from his
// muzzle to its spot inside the light's pool.
TEST_F(OrdnanceShotRun, QuistsLaserAndLightOnTheHouseWallAtNight) {
  GameApplication* app = Start(23);
  ASSERT_NE(app, nullptr);
  ASSERT_NO_FATAL_FAILURE(ArmQuistFacingTheHouse());
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_aim Quist 6.5 1.3 8"), "aims"));
  // From the side, so the beam crosses the picture.
  sqtest::Say("dev_camera 2 1.8 1.5 60 -10");
  ASSERT_TRUE(Close(app));
  Seed();
  const int lasers = LaserSightsDrawn();
  Step(app, 90);
  EXPECT_EQ(WeaponLightCount(), 1);
  EXPECT_GT(LaserSightsDrawn(), lasers) << "the beam while Quist aims";
  EXPECT_EQ(CompareShot("ordnance_laser_2300"), "");
  ShutDownGame(app);
}

}  // namespace
