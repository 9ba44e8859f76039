// The firefight under other seeds: each places the people elsewhere, and
// the fight goes another way (who runs, who falls, a runner still moving
// while the clock is slowed). Recorded until all are still and played back,
// each ends where its recording ended.
#include <string>

#include "E2eGame.h"
#include "MultiPlayer/Recorder.h"
#include "RecorderSteps.h"

namespace {

using namespace e2e;
using namespace e2e::recording;

// One game a seed: the demo's start files place the people by it.
class RecorderSeedLines : public GameTest, public ::testing::WithParamInterface<const char*> {
 protected:
  static void TearDownTestSuite() { StopGame(); }
  void SetUp() override {
    StopGame();
    StartGame({"--level", "DEMO", "--seed", GetParam()});
    GameTest::SetUp();
  }
};

TEST_P(RecorderSeedLines, ThePlaybackEndsAtTheRecordedDigest) {
  Game& g = *game();
  DropRecording("seeded");
  Unpause(g);
  ASSERT_TRUE(Has(g.Say("Rec start seeded"), "Recording started - "));
  g.Exec("Demo\\Firefight");
  ASSERT_TRUE(UntilStill(g, kMostFightSeconds)) << Joined(g.Say("dev_digest lines"));
  const std::string recorded = Digest(g);
  const std::string recordedLines = Joined(g.Say("dev_digest lines"));
  ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
  const float total = TheRecorder().TotalTime();
  StartPlayback(g, "seeded");
  ASSERT_TRUE(UntilPlaybackEnds(g, total + 5)) << Joined(g.Say("dev_recorder"));
  EXPECT_EQ(Digest(g), recorded) << Joined(g.Say("dev_digest lines")) << "\nrecorded:\n" << recordedLines;
  DropRecording("seeded");
}

INSTANTIATE_TEST_SUITE_P(Seed, RecorderSeedLines, ::testing::Values("1", "2", "3", "4", "5"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
