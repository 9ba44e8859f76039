#include "app/ActorVest.h"

#include "Monster/actors/ZMonster.h"
#include "app/AppActionHooks.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/ActorModel.h"

namespace {

// The model map's lists and the body armour entry with a skin of its own.
constexpr int kBodyArmourList = 0, kHeadArmourList = 1, kVestList = 2, kBeltList = 3, kNightVisionList = 5;
constexpr int kArmourWithSkin = 4;

// The container worn on an attachment place (the belt's waist, the vest's
// and the backpack's pins), or null.
const Item* WornOnPin(const ZMonster& a, int pinType) {
  if (!a.Inventory) return nullptr;
  for (int i = 0; i < a.Inventory->PinCount(); ++i)
    if (const PinPocket* pin = a.Inventory->Pin(i); pin && pin->m_Type == pinType) return pin->m_Items;
  return nullptr;
}

const Item* WornVest(const ZMonster& a) { return WornOnPin(a, ptVestPin); }

// Whether the worn item (null: nothing) is entry `index` of a model map list;
// entry 0 stands for nothing worn.
bool IsModelMapEntry(const Item* worn, int list, int index) {
  if (index < 0 || index >= kModelMapSlots) return false;
  if (!worn) return index == 0;
  return index > 0 && ItemDefs().modelMap[list][index] && worn->This == ItemDefs().modelMap[list][index];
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

bool WornEquipmentMatches(const ZMonster& a, int kind, int index) {
  switch (kind) {
    case kEquipNone:
      return true;
    case kEquipBodyArmour:
      return IsModelMapEntry(a.BodyInfo.GetBodyArmour(), kBodyArmourList, index);
    case kEquipHeadArmour:
      return IsModelMapEntry(a.BodyInfo.GetHeadArmour(), kHeadArmourList, index);
    case kEquipVest: {
      // A vest under body armour is hidden by it: no entry matches.
      const Item* vest = WornVest(a);
      if (vest && a.BodyInfo.GetBodyArmour()) return false;
      return IsModelMapEntry(vest, kVestList, index);
    }
    case kEquipBelt:
      return IsModelMapEntry(WornOnPin(a, ptWaist), kBeltList, index);
    case kEquipBackPack:
      // Any backpack draws the pack: every entry but 0 matches one.
      return WornOnPin(a, ptBagPin) ? index != 0 : index == 0;
    case kEquipPNV:
      return IsModelMapEntry(a.BodyInfo.GetPocket2Item(), kNightVisionList, index);
    default:
      return false;
  }
}

bool AppActionHooks::TestAnimCondition(const ZMonster* actor, int kind, int index) {
  return actor && WornEquipmentMatches(*actor, kind, index);
}

int AppActionHooks::VestVariant(const ZMonster* actor) { return actor ? WornVestVariant(*actor) : -1; }
