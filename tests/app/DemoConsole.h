// A fixture for developer commands run before any level is loaded: the
// console alone, in the demo game folder, with no game started.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>

#include "AppTestSupport.h"
#include "console/Console.h"
#include "platform/fs/FileSystem.h"
#include "support/DemoFolder.h"

namespace apptest {

class DemoConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto& demo = sqtest::DemoFolder();
    ASSERT_TRUE(demo.ok) << demo.error;
    oldCwd_ = std::filesystem::current_path();
    std::filesystem::current_path(demo.game);
    plat::fs::InvalidateCache();
    BeforeConsole();
    CreateConsole();
    ASSERT_NE(gConsole, nullptr);
  }
  // What the commands need, made before the console so that its output starts
  // empty of what the making logged.
  virtual void BeforeConsole() {}
  void TearDown() override {
    DestroyConsole();
    if (!oldCwd_.empty()) std::filesystem::current_path(oldCwd_);
    plat::fs::InvalidateCache();
  }

 private:
  std::filesystem::path oldCwd_;
  // The console's pictures come without the game's packs, as placeholders.
  OwnTextureCache textures_;
};

}  // namespace apptest
