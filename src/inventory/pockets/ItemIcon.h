// The small overlays drawn over every item picture (rounds, warnings, trade
// marks, worn-out background).
#pragma once

class Item;
struct ItemEntry;

// The overlays of an item whose picture's top-left corner is at x, y; the
// scales shrink its cell area (the information window), onHud is the hands
// item drawn on the main HUD.
void DrawItemIcon(Item* item, int x, int y, float scaleX, float scaleY, bool onHud);
// The texts DrawItemIcon draws for the item, in drawing order (for tools and tests).
struct ItemIconTexts {
  char rounds[32] = {};
  // With an under-barrel launcher: the width of "/" and the launcher's
  // rounds, half of which the text moves left.
  char launcherRounds[16] = {};
  const char* warning = nullptr;  // jammed or overheated (a spare barrel's heat too)
  const char* worn = nullptr;     // a weapon worn out: drawn as well
  bool addonMark = false;
};
ItemIconTexts ItemIconTextsOf(const Item* item);
// The trade screen's texts of an item with a trade state: the stack count
// (empty below 2, ">99" from 100) and, trading at market prices, the cached
// price (whole from 1, one significant digit below, nothing up to 0.01)
// followed by "$"; in the other modes the weight in kilograms.
struct ItemTradeTexts {
  char count[8] = {};
  char price[40] = {};
};
ItemTradeTexts ItemTradeTextsOf(const Item* item, bool marketPrices);
// The overlays of a list entry that has only a definition (the item lists).
void DrawItemEntryIcon(const ItemEntry* entry, float x, float y);
