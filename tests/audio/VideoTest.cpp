#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "audio/VideoScreen.h"
#include "core/Log.h"
#include "demo/Recipes.h"
#include "game/GameModes.h"
#include "platform/video/Video.h"
#include "support/TestSupport.h"
#include "ui/ScreenManager.h"
#include "ui/UiTestSupport.h"

namespace {

// A clip of 10 frames of 64 x 48 at 10 fps with sound, as the builder makes the game's.
const std::vector<std::uint8_t>& SmallClip() {
  static const std::vector<std::uint8_t> bytes = [] {
    demo::VideoRecipe r;
    r.path = "Media\\Video\\t.bik";
    r.title = "T";
    r.seconds = 1;
    r.width = 64;
    r.height = 48;
    r.fps = 10;
    std::vector<std::uint8_t> out;
    std::string error;
    EXPECT_TRUE(demo::MakeVideo(r, out, error)) << error;
    return out;
  }();
  return bytes;
}

void WriteClip(const std::string& path, std::size_t cut = 0) {
  const auto& b = SmallClip();
  sqtest::WriteFile(path, std::string(b.begin(), b.end() - std::ptrdiff_t(cut)));
}

TEST(VideoFile, DecodesEveryFrameWithItsSizeRateAndSound) {
  const auto& bytes = SmallClip();
  std::string why;
  auto v = plat::video::VideoFile::OpenMemory(bytes.data(), bytes.size(), &why);
  ASSERT_TRUE(v) << why;
  EXPECT_EQ(v->Width(), 64);
  EXPECT_EQ(v->Height(), 48);
  EXPECT_DOUBLE_EQ(v->FrameRate(), 10.0);
  EXPECT_TRUE(v->HasSound());
  EXPECT_EQ(v->SoundCodecName(), "mp2");
  plat::video::Frame f, opaque;
  auto second = plat::video::VideoFile::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(second);
  int frames = 0;
  while (v->Next(f, 128)) {
    EXPECT_EQ(f.index, frames);
    EXPECT_DOUBLE_EQ(f.time, frames / 10.0);
    ASSERT_EQ(f.pixels.size(), 64u * 48u * 4u);
    // Every pixel takes the alpha asked for, its colour the same as opaque.
    ASSERT_TRUE(second->Next(opaque));
    for (std::size_t i = 0; i < f.pixels.size(); ++i)
      ASSERT_EQ(f.pixels[i], i % 4 == 3 ? 128 : opaque.pixels[i]) << "frame " << frames << " byte " << i;
    ++frames;
  }
  EXPECT_EQ(frames, 10);
  EXPECT_FALSE(v->Failed());
  // The frame bar at the bottom is lit (yellow) at its left end in the last frame.
  const std::uint8_t* px = f.pixels.data() + (std::size_t(48 - 21) * 64 + 22) * 4;
  EXPECT_GT(px[2], 150);  // red
  EXPECT_LT(px[0], 120);  // blue
  ASSERT_TRUE(v->Rewind());
  ASSERT_TRUE(v->Next(f));
  EXPECT_EQ(f.index, 0);
}

TEST(VideoFile, PlanarFramesHoldTheColourFramesPlanes) {
  // The same clip both ways: each planar frame, turned to colour by the
  // limited-range BT.601 equations with each chroma sample over its 2 x 2
  // pixels, is the colour frame to within rounding. Planes in the wrong
  // place, swapped or of the wrong pitch show as far larger differences.
  const auto& bytes = SmallClip();
  auto planar = plat::video::VideoFile::OpenMemory(bytes.data(), bytes.size());
  auto colour = plat::video::VideoFile::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(planar && colour);
  plat::video::Frame p, c;
  std::vector<plat::video::Frame> kept;
  int frames = 0, worst = 0;
  while (planar->NextPlanar(p)) {
    ASSERT_TRUE(colour->Next(c));
    ASSERT_TRUE(p.planar);
    EXPECT_FALSE(c.planar);
    EXPECT_EQ(p.index, frames);
    EXPECT_DOUBLE_EQ(p.time, frames / 10.0);
    constexpr int w = 64, h = 48;
    ASSERT_EQ(p.width, w);
    ASSERT_EQ(p.height, h);
    // In the device's layout, as the video screen copies it.
    std::vector<std::uint8_t> texture(std::size_t(w * h + w * h / 2));
    p.CopyPlanarTo(texture.data(), w);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const double luma = 1.164383 * (texture[y * w + x] - 16);
        const std::uint8_t* uv = texture.data() + w * h + (y / 2) * w + x / 2;
        const double u = uv[0] - 128.0, v = uv[w / 2] - 128.0;
        const double want[3] = {luma + 2.017232 * u, luma - 0.391762 * u - 0.812968 * v, luma + 1.596027 * v};
        const std::uint8_t* got = c.pixels.data() + (y * w + x) * 4;
        for (int k = 0; k < 3; ++k)
          worst = std::max(worst, int(std::abs(std::clamp(want[k], 0.0, 255.0) - got[k]) + 0.5));
      }
    ++frames;
    // Each planar frame stays whole while later ones are decoded (the
    // player keeps a few ahead).
    kept.push_back(std::move(p));
    p = plat::video::Frame();
  }
  // The first frame kept is still the first: compare it with a fresh decode.
  auto again = plat::video::VideoFile::OpenMemory(bytes.data(), bytes.size());
  ASSERT_TRUE(again && again->NextPlanar(p) && !kept.empty());
  for (int k = 0; k < 3; ++k)
    for (int y = 0; y < (k ? 24 : 48); ++y)
      ASSERT_EQ(std::memcmp(kept[0].plane[k] + y * kept[0].pitch[k], p.plane[k] + y * p.pitch[k], k ? 32 : 64), 0)
          << "plane " << k << " row " << y;
  EXPECT_FALSE(colour->Next(c));
  EXPECT_EQ(frames, 10);
  EXPECT_LE(worst, 3);
}

