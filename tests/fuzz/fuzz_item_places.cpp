// An item's place in a loaded body doll (a rifle in the hands, magazines in
// the legs, a vest with a magazine in one of its pockets) from any bytes, as
// the item messages carry it: a place that names an item names it again
// when the item's own place is written and read back; a pocket number names
// a pocket of the doll or nothing, never one outside it.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Monster/actors/ActorItems.h"
#include "PocketSeeds.h"
#include "core/ByteCursor.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "support/FuzzSeeds.h"

namespace {

PocketSet& ItemPlacesDoll() {
  static PocketSet* doll = [] {
    PocketSet* d = CreatePocketSet(pkMonster);
    for (auto& entry : itemseeds::SampleItems()) d->AutoPlace(entry.second.release());
    itemseeds::ItemPtr vest = itemseeds::Make("Vest Rig");
    vest->Stuff->AutoPlace(itemseeds::Make("Mag").release());
    d->AutoPlace(vest.release());
    d->AutoPlace(itemseeds::Make("Mag").release());
    return d;
  }();
  return *doll;
}

std::string Packed(const ItemPlace& place) {
  std::vector<std::uint8_t> bytes;
  ByteSink s(bytes);
  WriteItemPlace(s, place);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool ready = pocketseeds::Setup();
  if (!ready) __builtin_trap();
  PocketSet& doll = ItemPlacesDoll();
  fuzz::WriteSeedsIfAsked("fuzz_item_places", [&](auto& seeds) {
    int n = 0;
    doll.FindItem([&](Item* item, ZMonster*) {
      ItemPlace place;
      if (GetItemPlace(doll, item, &place)) seeds.emplace_back("place_" + std::to_string(n++), Packed(place));
      return false;
    });
  });
  ByteCursor c(data, size);
  const ItemPlace place = ReadItemPlace(c);
  if (c.Failed()) return 0;
  if (const PocketData* p = FindPlacePocket(doll, place.pocket); p && p->m_Owner != &doll) __builtin_trap();
  Item* item = FindPlaceItemIn(doll, place);
  if (!item) return 0;
  ItemPlace again;
  if (!GetItemPlace(doll, item, &again) || FindPlaceItemIn(doll, again) != item) __builtin_trap();
  return 0;
}
