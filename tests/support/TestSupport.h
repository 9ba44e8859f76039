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

}  // namespace sqtest
