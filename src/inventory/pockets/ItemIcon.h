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
// The overlays of a list entry that has only a definition (the item lists).
void DrawItemEntryIcon(const ItemEntry* entry, float x, float y);
