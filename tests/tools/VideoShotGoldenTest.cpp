// The video screen drawn by "sqtool video shot" from the demo folder: the
// builder's logo at frame 50 with two subtitle lines, against a golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/GlSupport.h"

namespace {

TEST(VideoShotGoldenTest, LogoFrame50WithTwoLines) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "video.png";
  std::ostringstream o, e;
  ASSERT_EQ(sqtool::RunTool({"video", "shot", folder.game.string(), out.string(), "Media\\Video\\logo.bik", "50",
                             "The squad is ready^Base camp, day one"},
                            o, e),
            0)
      << e.str();
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  // Video frames decode alike everywhere; the edges of letters may not.
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "videoshot_logo_50", image, 8, 300), "");
}

}  // namespace

namespace {

// What the decoders make of the folder's files, and what they refuse.
TEST(AudioToolTest, VideoAndSoundInfo) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::string logo = (folder.game / "Media" / "Video" / "logo.bik").string();
  // A loose wave (the others live in the pack sound1).
  const std::string click = (folder.game / "Sounds" / "MissingSound.wav").string();
  const std::string png = (folder.root / "frame.png").string();
  const struct {
    std::vector<std::string> args;
    int code;
    const char* says;
  } cases[] = {
      {{"video", "info", logo}, 0, "picture: 640 x 480, 25 fps, mpeg4"},
      {{"video", "info", logo}, 0, "decoded: 100 frame(s)"},
      {{"video", "info", click}, 1, ""},
      {{"video", "frame", logo, "99", png}, 0, "frame 99 at 3.96 s"},
      {{"video", "frame", logo, "100", png}, 1, ""},
      {{"sound", "info", click}, 0, "22050 Hz, 1 channel(s), 16-bit"},
      {{"sound", "info", logo}, 1, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream o, e;
    EXPECT_EQ(sqtool::RunTool(c.args, o, e), c.code) << c.args[0] << " " << c.args[1] << " " << c.args[2] << e.str();
    EXPECT_NE(o.str().find(c.says), std::string::npos) << o.str();
  }
}

}  // namespace
