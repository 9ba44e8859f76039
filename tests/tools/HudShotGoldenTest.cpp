// The tactical HUD drawn by "sqtool hudshot" from the demo folder with its
// scripted scenes, against golden pictures: every panel filled at 1280 x 1024 and 800 x 600
// (six portraits, gauges, the rifle and rounds on the quick bar, money and
// time, log lines in three colours, a last phrase, an event icon beside a
// portrait, the pause message), and the fire-trigger panel with its burst
// band at 800 x 600, Hale's sight area over the level at 800 x 600, and the
// 3D previews of a rifle and of Hale, each at a set heading, and the magazine
// window on a part-filled magazine with a box of rounds beside it.
// Each shot starts the game in a process of its own (the
// built sqtool): a second start in one process is not yet a fresh game (the developer
// commands of the scene no longer mark the game as cheated, so the labels
// read the name instead of "CHEATER").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/DemoFolder.h"
#include "support/GlSupport.h"
#include "tools/ToolProcess.h"

namespace {

TEST(HudShotGoldenTest, FilledHudAndFireTriggerPanel) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "hud.png";
  const struct {
    const char* golden;
    std::vector<std::string> args;
  } shots[] = {{"hudshot_demo_1280", {"1280", "1024", "--exec", "Demo\\HudScene"}},
               {"hudshot_demo_800", {"800", "600", "--exec", "Demo\\HudScene"}},
               {"hudshot_fire_800", {"800", "600", "--exec", "Demo\\FirePanelScene"}},
               {"hudshot_sight_800", {"800", "600", "--exec", "Demo\\SightScene"}},
               {"hudshot_preview_item_800", {"800", "600", "--exec", "Demo\\PreviewItemScene"}},
               {"hudshot_preview_actor_800", {"800", "600", "--exec", "Demo\\PreviewActorScene"}},
               {"hudshot_clipbox_800", {"800", "600", "--exec", "Demo\\ClipBoxScene"}}};
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"hudshot", folder.game.string(), out.string()};
    args.insert(args.end(), s.args.begin(), s.args.end());
    std::filesystem::remove(out);
    ASSERT_EQ(tooltest::RunSqtoolProcess(args), 0);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 400), "");
  }
}

}  // namespace
