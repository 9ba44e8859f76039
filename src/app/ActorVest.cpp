/*
 * Compares an actor's worn armour and pinned vest with entries of the item definitions' model map
 * to choose a body skin, and offers the result to the action hooks, where a null actor gives -1.
 */
#include "app/ActorVest.h"

#include "Monster/actors/ZMonster.h"
#include "app/AppActionHooks.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"

namespace {

// The model map's lists and the body armour entry with a skin of its own.
constexpr int kBodyArmourList = 0, kVestList = 2, kArmourWithSkin = 4;

// Returns the head item of the first vest pin, or null when that pin is empty.
const Item* WornVest(const ZMonster& a) {
  if (!a.Inventory) return nullptr;
  for (int i = 0; i < a.Inventory->PinCount(); ++i)
    if (const PinPocket* pin = a.Inventory->Pin(i); pin && pin->m_Type == ptVestPin) return pin->m_Items;
  return nullptr;
}

}  // namespace

int WornVestVariant(const ZMonster& a) {
  const ItemDefTable& defs = ItemDefs();
  const Item* armour = a.BodyInfo.GetBodyArmour();
  const Item* vest = WornVest(a);
  const ItemDef* skinned = defs.modelMap[kBodyArmourList][kArmourWithSkin];
  const bool skinnedArmour = armour && skinned && armour->This == skinned;
  if (skinnedArmour && !vest) return 0;
  // Any other armour hides the vest's skin, giving -1. Empty map entries are skipped so they
  // cannot match.
  if (vest && (!armour || skinnedArmour)) {
    for (int entry = 1; entry <= 2; ++entry)
      if (defs.modelMap[kVestList][entry] && vest->This == defs.modelMap[kVestList][entry]) return entry;
  }
  return -1;
}

int AppActionHooks::VestVariant(const ZMonster* actor) { return actor ? WornVestVariant(*actor) : -1; }
