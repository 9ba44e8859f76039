#include "app/ActorVest.h"

#include "Monster/actors/ZMonster.h"
#include "app/AppActionHooks.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"

namespace {

// The model map's lists (in the order of the file) and the body armour
// entry with a skin of its own.
constexpr int kBodyArmourList = 0, kHeadArmourList = 1, kVestList = 2, kBeltList = 3, kNightVisionList = 5;
constexpr int kArmourWithSkin = 4;
// The doll pockets the conditions look into (the body armour, head armour
// and light pockets of the doll set).
constexpr int kDollHeadArmour = 1, kDollLight = 2, kDollBodyArmour = 7;

const Item* WornOnPin(const ZMonster& a, int pinType) {
  if (!a.Inventory) return nullptr;
  for (int i = 0; i < a.Inventory->PinCount(); ++i)
    if (const PinPocket* pin = a.Inventory->Pin(i); pin && pin->m_Type == pinType) return pin->m_Items;
  return nullptr;
}

const Item* WornVest(const ZMonster& a) { return WornOnPin(a, ptVestPin); }

const Item* InDollPocket(const ZMonster& a, int pocket) {
  return a.Inventory ? DollPocketItem(a.Inventory, pocket) : nullptr;
}

// The worn item is the list's entry of the value; an empty place is entry 0.
bool WornIsEntry(const Item* worn, int list, int value) {
  if (!worn) return value == 0;
  if (value <= 0 || value >= kModelMapSlots) return false;
  const ItemDef* entry = ItemDefs().modelMap[list][value];
  return entry && worn->This == entry;
}

}  // namespace

int WornVestVariant(const ZMonster& a) {
  const ItemDefTable& defs = ItemDefs();
  const Item* armour = a.BodyInfo.GetBodyArmour();
  const Item* vest = WornVest(a);
  const ItemDef* skinned = defs.modelMap[kBodyArmourList][kArmourWithSkin];
  const bool skinnedArmour = armour && skinned && armour->This == skinned;
  if (skinnedArmour && !vest) return 0;
  if (vest && (!armour || skinnedArmour)) {
    for (int entry = 1; entry <= 2; ++entry)
      if (defs.modelMap[kVestList][entry] && vest->This == defs.modelMap[kVestList][entry]) return entry;
  }
  return -1;
}

bool WornEquipmentMatches(const ZMonster& a, int kind, int value) {
  switch (kind) {
    case 0:
      return true;
    case 1:
      return WornIsEntry(InDollPocket(a, kDollBodyArmour), kBodyArmourList, value);
    case 2:
      return WornIsEntry(InDollPocket(a, kDollHeadArmour), kHeadArmourList, value);
    case 3: {
      // A vest under body armour does not show.
      const Item* vest = WornVest(a);
      if (vest && InDollPocket(a, kDollBodyArmour)) return false;
      return WornIsEntry(vest, kVestList, value);
    }
    case 4:
      return WornIsEntry(WornOnPin(a, ptWaist), kBeltList, value);
    case 5:
      return (WornOnPin(a, ptBagPin) != nullptr) == (value != 0);
    case 6:
      return WornIsEntry(InDollPocket(a, kDollLight), kNightVisionList, value);
    default:
      return false;
  }
}

int AppActionHooks::VestVariant(const ZMonster* actor) { return actor ? WornVestVariant(*actor) : -1; }

bool AppActionHooks::TestAnimCondition(const ZMonster* actor, int kind, int value) {
  return actor && WornEquipmentMatches(*actor, kind, value);
}
