// The developer's sight lines over the demo level: the demo's squad and
// raiders placed, the game paused so that nothing moves, dev_sight on, drawn
// at noon and at night from a fixed camera and held against golden pictures.
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoGameRun.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SpotState.h"
#include "app/AppControllerHooks.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "app/GameState.h"
#include "console/Console.h"
#include "core/Random.h"
#include "support/GlSupport.h"

namespace {

constexpr int kWidth = 320, kHeight = 240;

class SightLinesRun : public apptest::DemoGameRun {
 protected:
  SightLinesRun() : DemoGameRun(kWidth, kHeight, hooks_) {}
  void SetUp() override {
    testFolder_ = std::filesystem::current_path();
    DemoGameRun::SetUp();
  }
  // The goldens lie below the source tree, found from the test's own folder.
  std::string Compare(const char* name, const sqtest::RgbImage& image) {
    const std::filesystem::path game = std::filesystem::current_path();
    std::filesystem::current_path(testFolder_);
    std::string why = sqtest::CompareWithGolden("tests/app/golden", name, image, 8, 200);
    std::filesystem::current_path(game);
    return why;
  }
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  // The game looks at the level through its tactical camera.
  WithControllerHooks<ShellHooks> hooks_;
  std::filesystem::path testFolder_;
};

TEST_F(SightLinesRun, LinesBetweenTheSquadAndTheRaidersAtNoonAndAtNight) {
  GameApplication* app = StartUpGame("");
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  // A skirmish: the raiders' group stands on its line, and no quest program runs.
  GameType = gtSkirmish;
  sqtest::Say("dev_level DEMO");
  sqtest::Say("dev_time 12 0");
  RunFrames(app, 2);
  // Placement draws on the game's random numbers, seeded from the clock.
  SeedRandom(3);
  const std::vector<std::string> squad = sqtest::Say("dev_squad at 0 0 0");
  ASSERT_TRUE(sqtest::Has(squad, "6 of the squad placed")) << (squad.empty() ? "" : squad.back());
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_group Groups\\Raiders.ini line hostile"), "6 actors"));
  app->m_Pauser.SetPause(true);
  sqtest::Say("dev_camera -44 7 -46 44 -8");
  EXPECT_TRUE(sqtest::Has(sqtest::Say("dev_sight 1"), "sight lines on"));
  gConsole->Close();
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  ASSERT_FALSE(IsConsoleOpen());

  RunFrames(app, 2);
  EXPECT_EQ(Compare("sight_lines_1200", sqtest::GrabBackBuffer(gApp->GetDevice(), kWidth, kHeight)), "");
  // At night every observer starts again: the light at each actor is sampled
  // anew and the seconds to notice run longer (the pause holds them).
  sqtest::Say("dev_time 23 0");
  senses::ForEachActor([](ZMonster* a) {
    a->SpotState.ClearSpottedBy();
    a->SpotState.lightStale = 1;
  });
  RunFrames(app, 2);
  EXPECT_EQ(Compare("sight_lines_2300", sqtest::GrabBackBuffer(gApp->GetDevice(), kWidth, kHeight)), "");
  ShutDownGame(app);
}

}  // namespace
