/*
 * Holds the fixed layout table of the pocket types and the lookups between type numbers, names and
 * layouts. A type number is a direct index into the table, so the row order is part of the data:
 * the row comments must stay in step with the enum in the header. Names are not stored here but
 * come from the pocket place names, which use the same numbering. The lookups accept numbers
 * outside the range and answer with null, -1 or an empty layout, so callers can pass on a type
 * they have read without checking it first.
 */
#include "inventory/pockets/PocketTypes.h"

#include "core/TextReader.h"
#include "items/InventoryNames.h"

// The name lookups pass a pocket type straight to PocketPlaceName, so the two lists must be
// equally long. The check covers the count only; a type added in the middle of one list still has
// to be added at the same position in the other.
static_assert(kPocketTypeCount == kPocketPlaceCount, "pocket types are the pocket places");
// Adding a kind without its name stops the build here instead of leaving a kind that has no name.
static_assert(kPocketSetKindCount == kPocketSetKindNameCount, "every pocket-set kind has its name");

namespace {

// One-letter forms of the widget kinds keep each row of the table on one or two lines.
constexpr WidgetKind N = WidgetKind::kNone;
constexpr WidgetKind P = WidgetKind::kPicture;
constexpr WidgetKind E = WidgetKind::kPlain;

// Grid pocket with a plain inventory control.
constexpr PocketLayout Grid(int c, int r, float t, int x, int y) { return {c, r, false, t, E, nullptr, x, y}; }
// Differs from Grid only in the single flag: a Slot takes one item, whatever its cells. Both leave
// the HUD part at its defaults, so these pockets get no control in the quick-slot layout.
constexpr PocketLayout Slot(int c, int r, float t, int x, int y) { return {c, r, true, t, E, nullptr, x, y}; }

// Values follow the field order of PocketLayout, and fields left out keep their defaults. Row 5
// reads as 5 by 2 cells, one item, access time 0, a picture at 224,130, a HUD picture at 30,0 and
// a back picture. A row with a back picture but no HUD control, such as row 3, must still spell
// out the empty HUD fields to reach the last one. Rows 6 to 8 share one place on purpose, as the
// doll's tabs show one of them at a time. A row missing at the end would compile and be empty.
const PocketLayout kLayouts[kPocketTypeCount] = {
    /* 0 */ {},
    /* 1 */ {0, 0, false, 0, P, "NewDoll\\InvNameFrame.sqb", 1, -17},
    /* 2 */ {0, 0, false, 0, E, nullptr, 116, 9},
    /* 3 */ {2, 2, true, 3.0f, P, "NewDoll\\HeadPocket.sqb", 80, 7, N, nullptr, 0, 0, "NewDoll\\HeadBack.sqb"},
    /* 4 */ {2, 2, true, 5.0f, P, "NewDoll\\FacePocket.sqb", 217, 7, N, nullptr, 0, 0, "NewDoll\\FaceBack.sqb"},
    /* 5 */
    {5, 2, true, 0, P, "NewDoll\\Hands.sqb", 224, 130, P, "Main\\FHands.sqb", 30, 0, "NewDoll\\HandsBack.sqb"},
    /* 6 */
    {5, 2, true, 1.5f, P, "NewDoll\\ShoulderPocket.sqb", 224, 79, N, nullptr, 0, 0, "NewDoll\\ShoulderBack.sqb"},
    /* 7 */
    {5, 2, true, 0.5f, P, "NewDoll\\ShoulderPocket.sqb", 224, 79, N, nullptr, 0, 0, "NewDoll\\ShoulderBack.sqb"},
    /* 8 */
    {5, 2, true, 0.5f, P, "NewDoll\\ShoulderPocket.sqb", 224, 79, N, nullptr, 0, 0, "NewDoll\\ShoulderBack.sqb"},
    /* 9 */ {2, 2, true, 5.0f, P, "NewDoll\\ArmorPocket.sqb", 150, 71, N, nullptr, 0, 0, "NewDoll\\ArmorBack.sqb"},
    /* 10 */ {2, 2, false, 0.3f, P, "NewDoll\\LegPocketLeft.sqb", 123, 206, P, "Main\\FLeftLegPocket.sqb", 153, 1},
    /* 11 */ {2, 2, false, 0.3f, P, "NewDoll\\LegPocketRight.sqb", 181, 206, P, "Main\\FRightLegPocket.sqb", 205, 1},
    /* 12 */ {3, 1, true, 4.0f, P, "NewDoll\\BeltPin.sqb", 140, 137, N, nullptr, 0, 0, "NewDoll\\BeltBack.sqb"},
    /* 13 */ {2, 2, true, 8.0f, P, "NewDoll\\BagPin.sqb", 71, 66, N, nullptr, 0, 0, "NewDoll\\BackpackBack.sqb"},
    /* 14 */ {2, 2, true, 8.0f, P, "NewDoll\\VestPin.sqb", 12, 66, N, nullptr, 0, 0, "NewDoll\\VestBack.sqb"},
    /* 15 */
    {1, 2, true, 2.0f, P, "NewDoll\\BeltPinL.sqb", 10, 130, N, nullptr, 0, 0, "NewDoll\\CartoucheLeftBack.sqb"},
    /* 16 */
    {1, 2, true, 2.0f, P, "NewDoll\\BeltPinR.sqb", 108, 130, N, nullptr, 0, 0, "NewDoll\\CartoucheRightBack.sqb"},
    /* 17 */ {1, 2, true, 2.0f, E, nullptr, 99, 0, N, nullptr, 0, 0, "NewDoll\\CartoucheRightBack.sqb"},
    /* 18 */ {2, 2, false, 1.0f, E, nullptr, 26, 0, E, nullptr, 25, 0},
    /* 19 */ {1, 1, true, 1.0f, P, "NewDoll\\VestPocketLU1x1.sqb", 0, 0, P, "Main\\FVestPocketLU1x1.sqb", 0, 0},
    /* 20 */ {1, 1, true, 1.0f, P, "NewDoll\\VestPocketLD1x1.sqb", 0, 25, P, "Main\\FVestPocketLD1x1.sqb", 0, 25},
    /* 21 */ {1, 1, true, 1.0f, P, "NewDoll\\VestPocketRU1x1.sqb", 72, 0, P, "Main\\FVestPocketRU1x1.sqb", 72, 0},
    /* 22 */ {1, 1, true, 1.0f, P, "NewDoll\\VestPocketRD1x1.sqb", 72, 25, P, "Main\\FVestPocketRD1x1.sqb", 72, 25},
    /* 23 */ {1, 2, false, 1.0f, P, "NewDoll\\VestPocket2x1_1.sqb", 0, 49},
    /* 24 */ {1, 2, false, 1.0f, P, "NewDoll\\VestPocket2x1_2.sqb", 25, 49},
    /* 25 */ {1, 2, false, 1.0f, P, "NewDoll\\VestPocket2x1_3.sqb", 49, 49},
    /* 26 */ {1, 2, false, 1.0f, P, "NewDoll\\VestPocket2x1_4.sqb", 72, 49},
    /* 27 */ {3, 2, false, 1.0f, E, nullptr, 2, 0, E, nullptr, 2, 0},
    /* 28 */ Slot(1, 1, 1.0f, 2, 49),
    /* 29 */ Slot(1, 1, 1.0f, 2, 74),
    /* 30 */ Slot(1, 1, 1.0f, 26, 49),
    /* 31 */ Slot(1, 1, 1.0f, 26, 74),
    /* 32 */ Slot(1, 1, 1.0f, 50, 49),
    /* 33 */ Slot(1, 1, 1.0f, 50, 74),
    /* 34 */ {1, 2, false, 1.0f, E, nullptr, 72, 0, E, nullptr, 74, 0},
    /* 35 */ Grid(1, 2, 1.0f, 72, 49),
    /* 36 */ {1, 2, true, 0.5f, P, "NewDoll\\BeltPocketL.sqb", 33, 130, P, "Main\\FBeltLeft.sqb", 0, 0},
    /* 37 */ {1, 2, true, 0.5f, P, "NewDoll\\BeltPocketM.sqb", 58, 130, P, "Main\\FBeltMedium.sqb", 25, 0},
    /* 38 */ {1, 2, true, 0.5f, P, "NewDoll\\BeltPocketR.sqb", 81, 130, P, "Main\\FBeltRight.sqb", 48, 0},
    /* 39 */ {2, 2, true, 0.5f, E, nullptr, 2, 2, E, nullptr, 2, 2, "NewDoll\\PistolBack.sqb"},
    /* 40 */ {1, 2, true, 0.5f, E, nullptr, 50, 2, N, nullptr, 0, 0, "NewDoll\\ClipBack.sqb"},
    /* 41 */ {3, 2, false, 1.3f, P, "NewDoll\\Cartridge1.sqb", 31, 196},
    /* 42 */ {3, 2, false, 1.3f, P, "NewDoll\\Cartridge2.sqb", 31, 251},
    /* 43 */ Grid(1, 2, 1.3f, 2, 2),
    /* 44 */ Grid(1, 2, 1.3f, 26, 2),
    /* 45 */ Grid(1, 2, 1.3f, 50, 2),
    /* 46 */ Grid(1, 2, 1.3f, 2, 2),
    /* 47 */ Grid(1, 2, 1.3f, 26, 2),
    /* 48 */ Grid(1, 2, 1.3f, 50, 2),
    /* 49 */ Grid(1, 1, 1.3f, 2, 2),
    /* 50 */ Grid(1, 1, 1.3f, 2, 26),
    /* 51 */ Grid(1, 1, 1.3f, 26, 2),
    /* 52 */ Grid(1, 1, 1.3f, 26, 26),
    /* 53 */ Grid(1, 1, 1.3f, 50, 2),
    /* 54 */ Grid(1, 1, 1.3f, 50, 26),
    /* 55 */ Grid(1, 1, 1.3f, 2, 2),
    /* 56 */ Grid(1, 1, 1.3f, 2, 27),
    /* 57 */ Grid(1, 1, 1.3f, 26, 2),
    /* 58 */ Grid(1, 1, 1.3f, 26, 27),
    /* 59 */ Grid(1, 1, 1.3f, 50, 2),
    /* 60 */ Grid(1, 1, 1.3f, 50, 27),
    /* 61 */ {6, 6, false, 4.6f, P, "NewDoll\\Bag2PocketMain.sqb", 197, 347},
    /* 62 */ {4, 5, false, 4.6f, P, "NewDoll\\BagPocketMain.sqb", 222, 347},
    /* 63 */ {1, 2, false, 4.6f, P, "NewDoll\\BagPocketLT.sqb", 197, 347},
    /* 64 */ {1, 2, false, 4.6f, P, "NewDoll\\BagPocketLM.sqb", 197, 396},
    /* 65 */ {1, 2, false, 4.6f, P, "NewDoll\\BagPocketLB.sqb", 197, 442},
    /* 66 */ {1, 2, false, 4.6f, P, "NewDoll\\BagPocketRT.sqb", 314, 347},
    /* 67 */ {1, 2, false, 4.6f, P, "NewDoll\\BagPocketRM.sqb", 314, 396},
    /* 68 */ {1, 2, false, 4.6f, P, "NewDoll\\BagPocketRB.sqb", 314, 442},
    /* 69 */ {1, 1, false, 4.6f, P, "NewDoll\\BagPocketM1.sqb", 222, 465},
    /* 70 */ {1, 1, false, 4.6f, P, "NewDoll\\BagPocketM2.sqb", 246, 465},
    /* 71 */ {1, 1, false, 4.6f, P, "NewDoll\\BagPocketM3.sqb", 269, 465},
    /* 72 */ {1, 1, false, 4.6f, P, "NewDoll\\BagPocketM4.sqb", 292, 465},
    /* 73 */ {1, 1, true, 0, P, "InfoScreen\\PlugPlace.sqb", 0, 0},
    /* 74 */ {1, 1, true, 0, P, "InfoScreen\\Ammo_Place.sqb", 0, 0},
};

}  // namespace

// The range check comes first because PocketPlaceName is given the number as an index of the same
// range.
const char* PocketTypeName(int type) { return IsPocketType(type) ? PocketPlaceName(type) : nullptr; }

// A linear search with an exact, case-sensitive comparison; the first match wins. Type 0 is
// searched too, so a result of 0 is a found name and only a negative one means failure.
int PocketTypeByName(std::string_view name) {
  for (int t = 0; t < kPocketTypeCount; ++t)
    if (name == PocketPlaceName(t)) return t;
  return -1;
}

const PocketLayout& PocketLayoutOf(int type) {
  // Static because a reference to it is returned and must outlive the call. It equals row 0, so a
  // caller can't tell type 0 from a type outside the range.
  static const PocketLayout kEmpty{};
  return IsPocketType(type) ? kLayouts[type] : kEmpty;
}
