// sqtool autocamera prints the reactions as the game reads them.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

TEST(SqtoolAutoCamera, PrintsTheShippedReactionsAndRefusesAMissingFile) {
  // The shipped defaults, which the demo folder copies to AutoCamera.cfg.
  const auto game = sqtest::SourceDir() / "data" / "game";
  const auto r = tooltest::Tool({"autocamera", (game / "autocamera.def").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(tooltest::Contains(r.out, "4 EncounteredNewEnemy: Pause DrawShortcut\n")) << r.out;
  EXPECT_TRUE(tooltest::Contains(r.out, "12 WillBeHit: DrawShortcut\n")) << r.out;
  const auto missing = tooltest::Tool({"autocamera", (game / "none.cfg").string()});
  EXPECT_EQ(missing.code, 1);
  EXPECT_TRUE(tooltest::Contains(missing.err, "every event off")) << missing.err;
}

}  // namespace
