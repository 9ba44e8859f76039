// Helpers shared by the item rules' source files.
#pragma once
#include <functional>

class Item;

// Calls fn for every item the item holds: a weapon's magazine and add-ons, a
// body armour's first plate slot, a magazine's rounds, a launcher's grenades,
// a mine's grenade and, with `withPockets`, the items of its own pockets.
void ForEachContent(Item* item, const std::function<void(Item*)>& fn, bool withPockets = true);
