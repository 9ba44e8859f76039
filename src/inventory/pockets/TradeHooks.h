// What the pockets ask of the trade screen (HUD screen 5). The pockets sit
// below the screen's library, so the game connects these at start-up; off
// screen 5 the answers leave the pockets behaving as on any other screen.
#pragma once
#include <string>

#include "core/HookTable.h"

class Item;
class PocketData;
class PocketSet;

class TradeHooks : public HookTable {
 public:
  TradeHooks() : HookTable("TradeHooks") {}
  // A press on a pocket's item: true when the trade desk took it (with Shift
  // held, marked for sale or its buy mark switched) instead of the cursor.
  SQ_HOOK_R(Trade, bool, TakeToDesk, (PocketData*, Item*), false)
  // Whether the part of a trader's item came with it and must stay on it.
  SQ_HOOK_R(Trade, bool, IsTradersPart, (const PocketData* /*place*/, const Item* /*part*/), false)
  // An item changed by a combination: its price for the screen's market.
  SQ_HOOK(Trade, RepriceItem, (Item*))
  // After a drop: the prices of the held item and of the set's container,
  // the held item's trade marks, the balance and the trade lists.
  SQ_HOOK(Trade, RefreshAfterDrop, (Item* /*held*/, PocketSet* /*owner*/))
  // The item (or null) goes to the current screen's information window as
  // the one under the cursor; with open it is laid out there too.
  SQ_HOOK(Trade, ShowItemInfo, (Item*, PocketData* /*from*/, bool /*open*/))
  // The player's money as the doll shows it; false while no economy exists.
  SQ_HOOK_R(Trade, bool, MoneyText, (std::string * /*out*/), false)
};
TradeHooks& GetTradeHooks();
void SetTradeHooks(TradeHooks* hooks);
// Whether the trade screen is the one shown.
bool TradeScreenShown();
