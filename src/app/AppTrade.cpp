// The game's answers that reach the economy: its clock and reset for the
// shell, the money for the console, the HUD's plate and the doll, and the
// markets' prices for the item rules.
#include <charconv>
#include <string>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppConsoleHost.h"
#include "app/AppItemHooks.h"
#include "app/AppSenseHooks.h"
#include "app/AppShellHooks.h"
#include "app/AppTrade.h"
#include "console/Console.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/TradeHooks.h"
#include "inventory/trade/Economy.h"
#include "inventory/trade/TradeScreen.h"
#include "inventory/windows/ClipBox.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "rules/GameComplexity.h"
#include "strategic/screens/PersInfoScreen.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace {

// The pockets' way to the trade screen and the economy. Either may be absent, so the entries that
// need one ask for it on each call and keep no pointer.
class AppTradeHooks : public TradeHooks {
 public:
  bool MoneyText(std::string* out) override {
    // While there is no economy the answer is false and out keeps its old text.
    const Economy* e = EconomyIfMade();
    if (!e) return false;
    *out = FormatMoney(e->GetMoney());
    return true;
  }
  void ShowItemInfo(Item* item, PocketData* from, bool open) override { ::ShowItemInfo(item, from, open); }
  bool TakeToDesk(PocketData* pocket, Item* item) override {
    TradeScreen* s = TheTradeScreen();
    return s && s->DeskFromPocket(pocket, item);
  }
  bool IsTradersPart(const PocketData*, const Item* part) override { return TradeIsTradersPart(part); }
  void RepriceItem(Item* item) override { TradeRefreshValue(item); }
  void RefreshAfterDrop(Item* held, PocketSet*) override {
    if (TradeScreen* s = TheTradeScreen()) s->AfterPocketDrop(held);
  }
};

// The id indexes the market's arrays without a check, so callers must keep it below the economy's
// ItemCount. A missing definition only turns the name into a question mark.
void DevEconomyItemLine(const Market& m, int id) {
  const std::size_t i = std::size_t(id);
  const ItemDef* d = GetItemDef(id);
  ConsolePrintf("  %s: high %.2f low %.2f number %.2f targets %.2f %.2f %.2f%s", d ? d->Name.c_str() : "?",
                double(m.m_HighPrice[i]), double(m.m_LowPrice[i]), double(m.m_Number[i]), double(m.m_HighTarget[i]),
                double(m.m_LowTarget[i]), double(m.m_NumberTarget[i]), m.m_Offered[i] ? " offered" : "");
}

void DevEconomy(int argc, char** argv) {
  Economy& e = *GetEconomy();
  // One day is 144 steps of 600 s, together 86400 s, so "days 2" runs 288 updates. The upper limit
  // of 3650 days makes 525600 steps, well inside an int.
  if (argc == 3 && std::string(argv[1]) == "days") {
    int days = 0;
    const std::string text = argv[2];
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), days);
    // The number must use up the whole word: from_chars alone would take "12x" as 12, and the
    // comparison with the end of the text refuses it.
    if (ec != std::errc() || p != text.data() + text.size() || days < 1 || days > 3650)
      return ConsolePrintf("%s: days 1..3650", argv[0]);
    // The markets' own clock, in the steps of a running game's frames of ten minutes.
    for (int step = 0; step < days * 144; ++step) e.Update(600.0f);
    return ConsolePrintf("%s: %d day(s) later", argv[0], days);
  }
  if (argc == 1) {
    ConsolePrintf("Money: %s; week %.0f s, day %.0f s; %d market(s)", FormatMoney(e.GetMoney()).c_str(),
                  double(e.m_WeekTimer), double(e.m_DayTimer), e.MarketCount());
    for (const Market* m = e.m_Markets; m; m = m->m_Next) {
      int offered = 0;
      // Item ids are counted from 1 here and in the listing below; entry 0 is passed over.
      for (int id = 1; id < e.ItemCount(); ++id) offered += m->m_Offered[std::size_t(id)] ? 1 : 0;
      ConsolePrintf("  %d \"%s\": %d kind(s) offered", m->m_ShopId, m->m_Name.c_str(), offered);
    }
    return;
  }
  if (argc > 3) return ConsolePrintf("Usage: %s [SHOP [KEY]] | days N", argv[0]);
  const Market* m = e.FindMarket(argv[1]);
  if (!m) return ConsolePrintf("%s: no shop \"%s\"", argv[0], argv[1]);
  if (argc == 3) {
    const ItemDef* d = FindItemDef(argv[2]);
    // A definition can be known to the game and still lie beyond the economy's items; its index
    // would then run past the market's arrays.
    if (!d || d->Index >= e.ItemCount()) return ConsolePrintf("%s: no item \"%s\"", argv[0], argv[2]);
    return DevEconomyItemLine(*m, d->Index);
  }
  // The full listing leaves out items that the shop neither produces nor has at least one whole
  // piece of; naming a KEY shows such an item too.
  for (int id = 1; id < e.ItemCount(); ++id)
    if (m->m_Production[std::size_t(id)] != 0 || m->m_Number[std::size_t(id)] >= 1) DevEconomyItemLine(*m, id);
}

