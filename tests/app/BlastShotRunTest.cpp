// Explosives in the running game held against golden pictures: an M61 going
// off between the two crates west of the house at 14:00, seen as its
// fragments fly, 0.15 s after (the fireball) and a second later (the crates
// thrown, the burning debris); a smoke grenade's cloud over the yard after
// 20 s; and at 23:00 a land mine in the yard, its marker shown once the
// squad has noticed it, and a sensor mine's ring around it.
#include <string>
#include <vector>

#include "EffectShotRun.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"
#include "effects/PlacedExplosives.h"
#include "effects/TripWires.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "world/LightManager.h"

namespace {

class BlastShotRun : public apptest::EffectShotRun {};

int DynamicLights() { return int(gLightManager->DynamicLights().size()); }

TEST_F(BlastShotRun, AnM61BetweenTheCratesThenASecondLater) {
  GameApplication* app = Start(14);
  ASSERT_NE(app, nullptr);
  // The yard's exit zone lies behind the crates: its running dots would
  // move between two drawings of the same state.
  sqtest::Say("dev_zones off");
  sqtest::Say("dev_spawn Crate -9.5 0 3.5 15");
  sqtest::Say("dev_spawn Crate -8.2 0 4.3 -30");
  sqtest::Say("dev_camera -8.8 2.5 -4 0 -8");
  ASSERT_TRUE(Close(app));
  StepHeadless(app, 10);
  Seed();
  const int lights = DynamicLights();
  const std::vector<std::string> out = sqtest::Say("dev_explode \"Defensive Hand Grenade M61\" at -9 0.3 4");
  ASSERT_TRUE(sqtest::Has(out, "fragments")) << (out.empty() ? "" : out.back());
  ASSERT_FALSE(IsConsoleOpen()) << "the picture's steps start at the blast";
  // The first step (at half speed: bullet time): the fragments' streaks, the
  // first one's light on the crates.
  Step(app);
  EXPECT_GE(gEffectManager->Count(etShootData), 96);
  EXPECT_EQ(DynamicLights(), lights + 1) << "the blast's light";
  EXPECT_EQ(CompareShot("blast_m61_fragments"), "");
  // The same state drawn twice more without a step: the same picture twice,
  // and the pictures that follow do not move either.
  DrawFrame();
  GrabFrame();
  const std::vector<std::uint8_t> first = frame_;
  DrawFrame();
  GrabFrame();
  EXPECT_EQ(Changed(first, frame_, 0, 0, kWidth, kHeight), 0) << "drawing again changed the picture";
  // 0.15 s on (bullet time halves the first part of it): the fragments have
  // ended but the first, which carries the blast's light for its half
  // second; the fireball burns between the crates.
  StepToPicture(app, 8);
  EXPECT_EQ(gEffectManager->Count(etShootData), 1);
  EXPECT_EQ(DynamicLights(), lights + 1) << "the blast's light burns on";
  EXPECT_GT(gEffectManager->Count(etSprite), 0) << "the fireball";
  EXPECT_EQ(gEffectManager->Count(etExplosionWave), 1);
  EXPECT_EQ(CompareShot("blast_m61_0_15s"), "");
  // A second later the wave is over; the crates fly, the debris burns out.
  StepToPicture(app, 60);
  EXPECT_EQ(gEffectManager->Count(etExplosionWave), 0);
  EXPECT_EQ(DynamicLights(), lights) << "the blast's light is out";
  EXPECT_GT(gEffectManager->Count(etParticle), 0) << "the debris";
  EXPECT_EQ(CompareShot("blast_m61_1_15s"), "");
  ShutDownGame(app);
}

TEST_F(BlastShotRun, ASmokeGrenadesCloudAfterTwentySeconds) {
  GameApplication* app = Start(14);
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_camera 6 3 -17 0 -6");
  Seed();
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_smoke 20 at 6 0 -4"), "for 20 s"));
  ASSERT_TRUE(Close(app));
  StepToPicture(app, 1200);
  const std::vector<std::string> list = sqtest::Say("dev_smoke list");
  ASSERT_TRUE(sqtest::Has(list, "clusters")) << (list.empty() ? "" : list.back());
  EXPECT_FALSE(sqtest::Has(list, " 0 clusters")) << list.back();
  ASSERT_TRUE(Close(app));
  EXPECT_EQ(CompareShot("blast_smoke_20s"), "");
  ShutDownGame(app);
}

// The mine placed in the yard.
GroundItem* PlacedMine() {
  for (SafeListIter it(*LevelLists().mines); it.Next();)
    if (GroundItem* g = AsGroundItem(it.As<WorldObject>()); g && !g->m_Removed && g->m_Item && g->m_Item->Mine())
      return g;
  return nullptr;
}

MineData* LandMine() {
  GroundItem* g = PlacedMine();
  return g ? g->m_Item->Mine() : nullptr;
}

TEST_F(BlastShotRun, ALandMinesMarkerOnceTheSquadHasNoticedIt) {
  GameApplication* app = Start(23);
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_place Hale 1 0 -7");
  sqtest::Say("dev_turn Hale 3 0 -5");
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_place \"Land Mine\" at 3 0 -5"), "counting down"));
  sqtest::Say("dev_camera 3 1.6 -8 0 -35");
  ASSERT_TRUE(Close(app));
  Seed();
  MineData* mine = LandMine();
  ASSERT_NE(mine, nullptr);
  // A hidden mine shows only once one of the squad has noticed it.
  const int side = gMultiPlayer->LocalSideIndex();
  ASSERT_TRUE(StepUntil(
      app, [&] { return mine->State == psArmed && TripWire::SeenBySide(mine->SeeMeInfo, side); }, 7200, false))
      << "state " << mine->State;
  const int drawn = PlacedMarkersDrawn();
  Step(app, 10);
  EXPECT_EQ(PlacedMarkersDrawn(), drawn + 10) << "the marker each frame";
  EXPECT_EQ(CompareShot("blast_land_mine_2300"), "");
  ShutDownGame(app);
}

TEST_F(BlastShotRun, ASensorMinesRingWhileItCountsDown) {
  GameApplication* app = Start(23);
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_place \"Sensor Mine\" at 3 0 -3"), "counting down"));
  sqtest::Say("dev_camera 3 3.2 -8.5 0 -35");
  ASSERT_TRUE(Close(app));
  Seed();
  GroundItem* mine = PlacedMine();
  ASSERT_NE(mine, nullptr);
  // Shown from the start: the ring marks where it will fire once armed.
  const std::vector<Vec3>* ring = ArmRingOf(mine);
  ASSERT_NE(ring, nullptr);
  EXPECT_GT(ring->size(), 400u) << "the yard is open around it";
  const int drawn = PlacedMarkersDrawn();
  Step(app, 10);
  EXPECT_EQ(PlacedMarkersDrawn(), drawn + 10);
  EXPECT_EQ(mine->m_Item->Mine()->State, psCounting);
  EXPECT_EQ(CompareShot("blast_sensor_ring_2300"), "");
  ShutDownGame(app);
}

}  // namespace
