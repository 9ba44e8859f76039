// Items drawn as in an inventory grid inside a frame, clipped to the rows
// that show (the trade screen's lists), and the main HUD's cache of the last
// order preview. The items subsystem and the inventory answer through
// ItemGridHooks.
#pragma once
#include "core/HookTable.h"
#include "core/MathTypes.h"
#include "ui/Control.h"

class Item;
class ItemDef;

// One item of a list: its definition, the alternative-picture flag and its
// cell; `item` (optional) is the item whose state the icon shows.
struct ItemEntry {
  const ItemDef* def = nullptr;
  bool alternative = false;
  int column = 0, row = 0;
  ItemEntry* next = nullptr;
  Item* item = nullptr;
};

// The items' pictures and cells (the composition root connects the item
// definitions) and the inventory's drawing of an item's state.
class ItemGridHooks : public HookTable {
 public:
  ItemGridHooks() : HookTable("ItemGridHooks") {}
  // The item's picture once its cell size is known (null: nothing to draw).
  SQ_HOOK_R(Items, Texture*, Picture, (const ItemDef*, bool /*alternative*/), nullptr)
  // Offset that centres the picture in its cells.
  virtual void CentringOffset(const ItemDef*, bool /*alternative*/, float* x, float* y) {
    *x = *y = 0;
    Unconnected("CentringOffset", Subsystem::Items, "0 0");
  }
  // The inventory's cell size, which the call changes for its duration.
  virtual void CellSize(float* w, float* h) {
    *w = *h = 23;
    Unconnected("CellSize", Subsystem::Items, "23 x 23");
  }
  SQ_HOOK(Items, SetCellSize, (float, float))
  // Background and state of an item at a cell corner.
  SQ_HOOK(Inventory, DrawItemIcon, (const ItemEntry*, float /*x*/, float /*y*/))
};

ItemGridHooks& GetItemGridHooks();
void SetItemGridHooks(ItemGridHooks* hooks);

// Draws the items inside the frame control, cut at its top and below `visibleRows` rows.
void DrawClippedItemList(const Control* frame, const ItemEntry* first, int visibleRows, float scrollOffset);

// A value that runs from 0 to 150 and back at `rate` units a second (the
// sign is the direction); each bounce restarts the time count.
struct PingPongCounter {
  static constexpr int kTop = 150;
  int value = 0;
  float rate = 0;
  float accumulated = 0;
  // A rate of 0 stands still.
  void Step(float dt);
};

// The main HUD's cache of the last order preview under the cursor.
struct OrderPreviewCache {
  OrderPreviewCache() { modifiers.Capture(); }
  int cursorX = 0, cursorY = 0;
  int mode = -1;
  int indices[3] = {-1, -1, -1};
  int counters[2] = {0, 0};
  Vec3 points[2];
  void* nodes = nullptr;
  KeyModifiers modifiers;
};
