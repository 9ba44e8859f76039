// Inventory entries of actor definitions and scenario messages on any bytes:
// each item made is saved as a block and read back.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ItemSeeds.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

// Makes up to eight items from one text and traps when a weapon holds more rounds than its
// capacity or a saved item does not load back the same.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_item_spec", [](auto& seeds) {
    for (auto& entry : itemseeds::SampleItems()) {
      const Item* item = entry.second.get();
      seeds.emplace_back(entry.first, fuzz::Written(false, [item](TextWriter& w) { item->SaveSpec(w); }));
    }
  });
  TextReader r(data, size, false);
  for (int i = 0; i < 8 && !r.AtEnd(); ++i) {
    Item* item = LoadItemSpec(r);
    // A null result uses up one of the eight turns without ending the loop, so later entries are
    // still tried.
    if (!item) continue;
    if (item->Weapon() && item->GetRounds() > item->GetCapacity()) __builtin_trap();
    std::string text;
    TextWriter w(&text);
    item->Save(w);
    // Goes after the block because the load below starts at the front of the text; the spec itself
    // is not compared.
    item->SaveSpec(w);
    w.Close();
    TextReader back(text.data(), text.size(), false);
    Item* again = Item::Load(back);
    if (!again || !again->IsSameAs(item, false)) __builtin_trap();
    delete again;
    delete item;
  }
  return 0;
}
