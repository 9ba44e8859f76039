// Effects in the running game held against golden pictures: Rey fires a
// burst into the house's front wall, seen 0.05 s after the first round left
// (streaks, sparks, the muzzle flash) and a second later (the holes); and
// Rey wounded, his blood on the ground and the damage digits over him; a
// burst into the house's shut front door, then the door opened: its holes go
// with the shut door's mesh and none hangs in the air. The
// game runs in fixed steps of 1/60 s with seeded draws, so every run reaches
// the same frame.
#include <string>

#include "EffectShotRun.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollideTri.h"
#include "effects/DamageDigits.h"
#include "effects/Decals.h"
#include "models/MeshObject.h"
#include "world/World.h"

namespace {

int LiveDecals() {
  DecalManager* d = Decals();
  int n = 0;
  for (int i = 0; d && i < kDecalSlots; ++i) n += d->Slot(i).visible && d->Slot(i).Alive();
  return n;
}

using apptest::EffectShotRun;

TEST_F(EffectShotRun, ABurstIntoTheHouseWallThenItsHoles) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_place Rey 6.5 0 -2");
  sqtest::Say("dev_camera 4 2.3 -5.5 20 -8");
  ASSERT_TRUE(Close(app));
  StepHeadless(app, 10);
  Seed();
  // Three rounds a step apart from Rey's position into the stone, his
  // weapon's flash (which lives three steps) with the last.
  const char* const rounds[] = {"dev_shoot \"7.62 Ball\" from 6.5 1.3 -1.5 to 6.0 1.5 6",
                                "dev_shoot \"7.62 Ball\" from 6.5 1.3 -1.5 to 6.5 1.7 6",
                                "dev_shoot \"7.62 Ball\" from 6.5 1.3 -1.5 to 7.0 1.4 6"};
  for (const char* round : rounds) {
    if (round == rounds[2]) {
      ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_flash Rey"), "a flash of kind"));
    }
    ASSERT_TRUE(sqtest::Has(sqtest::Say(round), "hits triangle")) << round;
    ASSERT_TRUE(Close(app));
    Step(app);
  }
  app->m_Pauser.SetPause(true);
  // Sparks fly on through the pause on the frame's real step: a fixed one
  // here too, or a slow build's long frame throws them into the wall.
  Step(app);
  EXPECT_GT(gEffectManager->Count(etShotEffect), 0) << "the muzzle flash";
  EXPECT_GT(gEffectManager->Count(etSpark), 0);
  EXPECT_EQ(CompareShot("effects_burst_0_05s"), "");
  app->m_Pauser.SetPause(false);
  StepHeadless(app, 60);
  app->m_Pauser.SetPause(true);
  EXPECT_EQ(gEffectManager->Count(etShootData), 0);
  EXPECT_EQ(gEffectManager->Count(etSpark), 0);
  // Close up to the wall: three holes.
  sqtest::Say("dev_camera 6.5 1.5 3.1 0 0");
  ASSERT_TRUE(Close(app));
  RunFrames(app, 1);
  EXPECT_EQ(CompareShot("effects_burst_1s"), "");
  ShutDownGame(app);
}

// One blast of buckshot: the load's nine pellets fan out toward the wall,
// each on its own line, and leave their holes scattered about the aim.
TEST_F(EffectShotRun, ABuckshotBlastFansItsPellets) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_place Rey 6.5 0 -2");
  sqtest::Say("dev_camera 4 2.3 -5.5 20 -8");
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_give Rey \"Ranger 12\" Loaded \"12ga Buckshot\" 6"), "holds"));
  ASSERT_TRUE(Close(app));
  StepHeadless(app, 10);
  Seed();
  ZMonster* rey = FindMonsterByName("Rey");
  ASSERT_NE(rey, nullptr);
  ASSERT_NE(rey->StatsInfo, nullptr);
  // The round itself, fired through the game's shot code at the wall.
  const Vec3 aim(6.5f, 1.5f, 6);
  FaceToward(*rey, aim);
  const int shots = rey->StatsInfo->shots;
  ASSERT_TRUE(ExecuteShot(*rey, aim, nullptr, 0x100)) << "Rey did not fire";
  EXPECT_EQ(rey->StatsInfo->shots, shots + 1);
  EXPECT_EQ(LastRound().pellets.size(), 9u) << "a load of buckshot is nine pellets";
  EXPECT_GE(gEffectManager->Count(etShootData), 2) << "the pellets fly as one";
  const int decals = LiveDecals();
  StepHeadless(app, 60);
  EXPECT_GE(LiveDecals() - decals, 5) << "the pellets struck the wall in one spot";
  // Close up to the wall: the holes scattered about the aim.
  app->m_Pauser.SetPause(true);
  sqtest::Say("dev_camera 6.5 1.5 3.1 0 0");
  ASSERT_TRUE(Close(app));
  RunFrames(app, 1);
  EXPECT_EQ(CompareShot("effects_buckshot_holes"), "");
  ShutDownGame(app);
}

