// sqtool economy [GAMEDIR] [--check] [--coefs-out F]: the base price A,
// rarity B and the high and low levels P and Q of every item definition as
// "INI\Economy.ini" and the tuning file "INI\Coefs.ini" leave them, then
// the shops; --check: only the problems (exit 1 if any); --coefs-out: the
// tuning values written in the tuning file's form (scrambled).
//
// sqtool market [GAMEDIR] [--shop S] [--days N] [--seed N] [--item KEY]...
// [--buy DAY SHOP KEY N]... [--sell DAY SHOP KEY N]... [--load F] [--save F]:
// the economy run by its own update in 600-second steps for N game days
// (--load first reads a saved "Economy" block); each day the high and low
// prices, the number, its targets and the offer of the chosen items in the
// chosen shop (default: every shop, the items it produces). Buying takes
// units from the shop's number, selling gives back units the player sold.
// --save writes the block after the last day. A refused block: exit 1.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "inventory/trade/Economy.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "sqtool/CmdItemSupport.h"
#include "sqtool/Commands.h"

namespace sqtool {
namespace {

bool EconomyArgInt(const std::string& text, int* out) {
  const char* end = text.data() + text.size();
  auto [p, ec] = std::from_chars(text.data(), end, *out);
  return ec == std::errc() && p == end;
}

struct MarketTrade {
  int day = 0;
  std::string shop, item;
  int count = 0;
  bool sell = false;
};

std::string EconomyNumber(float v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", double(v));
  return text;
}

}  // namespace

int CmdEconomy(const Args& args, std::ostream& out, std::ostream& err) {
  std::string folder = ".", coefsOut;
  bool check = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--check") {
      check = true;
    } else if (args[i] == "--coefs-out" && i + 1 < args.size()) {
      coefsOut = args[++i];
    } else if (args[i].rfind("--", 0) == 0) {
      err << "usage: sqtool economy [GAMEDIR] [--check] [--coefs-out F]\n";
      return 2;
    } else {
      folder = args[i];
    }
  }
  if (!OpenItemGame(folder, err)) return 1;
  Economy e(ItemDefs().Count());
  // The tuning file first: the levels below come from its values.
  EconomyCoefs coefs;
  int problems = LoadEconomyCoefs("INI\\Coefs.ini", &coefs) ? 0 : 1;
  e.SetCoefs(coefs);
  problems += e.LoadDefinitionFile("INI\\Economy.ini", ItemDefs());
  if (!coefsOut.empty() && !SaveEconomyCoefs(coefsOut.c_str(), coefs)) {
    err << "sqtool economy: cannot write " << coefsOut << "\n";
    ++problems;
  }
  if (!check) {
    for (int id = 1; id < e.ItemCount(); ++id) {
      const ItemDef* d = GetItemDef(id);
      if (!d) continue;
      const std::size_t i = std::size_t(id);
      out << d->Name << ": ";
      if (!e.IsPriced(id))
        out << "no price\n";
      else
        out << "A " << EconomyNumber(e.m_BasePrice[i]) << " B " << EconomyNumber(e.m_Rarity[i]) << " P "
            << EconomyNumber(e.HighLevel(id)) << " Q " << EconomyNumber(e.LowLevel(id)) << "\n";
    }
    for (const Market* m = e.m_Markets; m; m = m->m_Next) {
      out << "shop " << m->m_ShopId << " \"" << m->m_Name << "\"";
      if (!m->m_Info.empty()) out << " (" << m->m_Info << ")";
      out << "\n";
      for (int id = 1; id < e.ItemCount(); ++id) {
        const std::size_t i = std::size_t(id);
        if (m->m_Production[i] == 0 && m->m_OfferChance[i] == 0) continue;
        out << "  " << GetItemDef(id)->Name << ": production " << EconomyNumber(m->m_Production[i]) << " chance "
            << EconomyNumber(m->m_OfferChance[i]) << "\n";
      }
    }
  }
  out << problems << " problem(s)\n";
  CloseItemGame();
  return problems > 0 ? 1 : 0;
}

