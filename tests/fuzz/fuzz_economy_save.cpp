// The "Economy" save block on any bytes (the first byte: bit 0 scrambles),
// read by an economy of two shops over the small fixture item set: a
// refused block leaves the economy as it was; an accepted one saves, reads
// back and saves the same text.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/trade/Economy.h"
#include "items/Item.h"
#include "items/ItemFixtures.h"
#include "support/FuzzSeeds.h"

namespace {

const char kEconomySaveDefinition[] =
    "Item \"Rifle\" 1 100 Item \"Box\" 0.5 20\n"
    "Shop ID 1 Name \"A\" Factory_Production Item \"Rifle\" 2 0.5\n"
    "Shop ID 2 Name \"B\" Factory_Production Item \"Box\" 20 1\n";

std::unique_ptr<Economy> EconomyForSaves() {
  auto e = std::make_unique<Economy>(ItemDefs().Count());
  TextReader r(kEconomySaveDefinition, sizeof kEconomySaveDefinition - 1, false);
  e->LoadDefinition(r, ItemDefs());
  return e;
}

std::string EconomyBlock(const Economy& e) {
  return fuzz::WrittenText([&](TextWriter& w) { e.Save(w); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool loaded = itemtest::LoadGameItems().Total() == 0;
  if (!loaded) __builtin_trap();
  fuzz::WriteSeedsIfAsked("fuzz_economy_save", [](auto& seeds) {
    auto e = EconomyForSaves();
    e->SetMoney(2500);
    e->m_Markets->m_Stock = (new Item(0, 0, FindItemDef("Box"), nullptr, 0))->InitSpecificData(0);
    for (int d = 0; d < 9; ++d) e->Update(kEconomyDay);
    seeds.emplace_back("plain", '\0' + EconomyBlock(*e));
    const Economy* shown = e.get();
    seeds.emplace_back("scrambled", '\1' + fuzz::Written(true, [shown](TextWriter& w) { shown->Save(w); }));
  });
  if (size < 1) return 0;
  auto e = EconomyForSaves();
  const std::string before = EconomyBlock(*e);
  TextReader r(data + 1, size - 1, (data[0] & 1) != 0);
  if (!e->Load(r)) {
    if (EconomyBlock(*e) != before) __builtin_trap();
    return 0;
  }
  const std::string first = EconomyBlock(*e);
  auto again = EconomyForSaves();
  TextReader back(first.data(), first.size(), false);
  if (!again->Load(back) || EconomyBlock(*again) != first) __builtin_trap();
  return 0;
}
