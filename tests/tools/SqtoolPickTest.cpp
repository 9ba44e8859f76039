// sqtool pick on the demo level's description: the ground below a camera
// looking down, a miss into the sky, usage errors; what the controller
// makes of the house's light switch and of the supply crate, from the
// description and from the demo folder's baked package.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/DemoFolder.h"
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

TEST(SqtoolPick, LampSwitchAndQuestObjectAreClassifiedAsTheControllerDoes) {
  const std::string level = (sqtest::SourceDir() / "data" / "levels" / "DEMO" / "level.txt").string();
  const auto& demo = sqtest::DemoFolder();
  ASSERT_TRUE(demo.ok) << demo.error;
  const std::string game = demo.game.string();
  const struct {
    std::vector<std::string> where;  // GAMEDIR and LEVEL, or LEVEL
    std::vector<std::string> camera;
    const char* object;
    const char* kind;
  } cases[] = {
      {{level}, {"9.675", "1.325", "6.5", "180", "0"}, "\"Light switch\"", "kind 3 (light switch"},
      {{game, "DEMO"}, {"9.675", "1.325", "6.5", "180", "0"}, "\"Light switch\"", "kind 3 (light switch"},
      {{level},
       {"-9.5", "0.5", "17", "0", "0"},
       "\"Crate 6\"",
       "kind 9 (quest object: a man beside it raises \"Demo crate searched\")"},
      {{game, "DEMO"}, {"-9.5", "0.5", "17", "0", "0"}, "\"Crate 6\"", "kind 9 (quest object"},
      {{level}, {"-3.5", "0.5", "-12", "0", "0"}, "\"Crate 1\"", "kind 0 (ground"},
  };
  for (const auto& c : cases) {
    sqtool::Args args{"pick"};
    args.insert(args.end(), c.where.begin(), c.where.end());
    args.push_back("--camera");
    args.insert(args.end(), c.camera.begin(), c.camera.end());
    for (const char* a : {"--at", "400", "300"}) args.push_back(a);
    const tooltest::ToolRun run = tooltest::Tool(args);
    ASSERT_EQ(run.code, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("object ") + c.object), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(c.kind), std::string::npos) << run.out;
  }
  EXPECT_EQ(
      tooltest::Tool({"pick", "/no/such/game", "DEMO", "--camera", "0", "9", "-33", "0", "-40", "--at", "1", "2"}).code,
      2);
}

}  // namespace