// dev_clipbox [KEY] | add N | repeat | close: the magazine window on the
// main mercenary's first magazine (of that kind), rounds added from the
// first source, the pattern repeated, the window closed.
void DevClipBox(int argc, char** argv) {
  // The words close, repeat and add are tried first, and whatever is left is taken as a magazine's
  // KEY. An empty word stands for any magazine.
  const std::string what = argc > 1 ? argv[1] : "";
  ClipBoxState* s = ClipBoxNow();
  if (what == "close") {
    if (!s) return ConsolePrintf("%s: no magazine window is open", argv[0]);
    // The count is read while the window is still open, and s is not used again after the close.
    const int moved = s->roundsMoved;
    CloseClipBox();
    return ConsolePrintf("%s: closed, %d round(s) charged", argv[0], moved);
  }
  if (what == "repeat") {
    if (!s) return ConsolePrintf("%s: no magazine window is open", argv[0]);
    const int times = RepeatClipBoxPattern(*s);
    return ConsolePrintf("%s: the pattern %d more time(s), %d/%d round(s)", argv[0], times, s->magazine->GetRounds(),
                         s->magazine->GetCapacity());
  }
  if (what == "add") {
    int n = 0;
    const std::string text = argc > 2 ? argv[2] : "";
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || p != text.data() + text.size() || n < 1 || n > 1000)
      return ConsolePrintf("Usage: %s add N (1..1000)", argv[0]);
    if (!s) return ConsolePrintf("%s: no magazine window is open", argv[0]);
    // The loop ends at n rounds, when no source is left, or when a round is refused. The first
    // source is asked for again on each turn, so changes to the list are followed.
    int added = 0;
    while (added < n && !s->sources.empty() && AddClipBoxRound(*s, s->sources.front())) ++added;
    return ConsolePrintf("%s: %d round(s) added, %d/%d", argv[0], added, s->magazine->GetRounds(),
                         s->magazine->GetCapacity());
  }
  ZMonster* main = MainSelected();
  if (!main || !main->Inventory) return ConsolePrintf("%s: no main mercenary", argv[0]);
  Item* magazine = nullptr;
  // The first match is kept and the rest of the walk changes nothing. Box magazines are passed
  // over even when their KEY is given.
  for (Item* i : main->Inventory->CollectItems(false, true))
    if (!magazine && i->Family() == ifClip && !IsBoxMagazine(i) && (what.empty() || i->This->Name == what))
      magazine = i;
  if (!magazine) return ConsolePrintf("%s: %s carries no such magazine", argv[0], main->Name ? main->Name : "?");
  OpenClipBox(magazine);
  // The state is fetched again because s was read before the window was opened. Null now means
  // that no window came up for this magazine.
  s = ClipBoxNow();
  if (!s) return ConsolePrintf("%s: nothing fits %s", argv[0], magazine->This->Name.c_str());
  ConsolePrintf("%s: %s open, %d/%d round(s), %zu source(s)", argv[0], magazine->This->Name.c_str(),
                magazine->GetRounds(), magazine->GetCapacity(), s->sources.size());
}

