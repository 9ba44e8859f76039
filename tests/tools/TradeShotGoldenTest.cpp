// The trade screen and the item information window drawn by "sqtool
// tradeshot" and "sqtool infoshot" from the demo folder, against golden
// pictures: the quartermaster's stores with Marlow's name, a box bought and
// a rifle in the information window, at 800 x 600 and 1280 x 1024; the
// rifle with its scope at 800 x 600, its figures clear of the description,
// and with the damage button down, the graph's curves over the grid.
// Each shot starts the game in a process of its own (the built sqtool).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(TradeShotGoldenTest, TradeScreenAndInformationWindow) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "trade.png";
  const struct {
    const char* golden;
    std::vector<std::string> args;
  } shots[] = {
      {"tradeshot_800", {"tradeshot", "800", "600", "--exec", "Demo\\Trade"}},
      {"tradeshot_1280", {"tradeshot", "1280", "1024", "--exec", "Demo\\Trade"}},
      {"infoshot_rifle_800", {"infoshot", "Falcon AR", "800", "600", "--addon", "Longbow Scope"}},
      {"infoshot_rifle_graph_800", {"infoshot", "Falcon AR", "800", "600", "--addon", "Longbow Scope", "--graph"}}};
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {s.args[0], folder.game.string(), out.string()};
    args.insert(args.end(), s.args.begin() + 1, s.args.end());
    std::filesystem::remove(out);
    ASSERT_EQ(tooltest::RunSqtoolProcess(args), 0);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 400), "");
  }
}

}  // namespace
