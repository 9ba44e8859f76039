// The world objects' showcase on the demo level, drawn by "sqtool level shot
// --exec": the items dropped on the house's ground floor and the grenade
// tossed through its window, every body settled, against a golden picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "support/TestSupport.h"

namespace {

TEST(ShowcaseShotTest, GroundFloorAfterTheShowcaseSettles) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "showcase.png";
  // From inside the house, looking south at the broken window.
  const std::vector<std::string> args = {"level",  "shot",          folder.game.string(),
                                         "DEMO",   out.string(),    "--size",
                                         "320",    "240",           "--camera",
                                         "12.2",   "1.9",           "10.5",
                                         "180",    "-25",           "--time",
                                         "12:00",  "--switch",      "0",
                                         "--exec", "Demo\\Showcase"};
  std::ostringstream o, e;
  ASSERT_EQ(sqtool::RunTool(args, o, e), 0) << e.str();
  // Every item came to rest and the grenade broke the pane, the level's
  // glass of it too.
  EXPECT_NE(o.str().find("still moving: 0, panes broken: 1, level glass broken: 1"), std::string::npos) << o.str();
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/world/golden", "demo_showcase_ground_floor", image, 8, 300), "");
}

}  // namespace
