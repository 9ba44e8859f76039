// The tactical HUD over the demo level: the squad placed and paused, Hale
// main, three log lines in their colours, drawn from a fixed camera and held
// against a golden picture; and the level-loading bar half full.
#include "DemoShotRun.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppHudHooks.h"
#include "platform/d3d/Device.h"
#include "render/Overlay2D.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/MainHud.h"

namespace {

class HudRun : public apptest::DemoShotRunOf<ShellHooks, 800, 600> {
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
  hud_shell::ShowHudMessage("Quist is wounded", 0xffff0000u);
  hud_shell::ShowHudMessage("Game saved", 0xffffffffu);
  hud_shell::ShowHudMessage("A raider was spotted near the house", 0xffffff00u);
  ASSERT_TRUE(MainHud::Instance()->ClickPauseControl(false));
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  ASSERT_TRUE(CloseConsole(app));
  RunFrames(app, 2);
  EXPECT_TRUE(app->m_Pauser.IsPaused());
  EXPECT_EQ(CompareShot("hud_demo", 400), "");
  ShutDownGame(app);
}

// Half way through a level's loading the bar shows its lower half.
TEST_F(HudRun, LoadingBarHalfFull) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  plat::d3d::Device* dev = app->GetDevice();
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(plat::d3d::Succeeded(dev->BeginScene()));
  dev->Clear(0, nullptr, plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
  TheLoadingProgress().Init();
  TheLoadingProgress().Show(0.5f);
  FlushOverlay();
  dev->EndScene();
  EXPECT_EQ(TheLoadingProgress().Last(), 0.5f);
  EXPECT_EQ(CompareShot("loading_bar_half", 20), "");
  ShutDownGame(app);
}

}  // namespace
