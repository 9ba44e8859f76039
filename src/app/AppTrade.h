// The game's trade table (ConnectGame installs it).
#pragma once

class TradeHooks;
TradeHooks& GameTradeHooks();

class Console;
// dev_info: the information window on an item; dev_economy: the money, the
// markets and their prices, days of the markets' time; dev_clipbox.
void RegisterTradeDevCommands(Console& console);
