// Runs an sqtool command in-process and keeps what it printed.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "platform/fs/FileSystem.h"
#include "sqtool/Commands.h"
#include "support/DemoFolder.h"
#include "support/TestSupport.h"

namespace tooltest {

struct ToolRun {
  int code;
  std::string out, err;
};

// Commands that open a game folder change the working folder and fill the
// file system's cache: both are put back for the next command.
inline ToolRun Tool(const sqtool::Args& args) {
  const std::filesystem::path old = std::filesystem::current_path();
  std::ostringstream out, err;
  const int code = sqtool::RunTool(args, out, err);
  std::filesystem::current_path(old);
  plat::fs::InvalidateCache();
  return {code, out.str(), err.str()};
}

inline bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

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