// dev_info KEY: the information window on the main mercenary's first item
// of that kind, with what each of its places shows.
void DevInfo(int argc, char** argv) {
  if (argc != 2) return ConsolePrintf("Usage: %s KEY", argv[0]);
  ZMonster* main = MainSelected();
  if (!main || !main->Inventory) return ConsolePrintf("%s: no main mercenary", argv[0]);
  Item* item = nullptr;
  for (Item* i : main->Inventory->CollectItems(false, true))
    if (!item && i->This && i->This->Name == argv[1]) item = i;
  if (!item) return ConsolePrintf("%s: %s carries no \"%s\"", argv[0], main->Name ? main->Name : "?", argv[1]);
  OpenItemInfo(item);
  ItemInfoScreen* s = ShownInfoScreen();
  // OpenItemInfo's result is not looked at, so success is judged by what is shown: a window must
  // be there and must hold this very item, not one left from before.
  if (!s || s->m_Item != item) return ConsolePrintf("%s: no information window on this screen", argv[0]);
  ConsolePrintf("%s: %s shown", argv[0], item->This->Name.c_str());
  for (int i = 0; i < s->PocketCount(); ++i) {
    const PocketData* p = s->Pocket(i);
    // Places without a widget or with a hidden one are not on the screen and are left out of the
    // list.
    if (!p->m_Widget || p->m_Widget->IsHidden()) continue;
    const char* what = p->m_Items && p->m_Items->This ? p->m_Items->This->Name.c_str() : "empty";
    // Pocket 0 is the ammo place and the plugs follow it, so their printed numbers are one lower:
    // pocket 3 is plug place 2.
    if (i == 0)
      ConsolePrintf("  ammo place: %s%s", what, p->m_Widget->m_Locked ? " (locked)" : "");
    else
      ConsolePrintf("  plug place %d: %s%s", i - 1, what, p->m_Widget->m_Locked ? " (locked)" : "");
  }
}

// A mode word of dev_trade: market or stash.
bool DevTradeMode(const std::string& word, int* mode) {
  // An unknown word leaves mode as it was; the caller relies on this to keep its default, the
  // market, and to read the word as a percentage instead.
  if (word == "market")
    *mode = tmMarket;
  else if (word == "stash")
    *mode = tmStash;
  else
    return false;
  return true;
}

// Prints the shared request and the screen's desk. The money falls back to 0 when there is no
// economy.
void DevTradeList(TradeScreen& s) {
  const Economy* e = EconomyIfMade();
  ConsolePrintf("Trade: \"%s\"%s, %zu stack(s), %zu mercenar%s, balance %d, money %s", TheTradeRequest().shop.c_str(),
                s.m_Market ? "" : " (no shop)", s.m_Desk.size(), s.m_Mercs.size(), s.m_Mercs.size() == 1 ? "y" : "ies",
                Economy::MoneyFromFloat(double(s.m_Balance)), FormatMoney(e ? e->GetMoney() : 0).c_str());
  for (Item* i : s.m_Desk) {
    const ItemState* st = i->State.get();
    // The count, the price and the marks all live in the item's state, so a stack without one is
    // left out of the list, though the header's stack count includes it.
    if (!st) continue;
    std::string marks;
    // The flags are tested one by one, not as alternatives, so a stack can carry several marks.
    if (st->TradeFlags[0]) marks += " bought";
    if (st->TradeFlags[1]) marks += " sold";
    if (st->TradeFlags[2]) marks += " reserved";
    if (st->TradeFlags[3]) marks += " offered";
    if (st->TradeFlags[4]) marks += " shop";
    ConsolePrintf("  %s x%d, %.0f$ each%s", i->This ? i->This->Name.c_str() : "?", st->Count, double(st->WeightCache),
                  marks.c_str());
  }
}