int CmdMarket(const Args& args, std::ostream& out, std::ostream& err) {
  std::string folder = ".", shop, load, save;
  int days = 7, seed = 1;
  std::vector<std::string> items;
  std::vector<MarketTrade> trades;
  auto usage = [&] {
    err << "usage: sqtool market [GAMEDIR] [--shop S] [--days N] [--seed N] [--item KEY]... [--buy DAY SHOP KEY N]... "
           "[--sell DAY SHOP KEY N]... [--load F] [--save F]\n";
    return 2;
  };
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    const bool one = i + 1 < args.size();
    if (a == "--shop" && one) {
      shop = args[++i];
    } else if (a == "--days" && one) {
      if (!EconomyArgInt(args[++i], &days) || days < 0 || days > 100000) return usage();
    } else if (a == "--seed" && one) {
      if (!EconomyArgInt(args[++i], &seed)) return usage();
    } else if (a == "--item" && one) {
      items.push_back(args[++i]);
    } else if (a == "--load" && one) {
      load = args[++i];
    } else if (a == "--save" && one) {
      save = args[++i];
    } else if ((a == "--buy" || a == "--sell") && i + 4 < args.size()) {
      MarketTrade t;
      t.sell = a == "--sell";
      if (!EconomyArgInt(args[i + 1], &t.day) || !EconomyArgInt(args[i + 4], &t.count) || t.count < 0 ||
          t.count > 100000)
        return usage();
      t.shop = args[i + 2];
      t.item = args[i + 3];
      trades.push_back(t);
      i += 4;
    } else if (a.rfind("--", 0) == 0) {
      return usage();
    } else {
      folder = a;
    }
  }
  if (!OpenItemGame(folder, err)) return 1;
  SeededRandomScope random(static_cast<std::uint32_t>(seed));
  Economy e(ItemDefs().Count());
  e.LoadDefinitionFile("INI\\Economy.ini", ItemDefs());
  int code = 0;
  auto finish = [&](int c) {
    CloseItemGame();
    return c;
  };
  if (!load.empty()) {
    TextReader r;
    if (!r.Open(load, false)) {
      err << "sqtool market: cannot read " << load << "\n";
      return finish(1);
    }
    r.IsKeyword("Economy", true);  // as --save writes it
    std::string why;
    if (!e.Load(r, &why)) {
      out << "refused: " << why << "\n";
      return finish(1);
    }
  }
  std::vector<int> ids;
  for (const std::string& key : items) {
    const ItemDef* d = FindItemDef(key);
    if (!d) {
      err << "sqtool market: no item \"" << key << "\"\n";
      return finish(1);
    }
    ids.push_back(d->Index);
  }
  for (const MarketTrade& t : trades) {
    if (!e.FindMarket(t.shop) || !FindItemDef(t.item)) {
      err << "sqtool market: no shop \"" << t.shop << "\" with an item \"" << t.item << "\"\n";
      return finish(1);
    }
  }
  auto report = [&](int day) {
    for (const Market* m = e.m_Markets; m; m = m->m_Next) {
      if (!shop.empty() && m->m_Name != shop) continue;
      for (int id = 1; id < e.ItemCount(); ++id) {
        const std::size_t i = std::size_t(id);
        const bool chosen = ids.empty() ? m->m_Production[i] != 0 : std::find(ids.begin(), ids.end(), id) != ids.end();
        if (!chosen) continue;
        out << "day " << day << " " << m->m_Name << " " << GetItemDef(id)->Name << ": high "
            << EconomyNumber(m->m_HighPrice[i]) << " low " << EconomyNumber(m->m_LowPrice[i]) << " number "
            << EconomyNumber(m->m_Number[i]) << " targets " << EconomyNumber(m->m_HighTarget[i]) << " "
            << EconomyNumber(m->m_LowTarget[i]) << " " << EconomyNumber(m->m_NumberTarget[i]) << " offered "
            << (m->m_Offered[i] ? 1 : 0) << "\n";
      }
    }
  };
  report(0);
  for (int day = 1; day <= days; ++day) {
    for (const MarketTrade& t : trades) {
      if (t.day != day) continue;
      Market* m = e.FindMarket(t.shop);
      ItemDef* d = FindItemDef(t.item);
      if (!t.sell) {
        for (int k = 0; k < t.count; ++k) m->TakeUnit(d->Index, true);
        continue;
      }
      Item* sold = (new Item(0, 0, d, nullptr, 0))->InitSpecificData(0);
      sold->CreateState(false);
      sold->State->TradeFlags[1] = 1;
      for (int k = 0; k < t.count; ++k) m->RecordSale(sold, true);
      delete sold;
    }
    for (int step = 0; step < 144; ++step) e.Update(600.0f);
    report(day);
  }
  out << "money " << e.GetMoney() << "\n";
  if (!save.empty()) {
    TextWriter w(save, false);
    w.WriteKey("Economy", false);
    w.NewLine();
    e.Save(w);
    if (!w.Close()) {
      err << "sqtool market: cannot write " << save << "\n";
      code = 1;
    }
  }
  return finish(code);
}

}  // namespace sqtool
