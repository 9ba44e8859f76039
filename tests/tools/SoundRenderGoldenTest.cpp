// Sounds of the demo folder heard at the camera, rendered by the game's own
// sound manager on OpenAL Soft's loopback device (1024-frame blocks): each
// render's 10 ms RMS envelope per channel against its stored one (within
// 0.5 dB where the sound is audible, onsets exactly), and the relations the
// sound code promises (a sound to the right is louder on the right, twice
// and eight times the minimum distance are 6 and 18 dB down, slow motion
// halves a frequency-controlled sound's pitch only). To rewrite the stored
// envelopes on purpose after a deliberate change:
//   SQ_REWRITE_GOLDEN=1 build/bin/tests_tools --gtest_filter='SoundRender*'
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/OfflineRender.h"
#include "platform/fs/FileSystem.h"
#include "platform/stream/Stream.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

constexpr int kWindow = kOfflineRate / 100;  // 10 ms
constexpr double kQuiet = -60.0;             // dBFS: below this a window is silence

struct Envelope {
  std::vector<double> left, right;  // dBFS per window
};

double Db(double rms) { return rms > 1e-7 ? 20 * std::log10(rms) : -140.0; }

Envelope EnvelopeOf(const std::vector<std::int16_t>& stereo) {
  Envelope e;
  const std::size_t frames = stereo.size() / 2;
  for (std::size_t at = 0; at + kWindow <= frames; at += kWindow) {
    double l = 0, r = 0;
    for (std::size_t i = at; i < at + kWindow; ++i) {
      l += double(stereo[2 * i]) * stereo[2 * i] / (32768.0 * 32768.0);
      r += double(stereo[2 * i + 1]) * stereo[2 * i + 1] / (32768.0 * 32768.0);
    }
    e.left.push_back(Db(std::sqrt(l / kWindow)));
    e.right.push_back(Db(std::sqrt(r / kWindow)));
  }
  return e;
}

// The level over the whole render, dBFS.
double Level(const std::vector<std::int16_t>& stereo, int channel) {
  double sum = 0;
  for (std::size_t i = std::size_t(channel); i < stereo.size(); i += 2) sum += double(stereo[i]) * stereo[i];
  return Db(std::sqrt(sum / double(stereo.size() / 2)) / 32768.0);
}

int Onset(const std::vector<double>& v) {
  for (std::size_t i = 0; i < v.size(); ++i)
    if (v[i] > kQuiet) return int(i);
  return -1;
}

// Rising crossings of the left channel through a small level (not the
// noise of near silence) per second of sound above that level.
double Pitch(const std::vector<std::int16_t>& stereo) {
  constexpr int kLevel = 200;
  int n = 0, loud = 0;
  for (std::size_t i = 2; i < stereo.size(); i += 2) {
    n += stereo[i - 2] < kLevel && stereo[i] >= kLevel;
    loud += std::abs(stereo[i]) >= kLevel;
  }
  return loud ? double(n) * kOfflineRate / loud : 0.0;
}

