// The item block of saves and network messages on any bytes, plain or
// scrambled (the first byte chooses): a block read is saved, read again and
// must come back the same; a refused block must leave nothing behind.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ItemSeeds.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

namespace {

std::string ItemBlockSave(const Item* item) {
  std::string text;
  TextWriter w(&text);
  item->Save(w);
  w.Close();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_item_block", [](auto& seeds) {
    for (auto& entry : itemseeds::SampleItems()) {
      const Item* item = entry.second.get();
      seeds.emplace_back("plain_" + entry.first, '\0' + ItemBlockSave(item));
      if (entry.first == "rifle" || entry.first == "vest")
        seeds.emplace_back("scrambled_" + entry.first,
                           '\1' + fuzz::Written(true, [item](TextWriter& w) { item->Save(w); }));
    }
  });
  if (size < 1) return 0;
  TextReader r(data + 1, size - 1, (data[0] & 1) != 0);
  for (int i = 0; i < 4 && !r.AtEnd(); ++i) {
    Item* item = Item::Load(r);
    if (!item) break;
    const std::string first = ItemBlockSave(item);
    TextReader again(first.data(), first.size(), false);
    Item* back = Item::Load(again);
    if (!back || ItemBlockSave(back) != first || !back->IsSameAs(item, false)) __builtin_trap();
    delete back;
    delete item;
  }
  return 0;
}
