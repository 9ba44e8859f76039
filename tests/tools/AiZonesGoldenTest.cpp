// The AI's zone tree over the demo level, drawn by "sqtool ai zones --png"
// from the demo folder against a golden picture: the level from above with
// the first levels of the tree outlined (dev_aizones 1) and the raiders'
// group zone, seed 1 at 12:00. The shot starts the game in a process of its
// own (the built sqtool), as the HUD's goldens do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(AiZonesGoldenTest, TheDemoLevelsZonesFromAbove) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "aizones.png";
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"ai", "zones", folder.game.string(), "DEMO", "--png", out.string()}), 0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "ai_zones_demo_800", image, 8, 400), "");
}

}  // namespace
