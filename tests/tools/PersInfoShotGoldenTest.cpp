// The personal info screen drawn by "sqtool stratshot --view persinfo" from
// the demo folder, against a golden picture: Hale selected and turning in
// the model view, his skills, record and biography, the squad down the
// right. The shot starts the game in a process of its own.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(PersInfoShotGoldenTest, HalesPersonalInfo) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "persinfo.png";
  std::filesystem::remove(out);
  ASSERT_EQ(tooltest::RunSqtoolProcess({"stratshot", folder.game.string(), out.string(), "--view", "persinfo"}), 0);
  sqtest::RgbImage image;
  ASSERT_TRUE(sqtest::ReadPng(out, &image));
  EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", "stratshot_persinfo_800", image, 8, 400), "");
}

}  // namespace
