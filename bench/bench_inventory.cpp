// Pockets: a body doll filled by AutoPlace, and by AutoPut from the cursor,
// beside a naive first fit over
// occupancy grids of the same pockets; the doll's save block written and
// read beside bare tokenising of the same text; its network form beside a
// copy of the same bytes. Items come from the items tests' small fixture set
// with every pocket type taking everything.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/TextReader.h"
#include "fuzz/PocketSeeds.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "ui/BasicController.h"
#include "ui/ControllerLink.h"

namespace {

// The fixture has no local strings: the items' descriptions would log each
// one they miss on every drop.
bool Setup() {
  SetLogSilent(true);
  return pocketseeds::Setup();
}

Item* Make(const char* name) {
  ItemDef* d = FindItemDef(name);
  return d ? (new Item(0, 0, d, nullptr, 0))->InitSpecificData(0) : nullptr;
}

// The fullest kit: a vest rig, then rifles, magazines and grenades until the
// doll's own pockets and the vest's are as full as they get.
std::vector<const char*> Kit() {
  std::vector<const char*> kit = {"Vest Rig", "Rifle"};
  for (int i = 0; i < 24; ++i) kit.push_back("Mag");
  for (int i = 0; i < 8; ++i) kit.push_back("Grenade");
  return kit;
}

std::unique_ptr<PocketSet> FullDoll() {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* name : Kit())
    if (Item* it = Make(name); it && !doll->AutoPlace(it)) delete it;
  return doll;
}

// Dolls and kits are made for a batch at a time: pausing the clock around
// every kit costs as much as placing it.
constexpr int kBatch = 32;

