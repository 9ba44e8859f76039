// The game's answers that reach the economy: its clock and reset for the
// shell, the money for the console, the HUD's plate and the doll, and the
// markets' prices for the item rules.
#include <charconv>
#include <string>

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "app/AppConsoleHost.h"
#include "app/AppItemHooks.h"
#include "app/AppShellHooks.h"
#include "app/AppTrade.h"
#include "console/Console.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/TradeHooks.h"
#include "inventory/trade/Economy.h"
#include "inventory/windows/ClipBox.h"
#include "inventory/windows/ItemInfoScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "rules/GameComplexity.h"

namespace {

class AppTradeHooks : public TradeHooks {
 public:
  bool MoneyText(std::string* out) override {
    const Economy* e = EconomyIfMade();
    if (!e) return false;
    *out = FormatMoney(e->GetMoney());
    return true;
  }
  void ShowItemInfo(Item* item, PocketData* from, bool open) override { ::ShowItemInfo(item, from, open); }
};

void DevEconomyItemLine(const Market& m, int id) {
  const std::size_t i = std::size_t(id);
  const ItemDef* d = GetItemDef(id);
  ConsolePrintf("  %s: high %.2f low %.2f number %.2f targets %.2f %.2f %.2f%s", d ? d->Name.c_str() : "?",
                double(m.m_HighPrice[i]), double(m.m_LowPrice[i]), double(m.m_Number[i]), double(m.m_HighTarget[i]),
                double(m.m_LowTarget[i]), double(m.m_NumberTarget[i]), m.m_Offered[i] ? " offered" : "");
}

void DevEconomy(int argc, char** argv) {
  Economy& e = *GetEconomy();
  if (argc == 3 && std::string(argv[1]) == "days") {
    int days = 0;
    const std::string text = argv[2];
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), days);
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
    if (!d || d->Index >= e.ItemCount()) return ConsolePrintf("%s: no item \"%s\"", argv[0], argv[2]);
    return DevEconomyItemLine(*m, d->Index);
  }
  for (int id = 1; id < e.ItemCount(); ++id)
    if (m->m_Production[std::size_t(id)] != 0 || m->m_Number[std::size_t(id)] >= 1) DevEconomyItemLine(*m, id);
}

// dev_clipbox [KEY] | add N | repeat | close: the magazine window on the
// main mercenary's first magazine (of that kind), rounds added from the
// first source, the pattern repeated, the window closed.
void DevClipBox(int argc, char** argv) {
  const std::string what = argc > 1 ? argv[1] : "";
  ClipBoxState* s = ClipBoxNow();
  if (what == "close") {
    if (!s) return ConsolePrintf("%s: no magazine window is open", argv[0]);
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
    int added = 0;
    while (added < n && !s->sources.empty() && AddClipBoxRound(*s, s->sources.front())) ++added;
    return ConsolePrintf("%s: %d round(s) added, %d/%d", argv[0], added, s->magazine->GetRounds(),
                         s->magazine->GetCapacity());
  }
  ZMonster* main = MainSelected();
  if (!main || !main->Inventory) return ConsolePrintf("%s: no main mercenary", argv[0]);
  Item* magazine = nullptr;
  for (Item* i : main->Inventory->CollectItems(false, true))
    if (!magazine && i->Family() == ifClip && !IsBoxMagazine(i) && (what.empty() || i->This->Name == what))
      magazine = i;
  if (!magazine) return ConsolePrintf("%s: %s carries no such magazine", argv[0], main->Name ? main->Name : "?");
  OpenClipBox(magazine);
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
  if (!s || s->m_Item != item) return ConsolePrintf("%s: no information window on this screen", argv[0]);
  ConsolePrintf("%s: %s shown", argv[0], item->This->Name.c_str());
  for (int i = 0; i < s->PocketCount(); ++i) {
    const PocketData* p = s->Pocket(i);
    if (!p->m_Widget || p->m_Widget->IsHidden()) continue;
    const char* what = p->m_Items && p->m_Items->This ? p->m_Items->This->Name.c_str() : "empty";
    if (i == 0)
      ConsolePrintf("  ammo place: %s%s", what, p->m_Widget->m_Locked ? " (locked)" : "");
    else
      ConsolePrintf("  plug place %d: %s%s", i - 1, what, p->m_Widget->m_Locked ? " (locked)" : "");
  }
}

}  // namespace

void RegisterTradeDevCommands(Console& console) {
  console.RegisterCommand(DevInfo, "dev_info", true);
  console.RegisterCommand(DevEconomy, "dev_economy", true);
  console.RegisterCommand(DevClipBox, "dev_clipbox", true);
}

void AppItemHooks::OpenClipExchange(Item* magazine) { OpenClipBox(magazine); }

bool AppItemHooks::InfoWindowShows(const Item* item) { return InfoScreenRefers(item); }
void AppItemHooks::ClearInfoWindow(const Item* item) { ForgetInfoScreenItem(item); }
void AppItemHooks::RefreshInfoWindow(const Item* item) { RefreshItemInfo(item); }
void AppItemHooks::OpenInfoWindow(Item* item) { OpenItemInfo(item); }
const Item* AppItemHooks::InfoWindowItem() { return ShownInfoItem(); }
void AppItemHooks::CompareInInfoWindow(Item* item) { CompareInItemInfo(item); }

void AppShellHooks::EconomyUpdate(float game) { GetEconomy()->Update(game); }
void AppShellHooks::FreeEconomy() { ::FreeEconomy(); }

bool AppConsoleHost::PlayerMoney(int* money) {
  *money = GetEconomy()->GetMoney();
  return true;
}

bool AppConsoleHost::SetPlayerMoney(int money) {
  GetEconomy()->SetMoney(money);
  return true;
}

bool AppItemHooks::MarketPrices(const void* market, int defIndex, float* sell, float* buy, float* sellFactor,
                                float* buyFactor) {
  const auto* m = static_cast<const Market*>(market);
  if (!m || defIndex < 0 || defIndex >= kEconomyItems) return false;
  const std::size_t i = std::size_t(defIndex);
  *sell = m->m_HighPrice[i];
  *buy = m->m_LowPrice[i];
  *sellFactor = m->m_SellFactor;
  *buyFactor = m->m_BuyFactor;
  return true;
}

bool AppItemHooks::GlobalTradeMode() { return ComplexityFlags[7] != 0; }

TradeHooks& GameTradeHooks() {
  static AppTradeHooks hooks;
  return hooks;
}
