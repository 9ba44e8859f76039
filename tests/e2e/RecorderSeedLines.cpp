// The firefight under other seeds: each places the people elsewhere, and
// the fight goes another way (who runs, who falls, a runner still moving
// while the clock is slowed). Recorded until all are still and played back,
// each ends where its recording ended. Mid-fight, the runners stand where
// they stood at that time of the recording.
#include <string>

#include "E2eGame.h"
#include "MultiPlayer/Recorder.h"
#include "RecorderSteps.h"

namespace {

using namespace e2e;
using namespace e2e::recording;

// Into the fight: the runners are on their way.
constexpr float kMidFight = 3.0f;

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
  const float mid = UntilRecorderClock(g, kMidFight);
  ASSERT_GE(mid, kMidFight - 1e-3f);
  const std::vector<std::string> midPlaces = Places(g);
  ASSERT_TRUE(UntilStill(g, kMostFightSeconds)) << Joined(g.Say("dev_digest lines"));
  const std::string recorded = Digest(g);
  const std::string recordedLines = Joined(g.Say("dev_digest lines"));
  ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
  const float total = TheRecorder().TotalTime();
  StartPlayback(g, "seeded");
  // The actors' records play before the actors' update of their frame, so
  // each frame ends where the recording's ended; the hits and deaths of a
  // frame (made after the actors' update) show a frame later, so the places
  // are compared here, to the digest's centimetre.
  EXPECT_NEAR(UntilRecorderClock(g, mid), mid, 1e-3f);
  EXPECT_EQ(PlacesApart(midPlaces, Places(g)), "") << "at " << mid << " s";
  ASSERT_TRUE(UntilPlaybackEnds(g, total + 5)) << Joined(g.Say("dev_recorder"));
  EXPECT_EQ(Digest(g), recorded) << Joined(g.Say("dev_digest lines")) << "\nrecorded:\n" << recordedLines;
  DropRecording("seeded");
}

INSTANTIATE_TEST_SUITE_P(Seed, RecorderSeedLines, ::testing::Values("1", "2", "3", "4", "5"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace
