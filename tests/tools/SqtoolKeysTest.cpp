// sqtool keys outside a game folder: the key file names actions by the
// game's local strings, so without them nothing is saved and the tool says why.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/TestSupport.h"
#include "tools/ToolRun.h"

namespace {

class SqtoolKeys : public sqtest::TempFolderTest {};

TEST_F(SqtoolKeys, SavingOutsideAGameFolderWritesNothingAndFails) {
  const auto r = tooltest::Tool({"keys", "--save", "k2.cfg"});
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(tooltest::Contains(r.err, "local.txt")) << r.err;
  EXPECT_FALSE(std::filesystem::exists(dir_ / "k2.cfg")) << "an empty key file was written";
  // Listing still works: the defaults without names.
  const auto list = tooltest::Tool({"keys"});
  EXPECT_EQ(list.code, 0) << list.err;
  EXPECT_TRUE(tooltest::Contains(list.out, "defaults")) << list.out;
}

}  // namespace
