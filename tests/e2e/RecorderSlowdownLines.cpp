// The firefight recorded with the clock slowed for a while (as a bullet's
// slow motion or dev_timescale slows it): the playback runs the recorded
// scale, its frames run the game time the recorded ones ran, and it ends
// where the fight ended. A long frame (a hitch) counts the game time the
// clock ran, not the wall's.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "E2eInput.h"
#include "MultiPlayer/Recorder.h"
#include "app/TimeManager.h"
#include "platform/fs/FileSystem.h"

// The suite's own names: the unity build shares one file's unnamed namespace with RecorderLines.
namespace slowdown {

using namespace e2e;
namespace fs = std::filesystem;

std::string g_digest;
std::string g_digestLines;

std::string Digest(Game& g) {
  for (const std::string& line : g.Say("dev_digest"))
    if (line.rfind("digest ", 0) == 0) return line;
  return "no digest";
}

void DropRecording(const std::string& name) {
  for (const char* ext : {".sav", ".dsc", ".rcm"})
    fs::remove(plat::fs::Resolve(std::string(kRecordingFolder) + "\\" + name + ext));
  plat::fs::InvalidateCache();
}

int ScaleRecords() {
  int n = 0;
  for (const Record& r : TheRecorder().Records()) n += r.Kind() == int(RecordKind::kTimeScale);
  return n;
}

const Line kRecorderSlowdownLines[] = {
    {"ASlowedFightIsRecordedWithItsTimeScale",
     [](Game& g) {
       DropRecording("slow");
       Unpause(g);
       ASSERT_TRUE(Has(g.Say("Rec start slow"), "Recording started - "));
       g.Exec("Demo\\Firefight");
       g.Seconds(0.5f);
       g.Say("dev_timescale 0.5");
       g.Seconds(2);
       // A hitch: a frame of half a second of the wall's runs the clock's
       // longest step, at the scale.
       const float before = TheRecorder().TotalTime();
       ASSERT_TRUE(GetRecorderHooks().RunFrame(0.5f));
       EXPECT_NEAR(TheRecorder().TotalTime() - before, TimeManager::kMaxRealStep * 0.5f, 1e-4f);
       g.Say("dev_timescale 0.25");
       g.Seconds(1);
       EXPECT_TRUE(Has(g.Say("dev_recorder"), "time scale 0.25")) << Joined(g.Say("dev_recorder"));
       g.Say("dev_timescale 1");
       g.Seconds(10);
       g_digest = Digest(g);
       g_digestLines = Joined(g.Say("dev_digest lines"));
       ASSERT_TRUE(Has(g.Say("Rec stop"), "Recording stopped."));
       EXPECT_GE(ScaleRecords(), 3) << "the scale's changes were not recorded";
     }},

    // Played at full speed, the slowed stretch runs slowed and the fight
    // ends where it ended.
    {"ASlowedFightPlaysBackToItsDigest",
     [](Game& g) {
       ASSERT_NE(g_digest, "");
       g.Say("Rec play slow");
       for (int i = 0; i < 60 && TheRecorder().GetState() != GamePlayRecorder::kPaused; ++i) g.Frames(1);
       ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused) << g.RunLog();
       TheRecorder().Resume();
       float slowest = 1;
       for (int i = 0; i < 30 * 30 && TheRecorder().GetState() != GamePlayRecorder::kIdle; ++i) {
         g.Frames(1);
         if (TheRecorder().IsPlayingBack()) slowest = std::min(slowest, TheRecorder().RecordedScale());
       }
       ASSERT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle) << Joined(g.Say("dev_recorder"));
       EXPECT_FLOAT_EQ(slowest, 0.25f) << "the recorded scale was not played";
       EXPECT_EQ(Digest(g), g_digest) << Joined(g.Say("dev_digest lines")) << "\nrecorded:\n" << g_digestLines;
       DropRecording("slow");
     }},
};

SQ_E2E_LINES(RecorderSlowdownLines, kRecorderSlowdownLines, "--level", "DEMO", "--seed", "5");

}  // namespace slowdown
