// The combat plan's reading of the demo ground, drawn by "sqtool ai analyse
// --png" against a golden picture: two units north of two enemies in the
// open, the marks under the enemies' fire red, the far ground closed to the
// danger layer grey, the units cyan and the enemies magenta.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(AiAnalyseGoldenTest, TheDemoGroundUnderTwoEnemies) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "aianalyse.png";
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"ai",        "analyse",    folder.game.string(),
                                        "DEMO",      "--unit",     "0",
                                        "0",         "30",         "Falcon AR",
                                        "--unit",    "3",          "0",
                                        "30",        "Longbow SR", "--enemy",
                                        "0",         "0",          "5",
                                        "Falcon AR", "--enemy",    "4",
                                        "0",         "5",          "Falcon AR",
                                        "--png",     out.string()}),
            0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "ai_analyse_demo_800", image, 0, 0), "");
}

}  // namespace
