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
class WorldObject;
// The skirmish's trade test (Q): the trade screen for the first market's
// trader, the main man's place kept as the trade's, the system pause on.
void OpenTestTrade(WorldObject* mainSelected);
