// Effects in the running game held against golden pictures: Rey fires a
// burst into the house's front wall, seen 0.05 s after the first round left
// (streaks, sparks, the muzzle flash) and a second later (the holes); and
// Rey wounded, his blood on the ground and the damage digits over him. The
// game runs in fixed steps of 1/60 s with seeded draws, so every run reaches
// the same frame.
#include <string>

#include "EffectShotRun.h"
#include "Monster/actors/ZMonster.h"
#include "effects/DamageDigits.h"
#include "effects/Decals.h"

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

}  // namespace