class SoundRender : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& demo = sqtest::DemoFolder();
    ASSERT_TRUE(demo.ok) << demo.error;
    old_ = plat::fs::CurrentFolder();
    ASSERT_TRUE(plat::fs::ChangeFolder(demo.game.string()));
  }
  void TearDown() override { plat::fs::ChangeFolder(old_); }

  std::vector<std::int16_t> Render(const OfflineScene& scene) {
    std::vector<std::int16_t> out;
    std::string why;
    // The render hears the scene's view of the game, as the tool installs it.
    OfflineSceneServices services(scene);
    SetAudioServices(&services);
    EXPECT_TRUE(RenderOffline(scene, out, &why)) << why;
    SetAudioServices(nullptr);
    EXPECT_FALSE(out.empty());
    return out;
  }
  static OfflineScene One(const char* name, const Vec3& at, bool pitch = false, float velocity = 1) {
    OfflineScene s;
    OfflineSound sound;
    sound.name = name;
    sound.position = at;
    sound.frequencyControl = pitch;
    s.sounds.push_back(sound);
    s.velocity = velocity;
    return s;
  }

  void ExpectGolden(const std::string& name, const std::vector<std::int16_t>& stereo) {
    const Envelope got = EnvelopeOf(stereo);
    const std::filesystem::path file = sqtest::SourceDir() / "tests" / "tools" / "golden" / (name + ".env");
    if (std::getenv("SQ_REWRITE_GOLDEN") || !std::filesystem::exists(file)) {
      std::ofstream f(file);
      char line[64];
      for (std::size_t i = 0; i < got.left.size(); ++i) {
        std::snprintf(line, sizeof line, "%.2f %.2f\n", got.left[i], got.right[i]);
        f << line;
      }
      if (!std::getenv("SQ_REWRITE_GOLDEN")) ADD_FAILURE() << "no stored envelope yet: wrote " << file;
      return;
    }
    Envelope want;
    std::istringstream in(sqtest::ReadFile(file));
    for (double l, r; in >> l >> r;) {
      want.left.push_back(l);
      want.right.push_back(r);
    }
    ASSERT_EQ(got.left.size(), want.left.size()) << name;
    EXPECT_EQ(Onset(got.left), Onset(want.left)) << name;
    EXPECT_EQ(Onset(got.right), Onset(want.right)) << name;
    int off = 0;
    for (std::size_t i = 0; i < want.left.size(); ++i)
      for (auto [g, w] : {std::pair{got.left[i], want.left[i]}, std::pair{got.right[i], want.right[i]}})
        if ((g > kQuiet || w > kQuiet) && std::fabs(g - w) > 0.5 && off++ < 5)
          ADD_FAILURE() << name << " window " << i << ": " << g << " dB, stored " << w << " dB";
  }

  std::string old_;
};

TEST_F(SoundRender, AFootstepToTheRightIsLouderOnTheRight) {
  const auto out = Render(One("Steps\\Stand\\hard_left1.wav", Vec3(5, 0, 0)));
  EXPECT_GT(Level(out, 1) - Level(out, 0), 20.0);
  ExpectGolden("footstep_right", out);
}

TEST_F(SoundRender, TwiceAndEightTimesTheMinimumDistanceAre6And18DecibelsDown) {
  double level[3];
  const float distance[3] = {2, 4, 16};  // the minimum distance is 2
  for (int i = 0; i < 3; ++i) {
    const auto out = Render(One("Weapons\\Shot556.wav", Vec3(0, 0, distance[i])));
    level[i] = Level(out, 0);
    EXPECT_NEAR(Level(out, 0), Level(out, 1), 0.1) << "straight ahead";
    if (i) ExpectGolden(i == 1 ? "shot_2x_min" : "shot_8x_min", out);
  }
  EXPECT_NEAR(level[1] - level[0], -6.02, 0.5);
  EXPECT_NEAR(level[2] - level[0], -18.06, 0.5);
}

TEST_F(SoundRender, SlowMotionHalvesOnlyAFrequencyControlledSound) {
  const Vec3 ahead(0, 0, 2);
  const auto normal = Render(One("Greetings.wav", ahead, true, 1.0f));
  const auto slow = Render(One("Greetings.wav", ahead, true, 0.5f));
  const auto fixed = Render(One("Greetings.wav", ahead, false, 0.5f));
  EXPECT_NEAR(Pitch(slow) / Pitch(normal), 0.5, 0.05);
  EXPECT_NEAR(double(slow.size()) / double(normal.size()), 2.0, 0.1);
  EXPECT_NEAR(Pitch(fixed) / Pitch(normal), 1.0, 0.02);
  EXPECT_EQ(fixed.size(), normal.size());
  ExpectGolden("greetings_half_speed", slow);
}

TEST_F(SoundRender, TheMenuMusicFadesInAfterTheScreenSettles) {
  OfflineScene s;
  s.seconds = 3;
  s.music.frameMode = 0;
  s.music.seed = 7;
  const auto out = Render(s);
  const Envelope e = EnvelopeOf(out);
  ASSERT_GE(e.left.size(), 290u);
  // The menu's music event waits half a second, then the track rises over
  // half a second of fade.
  EXPECT_LT(e.left[40], kQuiet);
  EXPECT_GT(e.left[200], -40.0);
  EXPECT_GT(e.left[250], e.left[60] + 10);
  ExpectGolden("menu_music_3s", out);
}