// dev_trade SHOP [market|stash] [BUY% SELL%]: the trade screen on the shop,
// the main mercenary's place the trade point; then dev_trade buy KEY [N],
// reserve KEY, sell WHO KEY, list, ok, cancel on the open screen.
void DevTrade(int argc, char** argv) {
  if (argc < 2)
    return ConsolePrintf(
        "Usage: %s SHOP [market|stash] [BUY%% SELL%%] | buy KEY [N] | reserve KEY | sell WHO KEY | list | ok | cancel",
        argv[0]);
  const std::string what = argv[1];
  TradeScreen* s = TheTradeScreen();
  // These words are taken before any shop name, so a shop called "list" could not be opened from
  // here.
  const bool onScreen =
      what == "buy" || what == "reserve" || what == "sell" || what == "list" || what == "ok" || what == "cancel";
  if (onScreen) {
    // Past this check s is not null for any of the screen words, and the branches below use it
    // without asking again. Each of them returns, so only the opening form gets beyond them.
    if (!s) return ConsolePrintf("%s: no trade screen is open", argv[0]);
    s->EnsureInit();
  }
  if (what == "list") return DevTradeList(*s);
  if (what == "ok") {
    // The money is noted before OK is pressed, because the settling changes it and the line below
    // prints both amounts.
    const int before = GetEconomy()->GetMoney();
    if (!s->PressOk()) return ConsolePrintf("%s: OK refused", argv[0]);
    return ConsolePrintf("%s: settled, money %s -> %s", argv[0], FormatMoney(before).c_str(),
                         FormatMoney(GetEconomy()->GetMoney()).c_str());
  }
  if (what == "cancel") {
    s->PressCancel(false);
    return ConsolePrintf("%s: cancelled", argv[0]);
  }
  if (what == "buy" || what == "reserve") {
    if (argc < 3) return ConsolePrintf("Usage: %s %s KEY [N]", argv[0], what.c_str());
    int n = 1;
    if (argc > 3) {
      const std::string text = argv[3];
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
      if (ec != std::errc() || p != text.data() + text.size() || n < 1 || n > 1000)
        return ConsolePrintf("%s: N 1..1000", argv[0]);
    }
    int done = 0;
    for (int k = 0; k < n; ++k) {
      // Units move one at a time, and the stack is looked up again for each because the last unit
      // may have used it up. If 5 are asked for and only 3 can be moved, the loop stops and 3 is
      // printed.
      Item* stack = s->FindDeskStack(argv[2], true);
      if (!stack) break;
      if (!(what == "buy" ? s->GiveUnitToCurrent(stack) : s->ReserveUnit(stack))) break;
      ++done;
    }
    return ConsolePrintf("%s: %d \"%s\" %s, balance %d", argv[0], done, argv[2], what == "buy" ? "bought" : "reserved",
                         Economy::MoneyFromFloat(double(s->m_Balance)));
  }
  if (what == "sell") {
    if (argc != 4) return ConsolePrintf("Usage: %s sell WHO KEY", argv[0]);
    // Only the first mercenary of that name with an inventory is tried. An item the screen refuses
    // does not end the search; the next one of the same KEY is offered. The failure line therefore
    // covers both no such item and none accepted.
    for (const TradeScreen::Mercenary& m : s->m_Mercs) {
      if (!m.member || !m.member->Name || std::string(m.member->Name) != argv[2] || !m.member->Inventory) continue;
      for (Item* i : m.member->Inventory->CollectItems(false, false))
        if (i->This && i->This->Name == argv[3] && s->SellFromMercenary(m.member, i))
          return ConsolePrintf("%s: %s offers \"%s\", balance %d", argv[0], argv[2], argv[3],
                               Economy::MoneyFromFloat(double(s->m_Balance)));
      return ConsolePrintf("%s: %s has no \"%s\" to sell", argv[0], argv[2], argv[3]);
    }
    return ConsolePrintf("%s: %s does not take part", argv[0], argv[2]);
  }
  // Opening.
  TradeRequest& r = TheTradeRequest();
  int mode = tmMarket;
  // at is the index of the first word not yet read. For "dev_trade SHOP stash 120 80" the mode
  // moves it from 2 to 3, argc is 5, which is at + 2, and the factors become 1.2 and 0.8. Without
  // a mode word the percentages start at 2.
  int at = 2;
  if (argc > at && DevTradeMode(argv[at], &mode)) ++at;
  float factors[2] = {1.0f, 1.0f};
  if (argc == at + 2) {
    for (int k = 0; k < 2; ++k) {
      int pc = 0;
      const std::string text = argv[at + k];
      auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), pc);
      if (ec != std::errc() || p != text.data() + text.size() || pc < 1 || pc > 1000)
        return ConsolePrintf("%s: percentages 1..1000", argv[0]);
      factors[k] = float(pc) * 0.01f;
    }
  } else if (argc != at) {
    // The percentages come as a pair or not at all; a lone one, or a third word after them, ends
    // here.
    return ConsolePrintf("Usage: %s SHOP [market|stash] [BUY%% SELL%%]", argv[0]);
  }
  // The shop and the mercenary are checked before the request is touched, so a refused command
  // leaves the mode, the factors and the point of an earlier trade as they were.
  if (!GetEconomy()->FindMarket(what)) return ConsolePrintf("%s: no shop \"%s\"", argv[0], what.c_str());
  ZMonster* main = MainSelected();
  if (!main) return ConsolePrintf("%s: no main mercenary", argv[0]);
  r.mode = mode;
  SetTradePriceFactors(factors[0], factors[1]);
  r.point = main->m_Position;
  r.shop = what;
  r.trader.clear();
  // The screen is only brought up when there is none; a trade already open is given the new shop
  // by the call below. The pointer is then fetched again, since s may still be null.
  if (!s) ScreenManager::Open(ScreenId::Trade);
  OpenTradeScreen(what.c_str(), "");
  s = TheTradeScreen();
  if (!s) return ConsolePrintf("%s: the trade screen did not open", argv[0]);
  // The counts printed next are read from the screen's own lists, so its setup has to be finished
  // first.
  s->EnsureInit();
  ConsolePrintf("%s: \"%s\" open, %zu stack(s) on the desk, %zu mercenar%s", argv[0], what.c_str(), s->m_Desk.size(),
                s->m_Mercs.size(), s->m_Mercs.size() == 1 ? "y" : "ies");
}

}  // namespace

