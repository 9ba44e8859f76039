// The action modeler drawn by "sqtool modelershot" from the demo folder,
// against golden pictures at 800 x 600: the camp guard's round opened from
// its custom action (the tree with its lines, the palettes, the handler box,
// the missing-parameters marks of the unwalked Go2Points, the selection) and
// the sentry's Switch with its red branch labels; a fire node's parameter
// dialog at 1024 x 768. Each shot starts the game
// in a process of its own (the built sqtool).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(ModelerShotGoldenTest, GuardRoundAndSentry) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "modeler.png";
  const struct {
    const char* golden;
    std::vector<std::string> args;
  } shots[] = {
      {"modelershot_guard_800", {"--graph", "GuardRound", "--select", "1013"}},
      {"modelershot_sentry_800", {"--graph", "Sentry"}},
      // The parameter dialog of the round's Fire to monster: its fire-type
      // table with the node's pair marked and the till-defeated toggle.
      {"modelershot_firedialog_1024", {"--graph", "GuardRound", "--dialog", "1004", "--size", "1024", "768"}},
  };
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"modelershot", folder.game.string(), out.string()};
    args.insert(args.end(), s.args.begin(), s.args.end());
    std::filesystem::remove(out);
    ASSERT_EQ(tooltest::RunSqtoolProcess(args), 0);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 400), "");
  }
}

}  // namespace
