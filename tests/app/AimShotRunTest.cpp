// Hale aiming his rifle at Raider Hask in the running demo game: he turns to
// Hask and his arms' aim takes Hask's point, not a point in his own head
// (the line from his eyes once stopped on his own body). The game runs in
// fixed steps of 1/60 s with seeded draws, so every run reaches the same
// frame.
#include <cstdio>
#include <string>

#include "DemoShotRun.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "app/TimeManager.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "game/GameModes.h"
#include "models/AnimInfo.h"
#include "models/ModelActor.h"

namespace {

class AimShotRun : public apptest::DemoShotRunOf<ShellHooks, 480, 360> {
 protected:
  void Step(GameApplication* app, int frames = 1) {
    for (int i = 0; i < frames; ++i) {
      gTimeManager->ForceNextStep(1.0f / 60);
      RunFrames(app, 1);
    }
  }
  bool Close(GameApplication* app) {
    gConsole->Close();
    for (int i = 0; i < 500 && IsConsoleOpen(); ++i) Step(app);
    return !IsConsoleOpen();
  }
};

TEST_F(AimShotRun, HaleAimsHisRifleAtRaiderHask) {
  GameApplication* app = StartInDemo(12, GameKind::Skirmish);
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_group Groups\\Raiders.ini line hostile"), "actors on side 1"));
  ZMonster* hale = FindMonsterByName("Hale");
  ZMonster* hask = FindMonsterByName("Raider Hask");
  ASSERT_TRUE(hale && hask);
  // Hask 8 m ahead of Hale in the yard, as Demo\Firefight places him.
  sqtest::Say("dev_place \"Raider Hask\" 2 0 -6");
  sqtest::Say("dev_place Hale 2 0 -14");
  ASSERT_TRUE(Close(app));
  Step(app, 30);
  SeedRandom(11);
  SeedLooksRandom(5);
  Vec3 centre;
  hask->GetCentrePosition(centre);
  char line[96];
  std::snprintf(line, sizeof line, "dev_aim Hale %.2f %.2f %.2f", double(centre.x), double(centre.y), double(centre.z));
  ASSERT_TRUE(sqtest::Has(sqtest::Say(line), "Hale aims"));
  ASSERT_TRUE(Close(app));
  Step(app, 120);
  app->m_Pauser.SetPause(true);
  EXPECT_EQ(hale->CurrentAnimState(), FindAnimState("AIMING_STAND"));
  const Vec3 toHask =
      Vec3Normalize(Vec3(hask->m_Position.x - hale->m_Position.x, 0, hask->m_Position.z - hale->m_Position.z));
  EXPECT_GT(Dot(HeadingDirection(hale->m_Angles.y), toHask), 0.995f) << "he does not face Hask";
  // What the arms aim at: the raise's point while it holds the queue.
  QueuedActionView held;
  ASSERT_TRUE(hale->GetQueuedAction(0, held));
  ASSERT_TRUE(held.hasTarget);
  Vec3 eye;
  hale->GetHeadPosition(eye);
  EXPECT_GT(Vec3Distance(held.point, eye), 5.0f) << "the arms aim at a point by his head";
  EXPECT_GT(Dot(Vec3Normalize(held.point - eye), Vec3Normalize(centre - eye)), 0.995f) << "the arms aim off Hask";
  // Both hands on the rifle: the left on its fore grip.
  Vec3 leftHand, grip;
  ASSERT_TRUE(ModelPointPosition(hale->m_Model, "LHAND", &leftHand));
  ASSERT_TRUE(ModelPointPosition(hale->InHandsModel, "LEFTHAND", &grip));
  EXPECT_LT(Vec3Distance(leftHand, grip), 0.05f) << "the left hand is off the rifle";
  // And the barrel along the line from the butt to Hask.
  Vec3 butt, muzzle;
  ASSERT_TRUE(ModelPointPosition(hale->InHandsModel, "BACKPOINT", &butt));
  ASSERT_TRUE(ModelPointPosition(hale->InHandsModel, "FLASH", &muzzle));
  EXPECT_GT(Dot(Vec3Normalize(muzzle - butt), Vec3Normalize(centre - butt)), 0.995f) << "the rifle points off Hask";
  // From the side: Hale on the right, the rifle pointing left at Hask.
  sqtest::Say("dev_camera -3 1.3 -13 90 -3");
  ASSERT_TRUE(Close(app));
  RunFrames(app, 1);
  EXPECT_EQ(CompareShot("aim_hale_hask"), "");
  ShutDownGame(app);
}

}  // namespace
