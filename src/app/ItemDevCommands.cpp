// dev_item: an item as the game makes it, described in the console.
#include <memory>
#include <string>

#include "app/DevCommands.h"
#include "console/Console.h"
#include "items/Item.h"
#include "items/ItemDefs.h"

namespace {

void DevItem(int argc, char** argv) {
  std::string key;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) key += ' ';
    key += argv[i];
  }
  // A key with spaces may also be given in quotes.
  if (key.size() >= 2 && key.front() == '"' && key.back() == '"') key = key.substr(1, key.size() - 2);
  if (key.empty()) return ConsolePrint("Usage: dev_item <item key>");
  ItemDef* def = FindItemDef(key);
  if (!def) return ConsolePrintf("%s: no item \"%s\".", argv[0], key.c_str());
  std::unique_ptr<Item> item = MakeItem(def);
  ConsolePrintf("%s", item->GetDescription().c_str());
  for (const std::string& line : def->Description) ConsolePrintf("%s", line.c_str());
  ConsolePrintf("Weight %.0f g, %d x %d cells.", double(item->GetWeight()), def->CellsX, def->CellsY);
}

}  // namespace

void RegisterItemDevCommands(Console& console) { console.RegisterCommand(DevItem, "dev_item", true); }
