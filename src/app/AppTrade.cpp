// The game's answers that reach the economy: its clock and reset for the
// shell, the money for the console, the HUD's plate and the doll, and the
// markets' prices for the item rules.
#include <charconv>
#include <string>

#include "app/AppConsoleHost.h"
#include "app/AppItemHooks.h"
#include "app/AppShellHooks.h"
#include "app/AppTrade.h"
#include "console/Console.h"
#include "inventory/pockets/TradeHooks.h"
#include "inventory/trade/Economy.h"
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

}  // namespace

void RegisterTradeDevCommands(Console& console) { console.RegisterCommand(DevEconomy, "dev_economy", true); }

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
