// The front end drawn by "sqtool menushot" from the demo folder, against
// golden pictures: the main menu at 800 x 600 and 1280 x 1024, the new-game
// menu, and the four option pages at 800 x 600 (seed 1). Each shot starts the
// game in a process of its own (the built sqtool), as the HUD's goldens do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(MenuShotGoldenTest, MainMenuAndOptionPages) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "menu.png";
  const struct {
    const char* golden;
    std::vector<std::string> args;
  } shots[] = {{"menushot_main_800", {"6"}},     {"menushot_main_1280", {"6", "--size", "1280", "1024"}},
               {"menushot_newgame_800", {"7"}},  {"menushot_system_800", {"10"}},
               {"menushot_events_800", {"11"}},  {"menushot_game_800", {"12"}},
               {"menushot_controls_800", {"13"}}};
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"menushot", folder.game.string(), s.args[0], out.string()};
    args.insert(args.end(), s.args.begin() + 1, s.args.end());
    std::filesystem::remove(out);
    ASSERT_EQ(tooltest::RunSqtoolProcess(args), 0);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 400), "");
  }
}

}  // namespace
