// The demo's orders under way, held against a golden picture: Hale walked
// into the house's doorway and stopped there, Venn climbing the shed ladder
// and paused half way up, Brandt crouched, Lorne lying. The game runs in
// fixed steps of 1/60 s, so every run reaches the same frame.
#include <string>

#include "DemoShotRun.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "app/TimeManager.h"

namespace {

class OrdersPosesRun : public apptest::DemoShotRun {
 protected:
  // One frame of 1/60 s of game, whatever the machine's clock did.
  void Step(GameApplication* app) {
    gTimeManager->ForceNextStep(1.0f / 60);
    RunFrames(app, 1);
  }
  // Steps until `done` holds (at most a minute of game); false if it never did.
  template <class Done>
  bool StepUntil(GameApplication* app, Done done) {
    for (int i = 0; i < 3600; ++i) {
      if (done()) return true;
      Step(app);
    }
    return done();
  }
};

TEST_F(OrdersPosesRun, VennHalfWayUpTheLadderBrandtCrouchedLorneLyingHaleInTheDoorway) {
  GameApplication* app = StartInDemo(12);
  ASSERT_NE(app, nullptr);
  ZMonster* hale = FindMonsterByName("Hale");
  ZMonster* venn = FindMonsterByName("Venn");
  ZMonster* brandt = FindMonsterByName("Brandt");
  ZMonster* lorne = FindMonsterByName("Lorne");
  ASSERT_TRUE(hale && venn && brandt && lorne);
  sqtest::Say("dev_pose Brandt sit");
  sqtest::Say("dev_pose Lorne lie");
  // Hale opens the house door on his way in and stops on its sill.
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_move Hale 8.5 0.15 8 walk"), "Hale goes"));
  ASSERT_TRUE(CloseConsole(app));
  const Vec3 doorway{8.5f, 0, 5.0f};
  auto inDoorway = [&] {
    const Vec3 d = hale->m_Position - doorway;
    return d.x * d.x + d.z * d.z < 0.3f * 0.3f;
  };
  ASSERT_TRUE(StepUntil(app, inDoorway)) << hale->m_Position.x << " " << hale->m_Position.z;
  sqtest::Say("dev_stop Hale");
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_move Venn -15 3.2 13 run"), "Venn goes"));
  ASSERT_TRUE(StepUntil(app, [&] { return venn->m_Path.OnLadderID >= 0 && venn->m_Position.y >= 1.6f; }))
      << venn->m_Position.y;
  app->m_Pauser.SetPause(true);
  EXPECT_EQ(brandt->CurrentPose, 1);
  EXPECT_EQ(lorne->CurrentPose, 0);
  sqtest::Say("dev_camera -2 12 -14 0 -32");
  ASSERT_TRUE(CloseConsole(app));
  RunFrames(app, 2);
  EXPECT_EQ(CompareShot("orders_poses"), "");
  ShutDownGame(app);
}

}  // namespace
