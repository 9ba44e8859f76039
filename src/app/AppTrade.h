// The game's trade table (ConnectGame installs it).
#pragma once

class TradeHooks;
TradeHooks& GameTradeHooks();

class Console;
// dev_economy: the money, the markets and their prices; days of the markets' time.
void RegisterTradeDevCommands(Console& console);
