// The game's trade table (ConnectGame installs it).
#pragma once

class TradeHooks;
TradeHooks& GameTradeHooks();

class Console;
// dev_info: the information window on an item; dev_economy: the money, the
// markets and their prices, days of the markets' time; dev_clipbox.
void RegisterTradeDevCommands(Console& console);

class ZMonster;
// The quests' trade: the customer's place (else the main mercenary's) is the
// trade point, then the screen for the shop and trader.
void OpenShopTrade(const char* shop, const char* trader, ZMonster* customer);
// The mode and the price factors of the next trade.
void SetShopTradeMode(int kind, float buyFactor, float sellFactor);
