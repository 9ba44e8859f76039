// Sergeant Kade's conversation drawn by "sqtool talkshot" from the demo
// folder: his first step with the second answer chosen, then the history
// after the reply, against golden pictures; and "sqtool keyplaces".
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/GlSupport.h"

namespace {

TEST(TalkShotGoldenTest, KadesFirstStepAndTheReply) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const std::filesystem::path out = folder.root / "talk.png";
  std::ostringstream o, e;
  ASSERT_EQ(sqtool::RunTool({"talkshot", folder.game.string(), "GuardPost", out.string(), "--answer", "2"}, o, e), 0)
      << e.str();
  const char* goldens[] = {"talkshot_kade_step1", "talkshot_kade_step2"};
  for (int step = 1; step <= 2; ++step) {
    SCOPED_TRACE(goldens[step - 1]);
    sqtest::RgbImage image;
    ASSERT_TRUE(sqtest::ReadPng(folder.root / ("talk-" + std::to_string(step) + ".png"), &image)) << o.str();
    EXPECT_EQ(sqtest::CompareWithGolden("tests/tools/golden", goldens[step - 1], image, 8, 200), "");
  }
  // An answer the step does not offer ends the talk there.
  std::ostringstream o2, e2;
  EXPECT_EQ(sqtool::RunTool({"talkshot", folder.game.string(), "GuardPost", out.string(), "--answer", "7"}, o2, e2), 0);
  EXPECT_NE(e2.str().find("answer 7 was not offered"), std::string::npos) << e2.str();
}

TEST(KeyPlacesTool, ListsThePlacesAndWhetherAPointStandsInThem) {
  const sqtest::BuiltDemoFolder& folder = sqtest::DemoFolder();
  ASSERT_TRUE(folder.ok) << folder.error;
  const struct {
    std::vector<std::string> at;
    const char* says;
  } cases[] = {
      {{}, "2 key places\n"}, {{"--at", "23", "1.2", "-16"}, "inside"}, {{"--at", "2", "1.1", "1"}, "outside"}};
  for (const auto& c : cases) {
    std::vector<std::string> args = {"keyplaces", folder.game.string()};
    args.insert(args.end(), c.at.begin(), c.at.end());
    std::ostringstream o, e;
    ASSERT_EQ(sqtool::RunTool(args, o, e), 0) << e.str();
    EXPECT_NE(o.str().find("\"Dock\" Quest sector \"Base\""), std::string::npos) << o.str();
    EXPECT_NE(o.str().find(c.says), std::string::npos) << o.str();
  }
  std::ostringstream o, e;
  EXPECT_EQ(sqtool::RunTool({"keyplaces", folder.game.string(), "--at", "x", "1", "2"}, o, e), 2);
}

}  // namespace
