// The economy: a game week (1,008 steps of 600 s) over 2,048 item kinds in
// 16 markets, beside a naive loop of the same formulas over plain vectors
// (one market record after another, every item through accessor lambdas).
// Both start from the same numbers and the same random seed; the run fails
// unless they end bit-identical.
// The trade desk: Refresh of 2,048 stacks (sorted, equal ones merged, laid
// on the shelves) beside a stable sort of the same stacks' plain records and
// one merge pass over them; both must end with the same stack count.
// Each prints its figures beside the yardstick's in its label (the medians
// of the rounds), the ratio of the totals and the goal (the week within
// 1.1 x the naive loop, the desk within 5 x the sort); goal_met 1 when it holds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Paired.h"
#include "core/Random.h"
#include "inventory/trade/Economy.h"
#include "inventory/trade/TradeScreen.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"

namespace {

// The label: both contenders' median round in milliseconds, their ratio of
// totals against the goal.
void LabelFigures(benchmark::State& state, const bench::Paired& paired, const char* what, const char* yardstick,
                  const char* ours, double items, double goal) {
  const double yard = state.counters[std::string(yardstick) + "_ns"].value * items / 1e6;
  const double own = state.counters[std::string(ours) + "_ns"].value * items / 1e6;
  const double ratio = paired.TimeRatio(1);
  char label[200];
  std::snprintf(label, sizeof label, "%s: %s %.2f ms, %s %.2f ms, ratio %.2f (goal <= %.1f)", what, ours, own,
                yardstick, yard, ratio, goal);
  state.SetLabel(label);
  state.counters["goal_met"] = ratio <= goal ? 1 : 0;
}

constexpr int kBenchItems = kEconomyItems;
constexpr int kBenchMarkets = 16;
constexpr int kWeekSteps = 1008;

std::unique_ptr<Economy> BenchEconomy() {
  auto e = std::make_unique<Economy>(kBenchItems);
  SeedLooksRandom(99);
  for (std::size_t i = 1; i < kBenchItems; ++i) {
    e->m_BasePrice[i] = 10 + LooksRandomFloat() * 4000;
    e->m_Rarity[i] = LooksRandomFloat() * 1.2f;
  }
  for (int k = 0; k < kBenchMarkets; ++k) {
    auto* m = new Market(e.get());
    m->m_ShopId = k + 1;
    for (std::size_t i = 1; i < kBenchItems; ++i) {
      m->m_Production[i] = m->m_LongTermNumber[i] = m->m_NumberTarget[i] = m->m_Number[i] = float(LooksRandomInt(30));
      m->m_OfferChance[i] = LooksRandomFloat();
      m->m_HighPrice[i] += LooksRandomFloat() * 50;
    }
    m->m_WeekTimer = float(k) * 3600;
    m->m_Next = e->m_Markets;
    e->m_Markets = m;
  }
  return e;
}

// The same formulas, naively: each market a vector of per-item records.
struct NaiveItem {
  float high, highTarget, low, lowTarget, number, numberTarget, longTerm, production, chance;
  bool offered;
};
struct NaiveMarket {
  float week, day;
  std::vector<NaiveItem> items;
};
struct NaiveEconomy {
  float week = 0, day = 0, counters[4] = {};
  std::vector<float> a, b;
  std::vector<int> sold;
  float rarityLimit = 1;
  std::vector<NaiveMarket> markets;  // list order
};

NaiveEconomy CopyOf(const Economy& e) {
  NaiveEconomy n;
  n.week = e.m_WeekTimer;
  n.day = e.m_DayTimer;
  n.a.assign(e.m_BasePrice.begin(), e.m_BasePrice.end());
  n.b.assign(e.m_Rarity.begin(), e.m_Rarity.end());
  n.sold.assign(e.m_SoldCount.begin(), e.m_SoldCount.end());
  n.rarityLimit = e.m_RarityLimit;
  for (const Market* m = e.m_Markets; m; m = m->m_Next) {
    NaiveMarket& nm = n.markets.emplace_back();
    nm.week = m->m_WeekTimer;
    nm.day = m->m_DayTimer;
    for (std::size_t i = 0; i < kBenchItems; ++i)
      nm.items.push_back({m->m_HighPrice[i], m->m_HighTarget[i], m->m_LowPrice[i], m->m_LowTarget[i], m->m_Number[i],
                          m->m_NumberTarget[i], m->m_LongTermNumber[i], m->m_Production[i], m->m_OfferChance[i],
                          m->m_Offered[i]});
  }
  return n;
}

void NaiveStep(NaiveEconomy& n, float dt, const EconomyCoefs& c) {
  auto priced = [&](std::size_t i) {
    const float a = n.a[i], b = n.b[i];
    if (!std::isfinite(a) || !std::isfinite(b) || a < 0 || b < 0) return false;
    return std::isfinite(a * (1 + (c.maxPrice - 1) * b)) && std::isfinite(a * b * c.maxPrice);
  };
  auto high = [&](std::size_t i) { return priced(i) ? n.a[i] * (1 + (c.maxPrice - 1) * n.b[i]) : 0.0f; };
  auto low = [&](std::size_t i) { return priced(i) ? n.a[i] * n.b[i] * c.minPrice : 0.0f; };
  n.week += dt;
  n.day += dt;
  if (n.week >= kEconomyWeek) {
    n.week = 0;
    for (std::size_t i = 0; i < kBenchItems; ++i) {
      float sum = 0;
      for (NaiveMarket& m : n.markets) sum += m.items[i].number;
      const float avg = sum / float(n.markets.size());
      for (NaiveMarket& m : n.markets) m.items[i].number += (avg - m.items[i].number) * 0.02f;
    }
    for (float& k : n.counters) k = 0;
  }
  if (n.day >= kEconomyDay) n.day = 0;
  for (NaiveMarket& m : n.markets) {
    m.week += dt;
    m.day += dt;
    if (m.week >= kEconomyWeek) {
      m.week = 0;
      for (std::size_t i = 0; i < kBenchItems; ++i) {
        NaiveItem& it = m.items[i];
        const int r = RandomInt(100);
        it.offered = priced(i) && it.chance * 100 > float(r);
        if (priced(i)) {
          it.highTarget += (high(i) - it.highTarget) * c.priceStability;
          it.lowTarget += (low(i) - it.lowTarget) * c.priceStability;
        }
        float v = it.longTerm;
        if (n.b[i] > n.rarityLimit || n.sold[i] > c.soldLimit) v = 0;
        it.numberTarget += (v - it.numberTarget) * c.numberStability;
        it.longTerm += (it.numberTarget - it.longTerm) * c.longTermProd;
        it.longTerm += (it.production - it.longTerm) * c.longTermStability;
      }
    }
    if (m.day >= kEconomyDay) {
      m.day = 0;
      for (NaiveItem& it : m.items) {
        it.high += (it.highTarget - it.high) * c.priceSpeed;
        it.low += (it.lowTarget - it.low) * c.priceSpeed;
        it.number += (it.numberTarget - it.number) * c.numberSpeed;
      }
    }
  }
}

bool SameBits(const Economy& e, const NaiveEconomy& n) {
  auto same = [](float x, float y) { return std::memcmp(&x, &y, sizeof x) == 0; };
  std::size_t k = 0;
  for (const Market* m = e.m_Markets; m; m = m->m_Next, ++k) {
    const NaiveMarket& nm = n.markets[k];
    for (std::size_t i = 0; i < kBenchItems; ++i) {
      const NaiveItem& it = nm.items[i];
      if (!same(m->m_HighPrice[i], it.high) || !same(m->m_HighTarget[i], it.highTarget) ||
          !same(m->m_LowPrice[i], it.low) || !same(m->m_LowTarget[i], it.lowTarget) ||
          !same(m->m_Number[i], it.number) || !same(m->m_NumberTarget[i], it.numberTarget) ||
          !same(m->m_LongTermNumber[i], it.longTerm) || m->m_Offered[i] != it.offered)
        return false;
    }
  }
  return true;
}

void BM_EconomyWeekPaired(benchmark::State& state) {
  auto base = BenchEconomy();
  const NaiveEconomy naiveBase = CopyOf(*base);
  const EconomyCoefs& coefs = base->Coefs();
  bench::Paired paired;
  std::unique_ptr<Economy> game;
  NaiveEconomy naive;
  paired.Add("naive_loop", [&](std::size_t round) {
    SeedRandom(std::uint32_t(round + 1));
    for (int s = 0; s < kWeekSteps; ++s) NaiveStep(naive, 600, coefs);
  });
  paired.Add("economy", [&](std::size_t round) {
    SeedRandom(std::uint32_t(round + 1));
    for (int s = 0; s < kWeekSteps; ++s) game->Update(600);
  });
  std::size_t round = 0;
  for (auto _ : state) {
    // Both start from the same numbers (made outside the timing).
    game = BenchEconomy();
    naive = naiveBase;
    paired.Round(round, kBenchMarkets * kBenchItems);
    if (!SameBits(*game, naive)) {
      state.SkipWithError("the economy and the naive loop differ");
      return;
    }
    ++round;
  }
  paired.Report(state);
  LabelFigures(state, paired, "a week", "naive_loop", "economy", double(kBenchMarkets * kBenchItems), 1.1);
}
BENCHMARK(BM_EconomyWeekPaired)->Unit(benchmark::kMillisecond)->Iterations(8);

constexpr int kDeskStacks = 2048;

// The yardstick's stack: what the desk's merge compares.
struct PlainStack {
  int def;
  float condition;
  std::uint8_t flags[5];
  int count;
};

// Stack i: a fixture kind in turn, one of four trade states by its round
// through the kinds, weapons worn apart (most stay their own stack).
Item* DeskStack(int i, const std::vector<ItemDef*>& defs) {
  ItemDef* def = defs[std::size_t(i) % defs.size()];
  Item* item = (new Item(0, 0, def, nullptr, 0))->InitSpecificData(0);
  item->SetState(nullptr);
  item->State = std::make_shared<ItemState>();
  item->State->Count = 1 + i % 7;
  static constexpr std::size_t kFlag[4] = {0, 1, 2, 4};  // bought, sold, reserved, the trader's own
  item->State->TradeFlags[kFlag[std::size_t(i / int(defs.size()) % 4)]] = 1;
  if (WeaponData* w = item->Weapon())
    if (const WeaponInfo* info = item->WeaponInfoOf(); info && info->Resource > 0)
      w->Resource = info->Resource * (1.0f - float(i % 97) / 200.0f);
  return item;
}

void BM_DeskRefreshPaired(benchmark::State& state) {
  if (itemtest::LoadGameItems().Total() != 0) {
    state.SkipWithError("the fixture items do not load");
    return;
  }
  std::vector<ItemDef*> defs;
  for (int k = 1; k < ItemDefs().Count(); ++k)
    if (ItemDef* d = ItemDefs().ByIndex(k)) defs.push_back(d);
  InstallEconomy(std::make_unique<Economy>(ItemDefs().Count()));
  TheTradeRequest() = TradeRequest{};
  TheTradeRequest().mode = -1;  // no shop: the desk alone
  auto screen = std::make_unique<TradeScreen>();
  std::vector<PlainStack> plain;
  bench::Paired paired;
  paired.Add("sort_and_merge", [&](std::size_t) {
    // Sorted by the whole merge key, one pass merges neighbours only.
    std::stable_sort(plain.begin(), plain.end(), [](const PlainStack& a, const PlainStack& b) {
      if (a.def != b.def) return a.def < b.def;
      if (a.condition != b.condition) return a.condition < b.condition;
      return std::lexicographical_compare(a.flags, a.flags + 5, b.flags, b.flags + 5);
    });
    std::size_t out = 0;
    for (std::size_t k = 0; k < plain.size(); ++k) {
      if (out > 0) {
        PlainStack& last = plain[out - 1];
        const PlainStack& p = plain[k];
        if (last.def == p.def && last.condition == p.condition && std::equal(p.flags, p.flags + 5, last.flags)) {
          last.count += p.count;
          continue;
        }
      }
      plain[out++] = plain[k];
    }
    plain.resize(out);
  });
  paired.Add("desk_refresh", [&](std::size_t) { screen->Refresh(); });
  std::size_t round = 0;
  for (auto _ : state) {
    // The same shuffled stacks for both (made outside the timing).
    for (Item* i : screen->m_Desk) delete i;
    screen->m_Desk.clear();
    plain.clear();
    std::vector<int> order(kDeskStacks);
    for (int k = 0; k < kDeskStacks; ++k) order[std::size_t(k)] = k;
    SeedLooksRandom(std::uint32_t(round + 7));
    for (int k = kDeskStacks - 1; k > 0; --k)
      std::swap(order[std::size_t(k)], order[std::size_t(LooksRandomInt(k + 1))]);
    for (int k : order) {
      Item* item = DeskStack(k, defs);
      screen->m_Desk.push_back(item);
      PlainStack p{item->This->Index, item->GetConditionRatio(), {}, item->State->Count};
      std::copy(item->State->TradeFlags, item->State->TradeFlags + 5, p.flags);
      plain.push_back(p);
    }
    paired.Round(round, kDeskStacks);
    if (screen->m_Desk.size() != plain.size()) {
      state.SkipWithError("the desk and the plain pass keep different stacks");
      return;
    }
    ++round;
  }
  state.counters["desk_stacks_after"] = double(screen->m_Desk.size());
  state.counters["plain_stacks_after"] = double(plain.size());
  paired.Report(state);
  LabelFigures(state, paired, "2,048 stacks", "sort_and_merge", "desk_refresh", kDeskStacks, 5);
  screen.reset();
  InstallEconomy(nullptr);
}
BENCHMARK(BM_DeskRefreshPaired)->Unit(benchmark::kMillisecond)->Iterations(16);

}  // namespace
