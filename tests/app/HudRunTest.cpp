// The tactical HUD over the demo level: the squad placed and paused, Hale
// main, three log lines in their colours, drawn from a fixed camera and held
// against a golden picture.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppHudHooks.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "console/Console.h"
#include "core/Random.h"
#include "support/GlSupport.h"
#include "tactical/hud/MainHud.h"

namespace {

constexpr int kWidth = 800, kHeight = 600;

class HudRun : public apptest::DemoGameRun {
 protected:
  HudRun() : DemoGameRun(kWidth, kHeight, hooks_) {}
  void SetUp() override {
    testFolder_ = std::filesystem::current_path();
    DemoGameRun::SetUp();
  }
  std::string Compare(const char* name, const sqtest::RgbImage& image) {
    const std::filesystem::path game = std::filesystem::current_path();
    std::filesystem::current_path(testFolder_);
    std::string why = sqtest::CompareWithGolden("tests/app/golden", name, image, 8, 400);
    std::filesystem::current_path(game);
    return why;
  }
  void TearDown() override {
    ShowHudOnTacticalScreen(false);
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  WithHudHooks<WithControllerHooks<ShellHooks>> hooks_;
  std::filesystem::path testFolder_;
};

TEST_F(HudRun, PausedSquadWithLogLines) {
  GameApplication* app = StartUpGame("");
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  ShowHudOnTacticalScreen(true);
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  sqtest::Say("dev_level DEMO");
  sqtest::Say("dev_time 12 0");
  RunFrames(app, 2);
  SeedRandom(3);
  const std::vector<std::string> squad = sqtest::Say("dev_squad at 0 0 0");
  ASSERT_TRUE(sqtest::Has(squad, "6 of the squad placed")) << (squad.empty() ? "" : squad.back());
  ASSERT_NE(MainHud::Instance(), nullptr);
  ZMonster* hale = FindMonsterByName("Hale");
  ASSERT_NE(hale, nullptr);
  SelectOnly(hale);
  Hooks().ShowHudMessage("Quist is wounded", 0xffff0000u);
  Hooks().ShowHudMessage("Game saved", 0xffffffffu);
  Hooks().ShowHudMessage("A raider was spotted near the house", 0xffffff00u);
  ASSERT_TRUE(MainHud::Instance()->ClickPauseControl(false));
  sqtest::Say("dev_camera 0 13 -9 0 -50");
  gConsole->Close();
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  ASSERT_FALSE(IsConsoleOpen());
  RunFrames(app, 2);
  EXPECT_TRUE(app->m_Pauser.IsPaused());
  EXPECT_EQ(Compare("hud_demo", sqtest::GrabBackBuffer(gApp->GetDevice(), kWidth, kHeight)), "");
  ShutDownGame(app);
}

}  // namespace