// The longest run of frames where both channels stay near silence.
int LongestHush(const std::vector<std::int16_t>& stereo) {
  int longest = 0, run = 0;
  for (std::size_t i = 0; 2 * i + 1 < stereo.size(); ++i) {
    run = std::abs(stereo[2 * i]) < 8 && std::abs(stereo[2 * i + 1]) < 8 ? run + 1 : 0;
    longest = std::max(longest, run);
  }
  return longest;
}

TEST_F(SoundRender, ALoopingTrackWrapsWithoutAGap) {
  std::string why;
  auto d = plat::stream::Decoder::Open(plat::fs::Resolve("MP3\\Menu1.mp3").string(), &why);
  ASSERT_TRUE(d) << why;
  const double length = d->Duration();
  ASSERT_GT(length, 5.0);
  // The file gives its samples and no more: the encoder's delay and padding
  // are trimmed (the container's length still counts them, 26 ms).
  std::vector<std::int16_t> pcm(2 * 4096);
  long frames = 0;
  for (int n; (n = d->Read(pcm.data(), 4096)) > 0;) frames += n;
  EXPECT_NEAR(double(frames) / kOfflineRate, length, 0.03);
  EXPECT_EQ(frames % (kOfflineRate / 10), 0) << "the builder's tracks are whole tenths of a second";
  // From a second before the end: the wrap falls a second in.
  OfflineScene s;
  s.seconds = 2;
  s.music.track = "MP3\\Menu1.mp3";
  s.music.fromSeconds = float(length - 1.0);
  const auto out = Render(s);
  EXPECT_LT(LongestHush(std::vector<std::int16_t>(out.begin() + 2 * kOfflineRate / 2, out.end())), kOfflineRate / 200)
      << "a gap of 5 ms or more";
  ExpectGolden("loop_point", out);
}

// Without the scene's view of the game installed the render would follow
// whatever game is connected: it refuses and says why.
TEST_F(SoundRender, RefusesWithoutTheScenesViewOfTheGame) {
  const OfflineScene scene = One("Steps\\Stand\\hard_left1.wav", Vec3(3, 0, 0));
  const OfflineScene other = scene;
  std::vector<std::int16_t> out;
  std::string why;
  EXPECT_FALSE(RenderOffline(scene, out, &why));
  EXPECT_NE(why.find("not installed"), std::string::npos) << why;
  OfflineSceneServices services(other);
  SetAudioServices(&services);
  why.clear();
  EXPECT_FALSE(RenderOffline(scene, out, &why));
  EXPECT_NE(why.find("not installed"), std::string::npos) << why;
  SetAudioServices(nullptr);
  EXPECT_TRUE(out.empty());
}

TEST(SoundRenderTool, WritesAWaveAndRefusesBadArguments) {
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  const std::string game = demo.game.string();
  const std::string out = (demo.root / "render.wav").string();
  const tooltest::ToolRun run =
      tooltest::Tool({"sound", "render", game, out, "--play", "Steps\\Stand\\hard_left1.wav", "-5", "0", "0"});
  ASSERT_EQ(run.code, 0) << run.err;
  EXPECT_NE(run.out.find("peak left -"), std::string::npos) << run.out;
  EXPECT_GT(std::filesystem::file_size(out), 44u + 4 * 1024);
  for (const sqtool::Args& bad : std::vector<sqtool::Args>{
           {"sound", "render", game, out},
           {"sound", "render", game, out, "--play", "GUI\\Click.wav", "0", "nan", "0"},
           {"sound", "render", game, out, "--play", "GUI\\Click.wav", "0", "0", "0", "--velocity", "0"},
           {"sound", "render", game, out, "--play", "GUI\\Click.wav", "0", "0", "0", "--seconds", "1000"}})
    EXPECT_EQ(tooltest::Tool(bad).code, 2) << bad.back();
}

}  // namespace
