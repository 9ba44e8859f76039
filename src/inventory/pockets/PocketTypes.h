// The 75 pocket types: their names (the data files, saves and the containment
// rules use both names and numbers), their cells, single-item flag, base
// access time and the controls each type gets in the inventory layout, the
// quick-slot layout of the main HUD and the empty-pocket back picture.
#pragma once
#include <string_view>

enum PocketType : int {
  ptNone = 0,
  ptNameFrame = 1,
  ptBodyPic = 2,
  ptHead = 3,
  ptFace = 4,
  ptHands = 5,
  ptNeck = 6,
  ptShoulderLeft = 7,
  ptShoulderRight = 8,
  ptBack = 9,
  ptLegLeft = 10,
  ptLegRight = 11,
  ptWaist = 12,
  ptBagPin = 13,
  ptVestPin = 14,
  ptBeltPinL = 15,
  ptBeltPinR = 16,
  ptBelt2PinR = 17,
  ptVestPocketMain = 18,
  ptBagPocketMain = 62,
  ptPlugPlace = 73,
  ptAmmoPlace = 74,
};
inline constexpr int kPocketTypeCount = 75;  // the pocket places (items/InventoryNames.h)

inline bool IsPocketType(int type) { return type >= 0 && type < kPocketTypeCount; }
// "Hands" for 5; null outside 0..74.
const char* PocketTypeName(int type);
// The type of an exact name, or -1.
int PocketTypeByName(std::string_view name);

// How a layout makes its control: none, from a picture, or a plain control
// sized to the cells.
enum class WidgetKind : unsigned char { kNone, kPicture, kPlain };

struct PocketLayout {
  int cols = 0, rows = 0;
  bool single = false;
  float accessTime = 0;
  WidgetKind inventory = WidgetKind::kNone;
  const char* picture = nullptr;  // under "bmp\HUD\"
  int x = 0, y = 0;
  WidgetKind hud = WidgetKind::kNone;
  const char* hudPicture = nullptr;
  int hudX = 0, hudY = 0;
  const char* back = nullptr;  // drawn in place of the empty pocket
};

// The layout of a type; type 0 and types outside 0..74 have no controls and no cells.
const PocketLayout& PocketLayoutOf(int type);

// Pocket-set kinds (the names the item definitions give containers).
enum PocketSetKind : int {
  pkNone = 0,
  pkMonster = 1,
  pkVest = 2,
  pkVest2 = 3,
  pkBelt = 4,
  pkBelt2 = 5,
  pkCartoucheLeft = 6,
  pkCartoucheRight = 7,
  pkCartoucheVertLeft = 8,
  pkCartoucheVertRight = 9,
  pkCartoucheSmallLeft = 10,
  pkCartoucheSmallRight = 11,
  pkBag = 12,
  pkBag2 = 13,
  pkInfoScreen = 14,
};
inline constexpr int kPocketSetKindCount = 15;
inline bool IsPocketSetKind(int kind) { return kind >= 0 && kind < kPocketSetKindCount; }
// Their names: PocketSetKindName in items/InventoryNames.h.
