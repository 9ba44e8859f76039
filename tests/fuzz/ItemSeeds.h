// The items the item targets' seeds are made of, from the fixture item set
// the targets load.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"

namespace itemseeds {

using ItemPtr = std::unique_ptr<Item>;

inline ItemPtr Make(const char* name) {
  ItemDef* d = FindItemDef(name);
  if (!d) __builtin_trap();
  return ItemPtr((new Item(0, 0, d, nullptr, 0))->InitSpecificData(0));
}

// A rifle with a laser, a collimator and a launcher holding a grenade, and a
// magazine of AP over ball rounds; body armour with a plate; a grenade.
inline std::vector<std::pair<std::string, ItemPtr>> SampleItems() {
  std::vector<std::pair<std::string, ItemPtr>> out;
  ItemPtr rifle = Make("Rifle");
  rifle->AttachNewAddon(FindItemDef("Laser"), 0);
  rifle->AttachNewAddon(FindItemDef("Dot"), 0);
  rifle->AttachNewAddon(FindItemDef("GL"), 0);
  if (Item* gl = rifle->FindAddon(apILauncher)) gl->AddRound(FindItemDef("HE"));
  out.emplace_back("rifle", std::move(rifle));
  ItemPtr mag = Make("Mag");
  mag->AddRound(FindItemDef("Ball"));
  mag->SetRounds(10);
  mag->AddRound(FindItemDef("AP"));
  out.emplace_back("magazine", std::move(mag));
  ItemPtr vest = Make("Vest");
  vest->Armour()->Plates[1] = Make("Plate").release();
  out.emplace_back("vest", std::move(vest));
  out.emplace_back("grenade", Make("Grenade"));
  return out;
}

}  // namespace itemseeds
