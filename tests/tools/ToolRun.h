// Runs an sqtool command in-process and keeps what it printed.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace tooltest {

struct ToolRun {
  int code;
  std::string out, err;
};

inline ToolRun Tool(const sqtool::Args& args) {
  std::ostringstream out, err;
  const int code = sqtool::RunTool(args, out, err);
  return {code, out.str(), err.str()};
}

// A test in a folder of its own with the built demo game folder at `game_`.
class DemoFolderToolTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    const sqtest::BuiltDemoFolder& demo = sqtest::DemoFolder();
    ASSERT_TRUE(demo.ok) << demo.error;
    game_ = demo.game.string();
    TempFolderTest::SetUp();
  }
  std::string game_;
};

}  // namespace tooltest
