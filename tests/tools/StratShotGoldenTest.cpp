// The strategic map drawn by "sqtool stratshot" from the demo folder, against
// a golden picture: the demo's squad out of Base by the gate (south of it),
// with a flag at the Outpost and the route there, time stopped. The shot
// starts the game in a process of its own (the built sqtool), as the HUD's
// goldens do. The sector view of the base camp, opened by the HUD's map
// button: the level's picture painted from above, the squad by the gate, the
// named people of the camp by their sign, the dock by its own sign and the
// exits. The crossing's sector view (FIELD) after the squad met seven
// raiders there, everyone shown (VisibleSectorCheat 1). Each shot is a game
// of its own; CTest runs them apart.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(StratShotGoldenTest, TheSquadSouthOfBaseWithAFlagAtTheOutpost) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "strat.png";
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"stratshot", folder.game.string(), out.string(), "--travel", "Outpost"}), 0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "stratshot_travel_800", image, 8, 400), "");
}

TEST(StratShotGoldenTest, TheBaseCampsSectorView) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "strat_sector.png";
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"stratshot", folder.game.string(), out.string(), "--view", "sector"}), 0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "stratshot_sector_800", image, 8, 400), "");
}

TEST(StratShotGoldenTest, TheCrossingWithSevenRaiders) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "strat_field.png";
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"stratshot", folder.game.string(), out.string(), "--view", "field"}), 0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "stratshot_field_800", image, 8, 400), "");
}

}  // namespace
