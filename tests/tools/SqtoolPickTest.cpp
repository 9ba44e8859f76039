// sqtool pick on the demo level's description: the ground below a camera
// looking down, a miss into the sky, usage errors.
#include <gtest/gtest.h>

#include <string>

#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

TEST(SqtoolPick, GroundSkyAndUsage) {
  const std::string level = (sqtest::SourceDir() / "data" / "levels" / "DEMO" / "level.txt").string();
  const tooltest::ToolRun down =
      tooltest::Tool({"pick", level, "--camera", "0", "9", "-33", "0", "-40", "--at", "400", "300"});
  ASSERT_EQ(down.code, 0) << down.err;
  // Straight ahead and 40 degrees down from 9 m: the ground about 10.7 m on.
  EXPECT_NE(down.out.find("point 0.000 0.000 -22."), std::string::npos) << down.out;
  EXPECT_NE(down.out.find("kind 0 (ground"), std::string::npos) << down.out;
  const tooltest::ToolRun sky =
      tooltest::Tool({"pick", level, "--camera", "0", "9", "-33", "0", "10", "--at", "400", "100"});
  EXPECT_EQ(sky.code, 1) << sky.out;
  EXPECT_NE(sky.out.find("miss"), std::string::npos);
  for (const sqtool::Args& bad :
       {sqtool::Args{"pick", level, "--at", "1", "2"},
        sqtool::Args{"pick", level, "--camera", "0", "9", "-33", "0", "nan", "--at", "1", "2"},
        sqtool::Args{"pick", level, "--camera", "0", "9", "-33", "0", "0", "--at", "1", "2", "--size", "0", "5"}})
    EXPECT_EQ(tooltest::Tool(bad).code, 2);
}

}  // namespace
