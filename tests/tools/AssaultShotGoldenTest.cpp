// The assault of the demo eight seconds in, drawn by "sqtool hudshot
// --exec Demo\AssaultShot --seconds 8" against a golden picture: the raiders
// at the gate under dev_ai 1, a violet line from each attacker to Hale, whom
// his task fires at. The game runs in a process of its own (the built sqtool)
// with a fixed seed and fixed steps, at a small size so that the seconds
// draw quickly.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(AssaultShotGoldenTest, TheRaidersFiringOnHaleAtEightSeconds) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "assault.png";
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"hudshot", folder.game.string(), out.string(), "640", "480", "--exec",
                                        "Demo\\AssaultShot", "--seconds", "8", "--seed", "1"}),
            0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "hudshot_assault_640", image, 8, 400), "");
}

}  // namespace
