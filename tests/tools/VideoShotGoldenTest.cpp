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
