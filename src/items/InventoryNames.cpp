/*
 * Feeds fixed name-to-number tables into a TextReader, with the position in a table giving the
 * number, so entries must keep their order.
 */
#include "items/InventoryNames.h"

#include "core/TextReader.h"

namespace {

const char* const kPocketSetKindNames[kPocketSetKindNameCount] = {
    "None",
    "Monster",
    "Vest",
    "Vest2",
    "Belt",
    "Belt2",
    "CartoucheLeft",
    "CartoucheRight",
    "CartoucheVertLeft",
    "CartoucheVertRight",
    "CartoucheSmallLeft",
    "CartoucheSmallRight",
    "Bag",
    "Bag2",
    "InfoScreen",
};

}  // namespace

void DefinePocketKinds(TextReader& reader) {
  int value = 0;
  for (const char* name : kPocketSetKindNames) reader.DefineInt(name, value++);
}

// The range test comes before the table access, so -1 or 15 gives null.
const char* PocketSetKindName(int kind) {
  return kind >= 0 && kind < kPocketSetKindNameCount ? kPocketSetKindNames[kind] : nullptr;
}

void DefineItemKinds(TextReader& reader) {
  static const char* const kNames[] = {"Weapon", "BodyArmour", "HeadArmour", "FaceArmour", "SlotArmour", "Field",
                                       "Ammo",   "Clip",       "Addon",      "Mine",       "Other"};
  int value = 0;
  for (const char* name : kNames) reader.DefineInt(name, value++);
  // Set by hand, because counting on from "Other" at 10 would give 11.
  reader.DefineInt("Key", 12);  // 11 is not used
}

void DefinePocketPlaces(TextReader& reader) {
  // Names come from PocketPlaceName, so this loop keeps no second table.
  for (int place = 0; place < kPocketPlaceCount; ++place) reader.DefineInt(PocketPlaceName(place), place);
}
