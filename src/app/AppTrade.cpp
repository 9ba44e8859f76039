// The game's answers that reach the economy: its clock and reset for the
// shell, the money for the console, the HUD's plate and the doll, and the
// markets' prices for the item rules.
#include <string>

#include "app/AppConsoleHost.h"
#include "app/AppItemHooks.h"
#include "app/AppShellHooks.h"
#include "app/AppTrade.h"
#include "inventory/pockets/TradeHooks.h"
#include "inventory/trade/Economy.h"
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

}  // namespace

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