// SQ_WRITE_SEEDS=tests/fuzz/corpus: the clip becomes the video fuzz target's seed.
TEST(VideoFile, WritesTheFuzzSeedWhenAsked) {
  const char* dir = std::getenv("SQ_WRITE_SEEDS");
  if (!dir) GTEST_SKIP() << "SQ_WRITE_SEEDS is not set";
  const auto& b = SmallClip();
  std::filesystem::create_directories(std::filesystem::path(dir) / "fuzz_video_decode");
  sqtest::WriteFile(std::filesystem::path(dir) / "fuzz_video_decode" / "small-clip.bik",
                    std::string(b.begin(), b.end()));
}

TEST(VideoFile, RefusesWhatIsNoVideoAndStopsAtDamage) {
  const std::string noise(5000, '\x5a');
  std::string why;
  EXPECT_FALSE(
      plat::video::VideoFile::OpenMemory(reinterpret_cast<const std::uint8_t*>(noise.data()), noise.size(), &why));
  EXPECT_FALSE(why.empty());
  // A file cut short plays what it holds.
  const auto& bytes = SmallClip();
  auto v = plat::video::VideoFile::OpenMemory(bytes.data(), bytes.size() * 2 / 3, &why);
  ASSERT_TRUE(v) << why;
  plat::video::Frame f;
  int frames = 0;
  while (v->Next(f)) ++frames;
  EXPECT_GT(frames, 0);
  EXPECT_LT(frames, 10);
}

class VideoScreenTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ScreenManager::RegisterScreen(VideoScreen::kScreen, &CreateVideoScreen);
    calls = 0;
  }
  static void Done() { ++calls; }
  static inline int calls = 0;
};

