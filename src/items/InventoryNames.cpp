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

const char* PocketSetKindName(int kind) {
  return kind >= 0 && kind < kPocketSetKindNameCount ? kPocketSetKindNames[kind] : nullptr;
}

void DefineItemKinds(TextReader& reader) {
  static const char* const kNames[] = {"Weapon", "BodyArmour", "HeadArmour", "FaceArmour", "SlotArmour", "Field",
                                       "Ammo",   "Clip",       "Addon",      "Mine",       "Other"};
  int value = 0;
  for (const char* name : kNames) reader.DefineInt(name, value++);
  reader.DefineInt("Key", 12);  // 11 is not used
}

namespace {

// The pocket places by number, as pocket files and actor files name them.
const char* const kPocketPlaceNames[] = {
    "None",
    "NameFrame",
    "BodyPic",
    "Head",
    "Face",
    "Hands",
    "Neck",
    "ShoulderLeft",
    "ShoulderRight",
    "Back",
    "LegLeft",
    "LegRight",
    "Waist",
    "BagPin",
    "VestPin",
    "BeltPinL",
    "BeltPinR",
    "Belt2PinR",
    "VestPocketMain",
    "VestPocketLU1x1",
    "VestPocketLD1x1",
    "VestPocketRU1x1",
    "VestPocketRD1x1",
    "VestPocket2x1_1",
    "VestPocket2x1_2",
    "VestPocket2x1_3",
    "VestPocket2x1_4",
    "Vest2PocketMain",
    "Vest2PocketLU1x1",
    "Vest2PocketLD1x1",
    "Vest2PocketMU1x1",
    "Vest2PocketMD1x1",
    "Vest2PocketRU1x1",
    "Vest2PocketRD1x1",
    "Vest2Pocket2x1_U",
    "Vest2Pocket2x1_D",
    "BeltPocketL",
    "BeltPocketM",
    "BeltPocketR",
    "Holster",
    "ClipPocket",
    "CartridgeLeft",
    "CartridgeRight",
    "CartridgeVertLeft1",
    "CartridgeVertLeft2",
    "CartridgeVertLeft3",
    "CartridgeVertRight1",
    "CartridgeVertRight2",
    "CartridgeVertRight3",
    "CartridgeSmallLeftLU",
    "CartridgeSmallLeftLD",
    "CartridgeSmallLeftMU",
    "CartridgeSmallLeftMD",
    "CartridgeSmallLeftRU",
    "CartridgeSmallLeftRD",
    "CartridgeSmallRightLU",
    "CartridgeSmallRightLD",
    "CartridgeSmallRightMU",
    "CartridgeSmallRightMD",
    "CartridgeSmallRightRU",
    "CartridgeSmallRightRD",
    "Bag2PocketMain",
    "BagPocketMain",
    "BagPocketLT",
    "BagPocketLM",
    "BagPocketLB",
    "BagPocketRT",
    "BagPocketRM",
    "BagPocketRB",
    "BagPocketM1",
    "BagPocketM2",
    "BagPocketM3",
    "BagPocketM4",
    "PlugPlace",
    "AmmoPlace",
};
static_assert(sizeof kPocketPlaceNames / sizeof kPocketPlaceNames[0] == kPocketPlaceCount);

}  // namespace

const char* PocketPlaceName(int place) {
  return place >= 0 && place < kPocketPlaceCount ? kPocketPlaceNames[place] : nullptr;
}

void DefinePocketPlaces(TextReader& reader) {
  int value = 0;
  for (const char* name : kPocketPlaceNames) reader.DefineInt(name, value++);
}
