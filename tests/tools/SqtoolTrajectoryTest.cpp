/*
 * Runs the trajectory command over a flat plane, so no game data is needed and "." serves as the
 * folder. It covers a throw solved from a standing point, a launch that has no solution, a
 * scattered launch and a call without a target.
 */
#include <gtest/gtest.h>

#include <string>

#include "tools/ToolRun.h"

namespace {

TEST(SqtoolTrajectory, SolvesOnAPlaneAndRefusesNoArc) {
  const tooltest::ToolRun run = tooltest::Tool(
      {"trajectory", ".", "plane:0", "--to", "0", "0", "12", "--from", "0", "0", "0", "--weight", "600"});
  ASSERT_EQ(run.code, 0) << run.err;
  // --from names the thrower's position and the release comes out 1.08 above it; the launches
  // below give the release point directly.
  EXPECT_NE(run.out.find("release: (0.000 1.080 0.000)"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("apex:"), std::string::npos);
  EXPECT_NE(run.out.find("end: (0.0"), std::string::npos) << run.out;
  const tooltest::ToolRun launch = tooltest::Tool(
      {"trajectory", ".", "plane:0", "--to", "0", "0", "30", "--release", "0", "1", "0", "--launch", "--speed", "0"});
  EXPECT_EQ(launch.code, 2) << launch.out;
  // The reason is looked for in out, not in err.
  EXPECT_NE(launch.out.find("no arc"), std::string::npos);
  const tooltest::ToolRun scatter = tooltest::Tool({"trajectory", ".", "plane:0", "--to", "0", "0", "30", "--release",
                                                    "0", "1", "0", "--launch", "--scatter", "0", "2", "--seed", "7"});
  ASSERT_EQ(scatter.code, 0) << scatter.err;
  EXPECT_NE(scatter.out.find("scatter: r1"), std::string::npos);
  EXPECT_EQ(tooltest::Tool({"trajectory", ".", "plane:0"}).code, 2);
}

}  // namespace
