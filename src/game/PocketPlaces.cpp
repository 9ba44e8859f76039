/*
 * Translates pocket places between number and name through one table, in which an entry's position
 * is its number.
 */
#include "game/PocketPlaces.h"

namespace {

// The order is the meaning: "None" is 0, "Head" is 3 and "AmmoPlace" is 74. An entry put in the
// middle would renumber all that follow, so numbers already stored would name other places.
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
// Catches an entry added or lost without a change to the count, but not two entries swapped.
static_assert(sizeof kPocketPlaceNames / sizeof kPocketPlaceNames[0] == kPocketPlaceCount);

}  // namespace

// The returned text is a literal: it lives as long as the program and must not be freed.
const char* PocketPlaceName(int place) {
  return place >= 0 && place < kPocketPlaceCount ? kPocketPlaceNames[place] : nullptr;
}

// The match is exact, case included. "None" is found as 0, so a caller has to test for -1, not for
// zero.
int PocketPlaceByName(std::string_view name) {
  for (int i = 0; i < kPocketPlaceCount; ++i)
    if (name == kPocketPlaceNames[i]) return i;
  return -1;
}