// The trade point is the customer's place, or the main mercenary's when no customer is given. It
// is stored before the screen opens; with neither of them the point of the last request stays.
void OpenShopTrade(const char* shop, const char* trader, ZMonster* customer) {
  ZMonster* who = customer ? customer : MainSelected();
  if (who) TheTradeRequest().point = who->m_Position;
  OpenTradeScreen(shop, trader);
}

// Opens nothing: the mode waits in the shared request and the factors in the trade rules. A factor
// of 1 is the full price, as the console command's 100 percent shows.
void SetShopTradeMode(int kind, float buyFactor, float sellFactor) {
  TheTradeRequest().mode = kind;
  SetTradePriceFactors(buyFactor, sellFactor);
}

void OpenTestTrade(WorldObject* mainSelected) {
  const Economy* e = GetEconomy();
  const Market* first = e->m_Markets;
  // Both checks come before the pause is requested, so the game is not left paused with no trade
  // screen to show for it.
  if (!mainSelected || !first) return;
  TheTradeRequest().point = mainSelected->m_Position;
  GetUiHooks().RequestSystemPause(true);
  OpenTradeScreen(first->m_Name.c_str(), "Price are very low");
}

// The leading :: reaches the free function, and the null item with open false asks it to show
// nothing.
void AppSenseHooks::ClearItemInfo() { ::ShowItemInfo(nullptr, nullptr, false); }

