/*
 * Keeps the installed trade hooks in a shared slot and tells whether the trade screen is shown.
 */
#include "inventory/pockets/TradeHooks.h"

#include "Monster/actors/ActorHooks.h"
#include "game/GameModes.h"

TradeHooks& GetTradeHooks() { return HookSlot<TradeHooks>::Get(); }
void SetTradeHooks(TradeHooks* hooks) { HookSlot<TradeHooks>::Set(hooks); }

bool TradeScreenShown() { return ActorNeighbours().HudState() == ScreenId::Trade; }
