/*
 * Moves the whole process into the demo game folder and loads its items once, on the first Demo()
 * call; NewItem looks keys up in those definitions, so Demo() must come first.
 */
#include "PocketTestSupport.h"

#include "core/LocalStrings.h"
#include "inventory/pockets/ContainmentRules.h"
#include "items/ItemTables.h"
#include "platform/fs/FileSystem.h"
#include "support/DemoFolder.h"

namespace pockettest {

DemoItems::DemoItems() {
  ok = sqtest::DemoFolder().ok;
  if (!ok) return;
  oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(sqtest::DemoFolder().game);
  plat::fs::InvalidateCache();
  LoadLocalStrings();
  ok = LoadItemTables() + BuildItemDefs() == 0;
  ContainmentRules::Game().Load();
}

DemoItems::~DemoItems() {
  // An empty oldCwd means the constructor returned early and never left the starting folder.
  if (!oldCwd.empty()) std::filesystem::current_path(oldCwd);
  plat::fs::InvalidateCache();
}

const DemoItems& Demo() {
  static DemoItems items;
  return items;
}

Item* NewItem(const char* key) {
  ItemDef* def = FindItemDef(key);
  return def ? (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0) : nullptr;
}

}  // namespace pockettest
