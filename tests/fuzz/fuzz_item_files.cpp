// The sixteen item file readers on any bytes: the first byte chooses the
// file, the rest replaces it in a small complete set; then every definition
// is made into an item, saved and read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

namespace {

const char* const kFiles[] = {"AttachTypes", "CaliberInfo", "AmmoInfo",      "ClipInfo",  "WeaponInfo", "GrenadeInfo",
                              "MineInfo",    "AddonInfo",   "ArmourInfo",    "Items",     "KeyItems",   "ItemInfo",
                              "ItemBones",   "ModelMap",    "ItemsRotation", "FlashParam"};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_item_files", [](auto& seeds) {
    for (int i = 0; i < 16; ++i) {
      auto it = itemtest::BaseFiles().find(kFiles[i]);
      if (it != itemtest::BaseFiles().end()) seeds.emplace_back(kFiles[i], char(i) + it->second);
    }
  });
  if (size < 1) return 0;
  const char* file = kFiles[data[0] % 16];
  itemtest::LoadGameItems({{file, std::string(reinterpret_cast<const char*>(data + 1), size - 1)}});
  for (const auto& d : ItemDefs().defs) {
    if (!d) continue;
    Item* item = (new Item(0, 0, d.get(), nullptr, 0))->InitSpecificData(0);
    std::string text;
    TextWriter w(&text);
    item->Save(w);
    w.Close();
    TextReader r(text.data(), text.size(), false);
    Item* back = Item::Load(r);
    if (!back) __builtin_trap();
    delete back;
    delete item;
  }
  return 0;
}
