// The demo game folder as the current folder for a test, with its items.
#pragma once
#include <filesystem>

namespace itemtest {

struct DemoFolderItems {
  DemoFolderItems();
  ~DemoFolderItems();
  // Local strings, item tables and definitions; the count of problems logged.
  int Load();
  bool ok = false;
  std::filesystem::path oldCwd;
};

}  // namespace itemtest
