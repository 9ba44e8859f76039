// The small overlays drawn over every item picture (rounds, warnings, trade
// marks, worn-out background) and the plain item grid of the trade shelves.
#pragma once

class Control;
class Item;
struct ItemEntry;

// The overlays of an item whose picture's top-left corner is at x, y; the
// scales shrink its cell area (the information window), onHud is the hands
// item drawn on the main HUD.
void DrawItemIcon(Item* item, int x, int y, float scaleX, float scaleY, bool onHud);
// The texts DrawItemIcon draws for the item, in drawing order (for tools and tests).
struct ItemIconTexts {
  char rounds[32] = {};
  const char* warning = nullptr;  // jammed, overheated, worn out
  bool addonMark = false;
};
ItemIconTexts ItemIconTextsOf(const Item* item);
// The overlays of a list entry that has only a definition (the item lists).
void DrawItemEntryIcon(const ItemEntry* entry, float x, float y);

class PocketGrid {
 public:
  // The item when placed, the first overlapping one, or null (no picture, off the grid).
  Item* Place(int col, int row, Item* item, bool anywhere);
  void Remove(Item* item);
  void Clear();
  Item* ItemAt(int x, int y, const Control* widget) const;

  int m_Cols = 0, m_Rows = 0;
  Item* m_Items = nullptr;
};
