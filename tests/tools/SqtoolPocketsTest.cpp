// sqtool pockets on the demo folder: its pocket rules read clean, a type's
// line and the types that take an item.
#include <gtest/gtest.h>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "tools/ToolRun.h"

namespace {

using tooltest::Tool;
using ToolResult = tooltest::ToolRun;

TEST(SqtoolPockets, DemoRulesReadCleanAndAnswer) {
  // Stops here if the demo folder could not be made, since each later run reads from it.
  ASSERT_TRUE(sqtest::DemoFolder().ok);
  const std::string game = sqtest::DemoFolder().game.string();
  const ToolResult check = Tool({"pockets", game, "--check"});
  EXPECT_EQ(check.code, 0) << check.out << check.err;
  EXPECT_NE(check.out.find("0 record(s) skipped"), std::string::npos) << check.out;

  const ToolResult vest = Tool({"pockets", game, "--item", "Assault Vest"});
  EXPECT_EQ(vest.code, 0) << vest.err;
  EXPECT_NE(vest.out.find("14 VestPin"), std::string::npos) << vest.out;
  // A search for something absent would also pass on empty output; the VestPin check just above
  // rules that out.
  EXPECT_EQ(vest.out.find("BagPocketMain"), std::string::npos) << "no container inside a container";

  // Asks the other way round, from a pocket type to its items. Falcon AR must be listed and
  // Kestrel P9 must not.
  const ToolResult hands = Tool({"pockets", game, "--type", "Neck"});
  EXPECT_NE(hands.out.find(" 6 Neck"), std::string::npos) << hands.out;
  EXPECT_NE(hands.out.find("Falcon AR"), std::string::npos) << hands.out;
  EXPECT_EQ(hands.out.find("Kestrel P9"), std::string::npos) << "a pistol on the neck";

  // Unknown names are well-formed questions without an answer, so both give 1.
  EXPECT_EQ(Tool({"pockets", game, "--type", "Pocket99"}).code, 1);
  EXPECT_EQ(Tool({"pockets", game, "--item", "No Such Thing"}).code, 1);
}

}  // namespace
