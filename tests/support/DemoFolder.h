// The demo game folder, built from data/ (kept up to date once per build tree
// and copied) into a fresh temporary folder that is removed when the program
// ends.
#pragma once
#include <filesystem>
#include <string>

namespace sqtest {

struct BuiltDemoFolder {
  bool ok = false;
  std::string error;
  std::filesystem::path root;  // the temporary folder
  std::filesystem::path game;  // root / "game"
};

const BuiltDemoFolder& DemoFolder();

}  // namespace sqtest
