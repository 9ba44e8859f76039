/*
 * Runs a test from inside the demo game folder, so relative paths resolve there, and goes back to
 * the previous folder on destruction.
 */
#include "items/DemoItems.h"

#include "core/LocalStrings.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "support/DemoFolder.h"

namespace itemtest {

DemoFolderItems::DemoFolderItems() {
  ok = sqtest::DemoFolder().ok;
  // oldCwd stays empty here, which is why the destructor tests ok before restoring it.
  if (!ok) return;
  oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(sqtest::DemoFolder().game);
  plat::fs::InvalidateCache();
}

DemoFolderItems::~DemoFolderItems() {
  if (ok) std::filesystem::current_path(oldCwd);
  plat::fs::InvalidateCache();
}

int DemoFolderItems::Load() {
  LoadLocalStrings();
  return LoadItemTables() + BuildItemDefs();
}

}  // namespace itemtest
