// The demo game folder's items for the pocket tests: the folder becomes the
// current folder, its local strings, item tables and definitions are read,
// and the containment rules are read from its "Ini\Pockets.ini".
#pragma once
#include <filesystem>
#include <memory>

#include "items/Item.h"
#include "items/ItemDefs.h"

namespace pockettest {

struct DemoItems {
  DemoItems();
  ~DemoItems();
  bool ok = false;
  std::filesystem::path oldCwd;
};

// One shared load for the whole test program.
const DemoItems& Demo();

// A new item of the definition (with its family data), or null.
Item* NewItem(const char* key);
using ItemPtr = std::unique_ptr<Item>;

}  // namespace pockettest