bool AppItemHooks::TradeCanAfford(const Item* item) { return ::TradeCanAfford(item); }
// Blinking belongs to the trade screen, so without one the call does nothing.
void AppItemHooks::TradeBlink(int counter) {
  if (TradeScreen* s = TheTradeScreen()) s->Blink(counter);
}
void AppItemHooks::TradeRecordSale(const Item* item, int count) { ::TradeRecordSale(item, count); }
void AppItemHooks::TradeInitItem(Item* item) { ::TradeInitItem(item); }
void AppItemHooks::TradeRefreshValue(Item* item) { ::TradeRefreshValue(item); }
bool AppItemHooks::EconomyPricesOff() { return TradePricesOff(); }
Item* AppItemHooks::TradeDeskItemAt(int x, int y) {
  const TradeScreen* s = TheTradeScreen();
  return s ? s->DeskItemAt(x, y) : nullptr;
}
// Without a trade screen the price is 0, which a caller can't tell from a repair that costs
// nothing.
int AppItemHooks::TradeRepairPrice(const Item* item) {
  const TradeScreen* s = TheTradeScreen();
  return s ? s->RepairPrice(item) : 0;
}
void AppItemHooks::TradeRepair(Item* item) {
  if (TradeScreen* s = TheTradeScreen()) s->Repair(item);
}

// The handlers are local to this file, so this call is how the console gets to know them.
void RegisterTradeDevCommands(Console& console) {
  console.RegisterCommand(DevInfo, "dev_info", true);
  console.RegisterCommand(DevEconomy, "dev_economy", true);
  console.RegisterCommand(DevClipBox, "dev_clipbox", true);
  console.RegisterCommand(DevTrade, "dev_trade", true);
}

void AppItemHooks::OpenClipExchange(Item* magazine) { OpenClipBox(magazine); }

bool AppItemHooks::InfoWindowShows(const Item* item) { return InfoScreenRefers(item); }
void AppItemHooks::ClearInfoWindow(const Item* item) { ForgetInfoScreenItem(item); }
void AppItemHooks::RefreshInfoWindow(const Item* item) { RefreshItemInfo(item); }
void AppItemHooks::OpenInfoWindow(Item* item) {
  // On the trade screen the window comes beside the cursor, owned by the current mercenary.
  if (TradeScreen* s = TheTradeScreen(); s && item && ScreenManager::Current() == s) s->ShowMercPockets(true);
  // On the personal information screen, beside the cursor for the selected character.
  if (PersInfoScreen* s = PersInfoScreen::instance; s && item && ScreenManager::Current() == s)
    s->ShowInventoryWindow();
  // This comes last, after the current screen has made its pockets or window ready. A null item
  // skips that preparation but is still passed on.
  OpenItemInfo(item);
}
const Item* AppItemHooks::InfoWindowItem() { return ShownInfoItem(); }
void AppItemHooks::CompareInInfoWindow(Item* item) { CompareInItemInfo(item); }

bool AppConsoleHost::PlayerMoney(int* money) {
  *money = GetEconomy()->GetMoney();
  return true;
}

bool AppConsoleHost::SetPlayerMoney(int money) {
  GetEconomy()->SetMoney(money);
  return true;
}

// The item rules hold a market only as a plain pointer. The cast checks nothing, so the caller
// must pass a pointer that came from a Market.
bool AppItemHooks::MarketPrices(const void* market, int defIndex, float* sell, float* buy, float* sellFactor,
                                float* buyFactor) {
  return PlayerSidePrices(static_cast<const Market*>(market), defIndex, sell, buy, sellFactor, buyFactor);
}

bool AppItemHooks::GlobalTradeMode() { return ComplexityFlags[7] != 0; }

// The table is made at the first call and lives until the program ends, so the reference may be
// kept.
TradeHooks& GameTradeHooks() {
  static AppTradeHooks hooks;
  return hooks;
}
