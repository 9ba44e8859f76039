// Base camp's check place in a running match: the ring of markers turns
// around the yard's centre, drawn with the level, and goes with the match.
#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "DemoGameRun.h"
#include "MultiPlayer/Manager.h"
#include "app/ConsoleLines.h"
#include "app/Entry.h"
#include "app/Hooks.h"
#include "console/Console.h"

namespace {

class CheckPlaceRun : public apptest::DemoGameRun {
 protected:
  CheckPlaceRun() : DemoGameRun(320, 240, hooks_) {}
  void TearDown() override {
    std::signal(SIGINT, SIG_DFL);
    std::signal(SIGTERM, SIG_DFL);
    DemoGameRun::TearDown();
  }
  // Pixels of the last frame that differ from `before` by more than a little.
  int ChangedPixels(const std::vector<std::uint8_t>& before) const {
    int n = 0;
    for (std::size_t i = 0; i + 2 < frame_.size() && i + 2 < before.size(); i += 3) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(int(frame_[i + k]) - int(before[i + k])));
      n += d > 40;
    }
    return n;
  }
  ShellHooks hooks_;
};

TEST_F(CheckPlaceRun, TheRingOfMarkersStandsOnTheYardWhileTheMatchRuns) {
  GameApplication* app = StartBareGame();
  ASSERT_NE(app, nullptr);
  sqtest::KeepGlDriverLoaded();
  RunFrames(app, 2);
  ASSERT_NE(gConsole, nullptr);
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_scenario base-camp"), "scenario base-camp"));
  ASSERT_TRUE(sqtest::Has(sqtest::Say("dev_start"), "match of base-camp starting"));
  ASSERT_EQ(gMultiPlayer->m_MatchPhase, 2);
  app->m_Pauser.SetPause(true);
  // Above the yard's centre (4, 0, -6), looking down at it.
  sqtest::Say("dev_camera 4 6 -13 0 -40");
  gConsole->Close();
  for (int i = 0; i < 500 && IsConsoleOpen(); ++i) RunFrames(app, 1);
  RunFrames(app, 2);
  const std::vector<std::uint8_t> withRing = frame_;

  // The match over here: the same view without the ring.
  gMultiPlayer->m_MatchPhase = 0;
  RunFrames(app, 2);
  EXPECT_GT(ChangedPixels(withRing), 40) << "no ring of markers on the yard";
  gMultiPlayer->m_MatchPhase = 2;
  RunFrames(app, 2);
  ShutDownGame(app);
}

}  // namespace
