// sqtool scenario / scenarios: a scenario file as the game reads it, and the
// demo folder's list with each one's verdict; a refused file is a failure
// that says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/DemoFolder.h"
#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Contains;
using tooltest::Tool;

TEST(SqtoolScenario, TheDemoFolderListsItsThreeScenariosAsPlayable) {
  ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
  const tooltest::ToolRun r = Tool({"scenarios", sqtest::DemoFolder().game.string()});
  EXPECT_EQ(r.code, 0) << r.out << r.err;
  for (const char* line : {"\"base-camp\"  hold the check place, 2 role(s), DEMO: playable",
                           "\"golden-turtle\"  own the item, 2 role(s), DEMO: playable",
                           "\"duel\"  last side, 2 role(s), DEMO: playable", "3 scenario(s), 0 refused"})
    EXPECT_TRUE(Contains(r.out, line)) << line << "\n" << r.out;
}

TEST(SqtoolScenario, AFileIsDescribedOrRefusedWithItsReason) {
  ASSERT_TRUE(sqtest::DemoFolder().ok) << sqtest::DemoFolder().error;
  const std::string game = sqtest::DemoFolder().game.string();
  const std::filesystem::path source = sqtest::SourceDir() / "data" / "game" / "Scenarios" / "Turtle.sqs";
  const tooltest::ToolRun ok = Tool({"scenario", source.string(), "--game", game});
  EXPECT_EQ(ok.code, 0) << ok.out << ok.err;
  for (const char* line : {"GUID \"golden-turtle\"", "rules: own the item", "places  8.6 0.8 -5.4",
                           "role \"Red\" colour 1 AI type 2", "in hands: ", "playable"})
    EXPECT_TRUE(Contains(ok.out, line)) << line << "\n" << ok.out;

  // The same file with a soldier of a model the game does not list.
  std::string text = sqtest::ReadFile(source);
  text.replace(text.find("\"Veteran\""), 9, "\"Ghost\"");
  const std::filesystem::path bad = std::filesystem::temp_directory_path() / "sqtool_scenario_ghost.sqs";
  sqtest::WriteFile(bad, text);
  const tooltest::ToolRun refused = Tool({"scenario", bad.string(), "--game", game});
  std::filesystem::remove(bad);
  EXPECT_EQ(refused.code, 1);
  EXPECT_TRUE(Contains(refused.out, "refused: line ")) << refused.out;
  EXPECT_TRUE(Contains(refused.out, "\"Ghost\" is not in the model list")) << refused.out;
  EXPECT_EQ(Tool({"scenario"}).code, 2) << "no file: the usage";
}

}  // namespace