void BM_AutoPlaceFullKit(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  std::vector<std::unique_ptr<PocketSet>> dolls(kBatch);
  std::vector<std::vector<Item*>> kits(kBatch);
  for (auto _ : state) {
    state.PauseTiming();
    for (int b = 0; b < kBatch; ++b) {
      dolls[std::size_t(b)].reset(CreatePocketSet(pkMonster));
      kits[std::size_t(b)].clear();
      for (const char* name : Kit()) kits[std::size_t(b)].push_back(Make(name));
    }
    state.ResumeTiming();
    for (int b = 0; b < kBatch; ++b)
      for (Item*& it : kits[std::size_t(b)])
        if (it && dolls[std::size_t(b)]->AutoPlace(it)) it = nullptr;
    benchmark::DoNotOptimize(dolls.data());
    state.PauseTiming();
    for (auto& kit : kits)
      for (Item* it : kit) delete it;
    for (auto& doll : dolls) doll.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AutoPlaceFullKit);

// The same kit let go one item at a time from the cursor over the doll: each
// drop probes the pockets without changing them, then places at the first
// free cell found. Beside the same yardstick.
void BM_AutoPutFullKit(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  BasicController& c = GetBasicController();
  SetUiController(nullptr);
  c.SetMode(cmUserInterface, nullptr, false);
  std::vector<std::unique_ptr<PocketSet>> dolls(kBatch);
  std::vector<std::vector<Item*>> kits(kBatch);
  for (auto _ : state) {
    state.PauseTiming();
    for (int b = 0; b < kBatch; ++b) {
      dolls[std::size_t(b)].reset(CreatePocketSet(pkMonster));
      kits[std::size_t(b)].clear();
      for (const char* name : Kit()) kits[std::size_t(b)].push_back(Make(name));
    }
    state.ResumeTiming();
    for (int b = 0; b < kBatch; ++b)
      for (Item*& it : kits[std::size_t(b)]) {
        if (!it) continue;
        c.TakeItem(it, nullptr);
        if (dolls[std::size_t(b)]->AutoPut(&c)) {
          it = nullptr;
        } else {
          c.ForgetItem(it);
          c.PopMode();
        }
      }
    benchmark::DoNotOptimize(dolls.data());
    state.PauseTiming();
    for (auto& kit : kits)
      for (Item* it : kit) delete it;
    for (auto& doll : dolls) doll.reset();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AutoPutFullKit);

// Yardstick: the same pockets as plain occupancy grids, each item's cells
// tried at every place, rows from the top; as many kits per round.
void BM_NaiveFirstFitSameKit(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  const std::unique_ptr<PocketSet> shape(CreatePocketSet(pkMonster));
  std::vector<std::pair<int, int>> pockets;
  for (const PocketData* p : shape->m_Pockets) pockets.emplace_back(p->m_Cols, p->m_Rows);
  std::vector<std::pair<int, int>> cells;
  for (const char* name : Kit()) {
    std::unique_ptr<Item> it(Make(name));
    int c = 1, r = 1;
    if (it) ItemCells(it.get(), &c, &r);
    cells.emplace_back(c, r);
  }
  for (auto _ : state)
    for (int b = 0; b < kBatch; ++b) {
      std::vector<std::vector<std::uint8_t>> grids;
      for (auto [w, h] : pockets) grids.emplace_back(std::size_t(w > 0 ? w : 1) * std::size_t(h > 0 ? h : 1), 0);
      int placed = 0;
      for (auto [c, r] : cells) {
        bool done = false;
        for (std::size_t p = 0; p < pockets.size() && !done; ++p) {
          const int w = pockets[p].first, h = pockets[p].second;
          for (int y = 0; y + r <= h && !done; ++y)
            for (int x = 0; x + c <= w && !done; ++x) {
              bool free = true;
              for (int yy = y; yy < y + r && free; ++yy)
                for (int xx = x; xx < x + c && free; ++xx) free = !grids[p][std::size_t(yy * w + xx)];
              if (!free) continue;
              for (int yy = y; yy < y + r; ++yy)
                for (int xx = x; xx < x + c; ++xx) grids[p][std::size_t(yy * w + xx)] = 1;
              done = true;
            }
        }
        placed += done;
      }
      benchmark::DoNotOptimize(placed);
    }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_NaiveFirstFitSameKit);

void BM_SaveAndLoadFullDoll(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  const std::unique_ptr<PocketSet> doll = FullDoll();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string text = pocketseeds::Save(*doll);
    std::unique_ptr<PocketSet> back(CreatePocketSet(pkMonster));
    TextReader r(text.data(), text.size(), false);
    std::string why;
    if (!back->Load(r, &why)) return state.SkipWithError(("load refused: " + why).c_str());
    bytes += text.size();
  }
  state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(BM_SaveAndLoadFullDoll);

// Yardstick: every token of the same text read, nothing made of it.
void BM_TokeniseSameText(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  const std::string text = pocketseeds::Save(*FullDoll());
  std::size_t bytes = 0;
  char token[256];
  for (auto _ : state) {
    TextReader r(text.data(), text.size(), false);
    std::size_t n = 0;
    while (!r.AtEnd()) {
      r.ReadToken(token, sizeof token);
      ++n;
    }
    benchmark::DoNotOptimize(n);
    bytes += text.size();
  }
  state.SetBytesProcessed(std::int64_t(bytes));
}
BENCHMARK(BM_TokeniseSameText);

void BM_NetFormFullDoll(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  const std::unique_ptr<PocketSet> doll = FullDoll();
  std::vector<std::uint8_t> bytes;
  std::size_t total = 0;
  for (auto _ : state) {
    bytes.clear();
    if (!WritePocketSetNet(*doll, bytes)) return state.SkipWithError("write refused");
    std::unique_ptr<PocketSet> back(CreatePocketSet(pkMonster));
    std::size_t used = 0;
    if (!ReadPocketSetNet(*back, bytes.data(), bytes.size(), &used)) return state.SkipWithError("read refused");
    total += bytes.size();
  }
  state.SetBytesProcessed(std::int64_t(total));
}
BENCHMARK(BM_NetFormFullDoll);

// Yardstick: the same bytes copied there and back.
void BM_CopySameBytes(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  std::vector<std::uint8_t> bytes;
  WritePocketSetNet(*FullDoll(), bytes);
  std::vector<std::uint8_t> there(bytes.size()), back(bytes.size());
  std::size_t total = 0;
  for (auto _ : state) {
    std::memcpy(there.data(), bytes.data(), bytes.size());
    std::memcpy(back.data(), there.data(), there.size());
    benchmark::DoNotOptimize(back.data());
    total += bytes.size();
  }
  state.SetBytesProcessed(std::int64_t(total));
}
BENCHMARK(BM_CopySameBytes);

}  // namespace

BENCHMARK_MAIN();
