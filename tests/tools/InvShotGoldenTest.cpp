// Hale's doll with his kit drawn by "sqtool invshot" from the demo folder
// (vest, belt, bag, the load texts), at two screen sizes, and his quick bar,
// and a magazine held over his vest, against golden pictures; and Venn's quick
// bar, where his Duty Belt shows its holster and its magazine pocket.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/GlSupport.h"

namespace {

TEST(InvShotGoldenTest, HalesDollAndQuickBar) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "inv.png";
  const struct {
    const char* golden;
    const char* actor;
    std::vector<std::string> size;
  } shots[] = {
      {"invshot_hale_800", "Squad\\Hale", {"800", "600"}},
      {"invshot_hale_1280", "Squad\\Hale", {"1280", "1024"}},
      {"invshot_hale_quick", "Squad\\Hale", {"800", "600", "--quick"}},
      // A magazine on the cursor over a vest pocket: where it would go, the time.
      {"invshot_hale_hold", "Squad\\Hale", {"800", "600", "--hold", "Falcon Magazine", "--over", "VestPocket2x1_1"}},
      {"invshot_venn_quick", "Squad\\Venn", {"800", "600", "--quick"}}};
  for (const auto& s : shots) {
    SCOPED_TRACE(s.golden);
    std::vector<std::string> args = {"invshot", folder.game.string(), out.string(), s.actor};
    args.insert(args.end(), s.size.begin(), s.size.end());
    std::ostringstream o, e;
    ASSERT_EQ(sqtool::RunTool(args, o, e), 0) << e.str();
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(out, &image));
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", s.golden, image, 8, 200), "");
  }
}

}  // namespace