TEST_F(EffectShotRun, ReyWoundedBleedsUnderDamageDigits) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  sqtest::Say("dev_place Rey 4 0 -3");
  sqtest::Say("dev_camera 4 2.4 -7.2 0 -22");
  ASSERT_TRUE(Close(app));
  Step(app, 10);
  Seed();
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_wound Rey 4 30 5"), "Rey"));
  ASSERT_TRUE(Close(app));
  const int decals = LiveDecals();
  ASSERT_TRUE(StepUntil(app, [&] { return LiveDecals() > decals; })) << "no blood reached the ground";
  Step(app, 60);
  // A wound from the console shows no digits of its own: a hit's rise over him.
  sqtest::Say("dev_select Rey");
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_digits 30"), "over Rey"));
  ASSERT_TRUE(Close(app));
  Step(app, 10);
  app->m_Pauser.SetPause(true);
  RunFrames(app, 1);
  EXPECT_GT(LiveDamageDigits(), 0) << "the damage digits";
  EXPECT_EQ(CompareShot("effects_wound_blood"), "");
  ShutDownGame(app);
}

// A burst into the house's shut front door (switch 1) holes it; opened, the
// holes go with the shut door and nothing hangs where it stood.
TEST_F(EffectShotRun, ADoorOpenedAfterABurstLeavesNoHoleInTheAir) {
  GameApplication* app = Start();
  ASSERT_NE(app, nullptr);
  World* w = CurrentWorld();
  ASSERT_NE(w, nullptr);
  ASSERT_GT(w->m_TwoStateObjects.size(), 1u);
  if (w->m_TwoStates[1].state != 0) sqtest::Say("dev_door 1");
  const MeshObject* shut = w->m_TwoStateObjects[1];
  ASSERT_NE(shut, nullptr);
  sqtest::Say("dev_place Rey 8.5 0 -4");
  ASSERT_TRUE(Close(app));
  StepHeadless(app, 10);
  Seed();
  const char* const rounds[] = {"dev_shoot \"5.56 Ball\" from 8.5 1.2 -3 to 8.3 1.1 12",
                                "dev_shoot \"5.56 Ball\" from 8.5 1.2 -3 to 8.5 1.3 12",
                                "dev_shoot \"5.56 Ball\" from 8.5 1.2 -3 to 8.7 1.5 12"};
  for (const char* round : rounds) {
    ASSERT_TRUE(sqtest::Has(sqtest::Say(round), "hits triangle")) << round;
    ASSERT_TRUE(Close(app));
    Step(app);
  }
  StepHeadless(app, 60);
  const auto doorHoles = [&] {
    int n = 0;
    for (int i = 0; i < kDecalSlots; ++i) {
      const Decal& d = Decals()->Slot(i);
      const auto* mesh = d.triangle ? dynamic_cast<const MeshObject*>(d.triangle->owner) : nullptr;
      n += d.visible && d.Alive() && mesh == shut;
    }
    return n;
  };
  EXPECT_EQ(doorHoles(), 3) << "the burst holed the shut door";
  app->m_Pauser.SetPause(true);
  sqtest::Say("dev_camera 8.5 1.4 2.0 0 0");
  ASSERT_TRUE(Close(app));
  RunFrames(app, 1);
  EXPECT_EQ(CompareShot("effects_door_shut_holes"), "");
  app->m_Pauser.SetPause(false);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_door 1"), ""));
  StepHeadless(app, 2);
  EXPECT_EQ(w->m_TwoStates[1].state, 1);
  EXPECT_EQ(doorHoles(), 0) << "a hole in the air where the door was";
  app->m_Pauser.SetPause(true);
  ASSERT_TRUE(Close(app));
  RunFrames(app, 1);
  EXPECT_EQ(CompareShot("effects_door_open_no_hole"), "");
  ShutDownGame(app);
}

}  // namespace