TEST_F(VideoScreenTest, SubtitleTextSplitsAtCarets) {
  const struct {
    const char* text;
    int lines;
    const char* last;
  } cases[] = {
      {"You fell^Base camp^", 3, ""},
      {"", 1, ""},
      {nullptr, 0, ""},
      {"1^2^3^4^5^6^7^8^9^10^11^12", 10, "10"},
  };
  for (const auto& c : cases) {
    VideoScreen s;
    s.SetText(c.text);
    EXPECT_EQ(s.LineCount(), c.lines) << (c.text ? c.text : "null");
    if (c.lines) {
      EXPECT_STREQ(s.Line(c.lines - 1), c.last);
    }
  }
  VideoScreen s;
  const std::string longLine(150, 'x');
  s.SetText(longLine.c_str());
  EXPECT_EQ(std::strlen(s.Line(0)), 99u);
}

TEST_F(VideoScreenTest, AVideoThatCannotBeOpenedCompletesAtOnceAndIsLogged) {
  static std::vector<std::string> lines;
  lines.clear();
  VerboseLogging = true;
  SetLogSink([](const char* line) { lines.emplace_back(line); });
  sqtest::WriteFile("Media/Video/bad.bik", std::string(3000, '\x11'));
  for (const char* path : {"Media\\Video\\none.bik", "Media\\Video\\bad.bik"}) {
    VideoScreen s;
    s.Play(path, &Done);
    EXPECT_FALSE(s.Player().IsOpen());
  }
  SetLogSink(nullptr);
  VerboseLogging = false;
  EXPECT_EQ(calls, 2);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_NE(lines[0].find("no such video"), std::string::npos);
  EXPECT_NE(lines[1].find("not a video"), std::string::npos);
  // A key without a video still completes.
  VideoScreen s;
  s.Play("Media\\Video\\none.bik", nullptr);
  s.m_Done = &Done;
  EXPECT_TRUE(s.OnKey(KeyCode(32)));
  EXPECT_EQ(calls, 3);
}

TEST_F(VideoScreenTest, PlaysEveryFrameThenCompletesOnce) {
  WriteClip("Media/Video/clip.bik");
  VideoScreen s;
  s.m_Hidden = 0;
  s.SetText("one^two");
  s.Play("Media\\Video\\clip.bik", &Done);
  ASSERT_TRUE(s.Player().IsOpen());
  for (int i = 0; i < 30 && calls == 0; ++i) s.Draw(0.1f);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(s.Player().FramesShown(), 10);
  EXPECT_FALSE(s.Player().IsOpen());
  // Two subtitle lines under the picture, left-aligned on the wider one.
  std::vector<DrawCall> texts = render_.Calls("text");
  ASSERT_GE(texts.size(), 2u);
  EXPECT_EQ(texts[0].what, "one");
  EXPECT_EQ(texts[1].what, "two");
  EXPECT_EQ(texts[0].x, texts[1].x);
  EXPECT_EQ(texts[0].y, 600 - 2 * FakeRenderer::kTextHeight - 10);
  s.Draw(0.1f);
  s.OnKey(KeyCode(32));
  EXPECT_EQ(calls, 1);
}

TEST_F(VideoScreenTest, ADamagedVideoPlaysWhatItHoldsAndGoesOn) {
  WriteClip("Media/Video/cut.bik", SmallClip().size() / 3);
  static std::vector<std::string> lines;
  lines.clear();
  VerboseLogging = true;
  SetLogSink([](const char* line) { lines.emplace_back(line); });
  VideoScreen s;
  s.Play("Media\\Video\\cut.bik", &Done);
  for (int i = 0; i < 30 && calls == 0; ++i) s.Draw(0.1f);
  SetLogSink(nullptr);
  VerboseLogging = false;
  EXPECT_EQ(calls, 1);
  EXPECT_GT(s.Player().FramesShown(), 0);
}

TEST_F(VideoScreenTest, TheDeathVideoWithoutItsFileGoesStraightToTheMainMenu) {
  ShowDeathVideo("You fell^Base camp");
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
}

}  // namespace
