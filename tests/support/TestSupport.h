// Small helpers shared by the test programs.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sqtest {

// Makes a fresh temporary folder, changes into it for the test, and removes
// it afterwards (restoring the previous current folder).
class TempFolderTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  std::filesystem::path dir_;
  std::filesystem::path oldCwd_;
};

void WriteFile(const std::filesystem::path& p, const std::string& bytes);
std::string ReadFile(const std::filesystem::path& p);
// The source tree (for fixtures under tests/).
std::filesystem::path SourceDir();

// SDL unloads Mesa's EGL and driver with the last window, and LeakSanitizer
// then counts the driver's own blocks as lost with no module left to name
// them. Pins the system libraries loaded so far (the platform layer's
// KeepSystemLibrariesMapped); the device pins the driver itself once its
// context exists.
void KeepGlDriverLoaded();

// A loopback UDP port nobody uses now (0 if none could be had): tests that
// host a session on the game's default port would meet each other there.
int FreeUdpPort();

}  // namespace sqtest
