// The tactical HUD over the demo level: the squad placed and paused, Hale
// main, three log lines in their colours, drawn from a fixed camera and held
// against a golden picture; the level-loading bar half full; the loading
// background, the map's sector view of the level being left.
#include "DemoShotRun.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppHudHooks.h"
#include "platform/d3d/Device.h"
#include "render/Overlay2D.h"
#include "strategic/StratMapScreen.h"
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

// At 0 the bar's background is the map's loading view: the sector's
// picture with the squad, its key places and exits, the date; drawing it
// opens no map and leaves the game's pauses and the map's view alone.
TEST_F(HudRun, LoadingBackgroundShowsTheSectorsView) {
  GameApplication* app = StartInDemo(12);
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  const bool paused = app->m_Pauser.IsPaused();
  const int view = TheStratMapState().viewMode;
  plat::d3d::Device* dev = app->GetDevice();
  ASSERT_NE(dev, nullptr);
  ASSERT_TRUE(plat::d3d::Succeeded(dev->BeginScene()));
  dev->Clear(0, nullptr, plat::d3d::D3DCLEAR_TARGET | plat::d3d::D3DCLEAR_ZBUFFER, 0xff000000u, 1.0f, 0);
  // As the composition root connects it.
  TheLoadingProgress().SetBackground(&DrawStrategicLoadingBackground);
  TheLoadingProgress().Init();
  TheLoadingProgress().Show(0);
  FlushOverlay();
  dev->EndScene();
  TheLoadingProgress().SetBackground(nullptr);
  EXPECT_EQ(StratMapScreen::instance, nullptr);
  EXPECT_EQ(TheStratMapState().viewMode, view);
  EXPECT_EQ(app->m_Pauser.IsPaused(), paused);
  EXPECT_EQ(CompareShot("loading_background_demo", 200), "");
  ShutDownGame(app);
}

}  // namespace
