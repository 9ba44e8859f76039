// "Rec render" over the demo level: a camera flight over the squad recorded
// in fixed steps, played back and written out a frame at a time; frame 30
// of the export is held against a golden picture, and the export ends with
// the playback.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "DemoShotRun.h"
#include "MultiPlayer/Recorder.h"
#include "core/Log.h"
#include "e2e/E2eBoxes.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "tactical/camera/TacticalCamera.h"

namespace {

constexpr float kStep = 1.0f / 30;

// A 24-bit BMP as the game writes it (rows bottom up, B G R, each row padded
// to four bytes) as top-down RGB; an empty image when it is not one.
sqtest::RgbImage ReadBmp24(const std::string& gamePath) {
  sqtest::RgbImage image;
  std::vector<std::uint8_t> b;
  if (!plat::fs::ReadWhole(gamePath, b) || b.size() < 54 || b[0] != 'B' || b[1] != 'M') return image;
  auto u32 = [&](std::size_t at) { return std::uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | b[at + 3] << 24); };
  const std::uint32_t offset = u32(10);
  const int w = int(u32(18)), h = int(u32(22));
  if (b[28] != 24 || w <= 0 || h <= 0 || w > 4096 || h > 4096) return image;
  const std::size_t row = (std::size_t(w) * 3 + 3) & ~std::size_t(3);
  if (offset + row * std::size_t(h) > b.size()) return image;
  image.width = w;
  image.height = h;
  image.rgb.resize(std::size_t(w) * h * 3);
  for (int y = 0; y < h; ++y) {
    const std::uint8_t* src = b.data() + offset + row * std::size_t(h - 1 - y);
    std::uint8_t* dst = image.rgb.data() + std::size_t(y) * w * 3;
    for (int x = 0; x < w; ++x) {
      dst[x * 3] = src[x * 3 + 2];
      dst[x * 3 + 1] = src[x * 3 + 1];
      dst[x * 3 + 2] = src[x * 3];
    }
  }
  return image;
}

// The run log's lines holding either word.
std::string RunLogLines(const char* a, const char* b) {
  std::vector<std::uint8_t> bytes;
  const char* name = GetLogFileName();
  if (!name || !plat::fs::ReadWhole(name, bytes)) return "(no log)";
  std::string all(bytes.begin(), bytes.end()), out;
  for (std::size_t at = 0; at < all.size();) {
    std::size_t end = all.find('\n', at);
    if (end == std::string::npos) end = all.size();
    const std::string line = all.substr(at, end - at);
    if (line.find(a) != std::string::npos || line.find(b) != std::string::npos) out += line + "\n";
    at = end + 1;
  }
  return out;
}

class RecorderRenderRun : public apptest::DemoShotRun {
 protected:
  void SetUp() override {
    startStep_ = kStep;
    DemoShotRun::SetUp();
  }
  void FixedFrames(GameApplication* app, int frames) {
    for (int i = 0; i < frames; ++i) {
      gTimeManager->ForceNextStep(kStep);
      RunFrames(app, 1);
    }
  }
};

TEST_F(RecorderRenderRun, TheExportWritesEachFrameOfThePlaybackAndFrameThirtyShowsTheFlight) {
  GameApplication* app = StartInDemo(12, GameKind::Skirmish);
  ASSERT_NE(app, nullptr);
  ASSERT_TRUE(CloseConsole(app));
  TacticalCamera& cam = TheTacticalCamera();
  const Vec3 start{-12, 9, -22};
  cam.SetPosition(start, true);
  cam.SetAngles({-0.5f, 0.3f, 0});
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec start flight"), "Recording started - "));
  // Two seconds along x, turning as it goes.
  for (int i = 0; i < 60; ++i) {
    cam.SetPosition({start.x + 0.2f * i, start.y, start.z}, true);
    cam.SetAngles({-0.5f, 0.3f + 0.01f * i, 0});
    FixedFrames(app, 1);
  }
  ASSERT_TRUE(sqtest::Has(sqtest::Say("Rec stop"), "Recording stopped."));
  cam.SetPosition({30, 20, 30}, true);

  // Nothing is open yet: nothing is written.
  EXPECT_TRUE(sqtest::Has(sqtest::Say("Rec render frames 30"), "no recording is open"));
  // Opened as the game opens it once the recording's save has loaded (the
  // squad has not moved since): paused, the camera on its recorded path.
  TheRecorder().SetFileName("flight");
  if (!TheRecorder().OpenRecording(false)) {
    ADD_FAILURE() << "the recording did not open: " << RunLogLines("ecord", "amera");
    return ShutDownGame(app);
  }
  EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kPaused);
  ASSERT_FALSE(TheRecorder().CameraKeys().empty());
  // The export ends with a box that tells so; answered here.
  BoxAnswerer answer;
  const std::vector<std::string> out = sqtest::Say("Rec render frames 30");
  answer.Release();
  EXPECT_EQ(answer.lines.size(), 1u) << "one box at the end";
  EXPECT_TRUE(sqtest::Has(out, "frames of flight written to frames")) << (out.empty() ? "" : out.back());
  EXPECT_EQ(TheRecorder().GetState(), GamePlayRecorder::kIdle) << "the export ends with the playback";
  // Two seconds at thirty frames a second, and the frame of the last records.
  for (int i : {0, 30, 59}) {
    char name[32];
    std::snprintf(name, sizeof name, "frames\\%06d.bmp", i);
    EXPECT_TRUE(plat::fs::IsFile(name)) << name;
  }
  EXPECT_FALSE(plat::fs::IsFile("frames\\000070.bmp"));
  const sqtest::RgbImage frame = ReadBmp24("frames\\000030.bmp");
  ASSERT_EQ(frame.width, kWidth);
  ASSERT_EQ(frame.height, kHeight);
  const std::filesystem::path game = std::filesystem::current_path();
  std::filesystem::current_path(testFolder_);
  EXPECT_EQ(sqtest::CompareWithGolden("tests/app/golden", "recorder_render_frame30", frame, 8, 200), "");
  std::filesystem::current_path(game);
  ShutDownGame(app);
}

}  // namespace
