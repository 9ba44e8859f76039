// The item commands of sqtool on the demo folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>

#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "tools/ToolRun.h"

namespace {

// The command's output, its exit code checked.
std::string ItemTool(const sqtool::Args& args, int expectCode = 0) {
  // A wrong exit code fails the test without stopping it, and the error text appears only in that
  // message; callers search standard output alone.
  const tooltest::ToolRun run = tooltest::Tool(args);
  EXPECT_EQ(run.code, expectCode) << run.err;
  return run.out;
}

}  // namespace

TEST(ItemTools, ListDescribeAndCombine) {
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  const std::string list = ItemTool({"items", game});
  // Searching backwards from position 0 can match only there, so the output must begin with this
  // text.
  EXPECT_EQ(list.rfind("item table hash ", 0), 0u);
  EXPECT_NE(list.find("76 definitions"), std::string::npos);
  EXPECT_NE(list.find("Falcon AR Folded"), std::string::npos);
  EXPECT_NE(list.find("5x2"), std::string::npos);
  // A container's line weighs its empty pockets, as the doll counts them;
  // another item its own figure.
  for (const auto& [name, grams] :
       {std::pair<const char*, const char*>{"Assault Vest", "  1000 g"}, {"First Aid Kit", "  1200 g"}}) {
    // The spaces on both sides keep a longer word from matching.
    const std::size_t at = list.find(std::string(" ") + name + " ");
    ASSERT_NE(at, std::string::npos) << name;
    // Cuts from the match to the line's end, so another item's weight cannot satisfy the check.
    // The two spaces before the figure also stop "1000 g" from matching inside "11000 g".
    const std::string line = list.substr(at, list.find('\n', at) - at);
    EXPECT_NE(line.find(grams), std::string::npos) << line;
  }

  const std::string rifle = ItemTool({"item", game, "Falcon AR"});
  EXPECT_NE(rifle.find("combines with: "), std::string::npos);
  EXPECT_NE(rifle.find("Falcon Magazine"), std::string::npos);
  EXPECT_NE(rifle.find("aimed"), std::string::npos);
  // The raw string passes the quotes on to the command as part of one argument.
  EXPECT_NE(ItemTool({"item", game, "--spec", R"("Falcon AR" Loaded "5.56 AP" 60)"}).find("Falcon Double Magazine"),
            std::string::npos);
  // The temporary stream closes at the end of its statement, so the block is on disk before the
  // command reads it. Index 9999 lies far past the 76 definitions.
  const std::filesystem::path block = std::filesystem::temp_directory_path() / "itemtools_block.txt";
  std::ofstream(block) << "0 0 0 9999 SpecificData EndOfSpecificData";
  EXPECT_NE(ItemTool({"item", game, "--block", block.string()}, 1).find("refused: definition index 9999"),
            std::string::npos);
  std::filesystem::remove(block);
  // Only the exit code matters here.
  ItemTool({"item", game, "No such item"}, 1);

  const std::string combined = ItemTool({"combine", game, R"("Hawkeye Scope")", R"("Falcon AR")"});
  EXPECT_NE(combined.find("can combine: yes"), std::string::npos);
  EXPECT_NE(combined.find("Hawkeye Scope [add-on]"), std::string::npos);
}
