// The tactical HUD over the demo level: the squad placed and paused, Hale
// main, three log lines in their colours, drawn from a fixed camera and held
// against a golden picture.
#include "DemoShotRun.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppHudHooks.h"
#include "tactical/hud/MainHud.h"

namespace {

class HudRun : public apptest::DemoShotRunOf<WithHudHooks<WithControllerHooks<ShellHooks>>, 800, 600> {
 protected:
  // The tactical screen is the HUD from the level's entry.
  void Started() override { ShowHudOnTacticalScreen(true); }
  void TearDown() override {
    ShowHudOnTacticalScreen(false);
    DemoShotRunOf::TearDown();
  }
};

TEST_F(HudRun, PausedSquadWithLogLines) {
  GameApplication* app = StartInDemo(12);
  ASSERT_NE(app, nullptr);
  ASSERT_NE(MainHud::Instance(), nullptr);
  ZMonster* hale = FindMonsterByName("Hale");
  ASSERT_NE(hale, nullptr);
  SelectOnly(hale);
  Hooks().ShowHudMessage("Quist is wounded", 0xffff0000u);
  Hooks().ShowHudMessage("Game saved", 0xffffffffu);
  Hooks().ShowHudMessage("A raider was spotted near the house", 0xffffff00u);
  ASSERT_TRUE(MainHud::Instance()->ClickPauseControl(false));
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  ASSERT_TRUE(CloseConsole(app));
  RunFrames(app, 2);
  EXPECT_TRUE(app->m_Pauser.IsPaused());
  EXPECT_EQ(CompareShot("hud_demo", 400), "");
  ShutDownGame(app);
}

}  // namespace
