// The economy: a game week (1,008 steps of 600 s) over 2,048 item kinds in
// 16 markets, beside a naive loop of the same formulas over plain vectors
// (one market record after another, every item through accessor lambdas).
// Both start from the same numbers and the same random seed; the run fails
// unless they end bit-identical.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "Paired.h"
#include "core/Random.h"
#include "inventory/trade/Economy.h"

namespace {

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
}
BENCHMARK(BM_EconomyWeekPaired)->Unit(benchmark::kMillisecond)->Iterations(8);

}  // namespace
