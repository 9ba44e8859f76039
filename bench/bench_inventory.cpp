// Pockets: a body doll filled by AutoPlace, and by AutoPut from the cursor,
// beside a naive first fit over occupancy grids of the same pockets; the
// doll's save block written and read beside bare tokenising of the same
// text; its network form beside a copy of the same bytes. Items come from the
// items tests' small fixture set with the containers of every second kind
// added, sized as in the game, and rules as the demo's: pins take their
// containers, armour its places, pockets the rest.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "fuzz/PocketSeeds.h"
#include "game/GameModes.h"
#include "inventory/PocketTestHooks.h"
#include "inventory/pockets/ContainmentRules.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/PocketTypes.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemFixtures.h"
#include "items/ItemHooks.h"
#include "ui/BasicController.h"
#include "ui/ControllerLink.h"

namespace {

const char* const kContainers[] = {"Vest Rig", "Chest Rig", "Duty Belt", "Day Pack", "Small Pouch"};

std::string Rules() {
  std::string r =
      "Hands CAN_CONTAIN_EVERYTHING\n"
      "Head CAN_CONTAIN_FAMILY HeadArmour\n"
      "Face CAN_CONTAIN_FAMILY FaceArmour\n"
      "Back CAN_CONTAIN_FAMILY BodyArmour\n"
      "Neck CAN_CONTAIN_TWO_HANDED\n"
      "ShoulderLeft CAN_CONTAIN_TWO_HANDED\n"
      "ShoulderRight CAN_CONTAIN_TWO_HANDED\n"
      "Waist CAN_CONTAIN_ITEM \"Duty Belt\"\n"
      "VestPin CAN_CONTAIN_ITEM \"Vest Rig\"\n"
      "VestPin CAN_CONTAIN_ITEM \"Chest Rig\"\n"
      "BagPin CAN_CONTAIN_ITEM \"Day Pack\"\n";
  for (const char* pin : {"BeltPinL", "BeltPinR", "Belt2PinR"})
    r += std::string(pin) + " CAN_CONTAIN_ITEM \"Small Pouch\"\n";
  // Legs and every container pocket: anything but containers and rifles.
  std::vector<int> pockets = {ptLegLeft, ptLegRight};
  for (int t = ptBelt2PinR + 1; t < kPocketTypeCount; ++t)
    if (t != ptPlugPlace && t != ptAmmoPlace) pockets.push_back(t);
  for (int t : pockets) {
    r += std::to_string(t) + " CAN_CONTAIN_EVERYTHING\n";
    for (const char* c : kContainers) r += std::to_string(t) + " CANNOT_CONTAIN_ITEM \"" + c + "\"\n";
    if (t == ptLegLeft || t == ptLegRight) r += std::to_string(t) + " CANNOT_CONTAIN_ITEM \"Rifle\"\n";
  }
  return r;
}

// Once per benchmark. The fixture has no local strings: the items'
// descriptions would log each one they miss on every drop.
bool Setup() {
  SetLogSilent(true);
  itemtest::Files files;
  std::string items = itemtest::BaseFiles().at("Items");
  items.insert(items.rfind("END"),
               "\"Chest Rig\" 0 Vest2 \"Rig.sqb\" \"Rig.act\" 1000\n"
               "\"Duty Belt\" 0 Belt2 \"Belt.sqb\" \"Belt.act\" 400\n"
               "\"Day Pack\" 0 Bag2 \"Pack.sqb\" \"Pack.act\" 900\n"
               "\"Small Pouch\" 0 CartoucheSmallLeft \"Pouch.sqb\" \"Pouch.act\" 100\n");
  files["Items"] = items;
  if (itemtest::LoadGameItems(files).Total() != 0) return false;
  static pockettest::ContainerItemHooks hooks;
  SetItemHooks(&hooks);
  // The game's HUD answers whether the trade screen is up; the default
  // would log on every drop.
  static struct : ActorHooks {
    ScreenId HudState() override { return ScreenId::MainHud; }
  } hud;
  SetActorHooks(&hud);
  ContainmentRules::Game().LoadText(Rules(), ItemDefs());
  // Sizes in cells as the game's pictures give them (the fixture has none).
  const std::pair<const char*, std::pair<int, int>> sizes[] = {
      {"Rifle", {4, 2}},   {"Mag", {1, 2}},  {"Grenade", {1, 1}},     {"Medkit", {2, 1}},
      {"Toolkit", {2, 2}}, {"Vest", {2, 2}}, {"Helmet", {2, 2}},      {"Goggles", {2, 1}},
      {"Scope", {2, 1}},   {"Tape", {1, 1}}, {"Cleaning Kit", {1, 1}}};
  for (const auto& [name, cells] : sizes)
    if (ItemDef* d = FindItemDef(name)) d->CellsX = cells.first, d->CellsY = cells.second;
  // Containers as their pins: vests and packs 2 x 2, the belt 3 x 1, the pouch 1 x 2.
  for (const char* name : kContainers)
    if (ItemDef* d = FindItemDef(name)) d->CellsX = d->CellsY = 2;
  if (ItemDef* d = FindItemDef("Duty Belt")) d->CellsX = 3, d->CellsY = 1;
  if (ItemDef* d = FindItemDef("Small Pouch")) d->CellsX = 1, d->CellsY = 2;
  ItemSizesChanged();
  return true;
}

Item* Make(const char* name) {
  ItemDef* d = FindItemDef(name);
  return d ? (new Item(0, 0, d, nullptr, 0))->InitSpecificData(0) : nullptr;
}

// The fullest loadout: armour, a vest rig, two rifles, then magazines and
// grenades until every pocket is as full as it gets (the last ones fit nowhere).
std::vector<const char*> FullestKit() {
  std::vector<const char*> kit = {"Vest", "Helmet", "Goggles", "Vest Rig", "Rifle", "Rifle", "Medkit", "Toolkit"};
  for (int i = 0; i < 16; ++i) kit.push_back("Mag");
  for (int i = 0; i < 8; ++i) kit.push_back("Grenade");
  return kit;
}

// A doll full of containers: a chest rig, a duty belt with a pouch on its
// pin, a day pack, and the kit to fill them all.
std::vector<const char*> ContainersKit() {
  std::vector<const char*> kit = {"Chest Rig", "Duty Belt", "Small Pouch", "Day Pack", "Rifle", "Medkit", "Toolkit"};
  for (int i = 0; i < 36; ++i) kit.push_back("Mag");
  for (int i = 0; i < 12; ++i) kit.push_back("Grenade");
  for (const char* name : {"Scope", "Tape", "Cleaning Kit", "Medkit"}) kit.push_back(name);
  return kit;
}

std::vector<const char*> KitOf(const benchmark::State& state) {
  return state.range(0) == 0 ? FullestKit() : ContainersKit();
}

std::unique_ptr<PocketSet> FullDoll(const std::vector<const char*>& kit = FullestKit()) {
  std::unique_ptr<PocketSet> doll(CreatePocketSet(pkMonster));
  for (const char* name : kit)
    if (Item* it = Make(name); it && !doll->AutoPlace(it)) delete it;
  return doll;
}

// Kits are made for a batch at a time: pausing the clock around every kit
// costs as much as placing it. The dolls are made once and emptied between
// rounds, as a soldier's doll lives through a game.
constexpr int kBatch = 32;

struct Batch {
  std::vector<std::unique_ptr<PocketSet>> dolls{kBatch};
  std::vector<std::vector<Item*>> kits{kBatch};
  void Make(const std::vector<const char*>& kit) {
    for (int b = 0; b < kBatch; ++b) {
      std::unique_ptr<PocketSet>& doll = dolls[std::size_t(b)];
      if (!doll) doll.reset(CreatePocketSet(pkMonster));
      for (Item* it : doll->CollectItems(false, false)) {
        doll->RemoveItem(it);
        delete it;
      }
      kits[std::size_t(b)].clear();
      for (const char* name : kit) kits[std::size_t(b)].push_back(::Make(name));
    }
  }
  // What found no place.
  void Clear() {
    for (auto& kit : kits)
      for (Item*& it : kit) delete std::exchange(it, nullptr);
  }
};

void PlaceBatch(Batch& batch) {
  for (int b = 0; b < kBatch; ++b)
    for (Item*& it : batch.kits[std::size_t(b)])
      if (it && batch.dolls[std::size_t(b)]->AutoPlace(it)) it = nullptr;
  benchmark::DoNotOptimize(batch.dolls.data());
}

// Each item let go from the cursor over the doll: the drop probes the
// pockets without changing them, then places at the first free cell found.
void PutBatch(Batch& batch, BasicController& c) {
  for (int b = 0; b < kBatch; ++b)
    for (Item*& it : batch.kits[std::size_t(b)]) {
      if (!it) continue;
      c.TakeItem(it, nullptr);
      if (batch.dolls[std::size_t(b)]->AutoPut(&c)) {
        it = nullptr;
      } else {
        c.ForgetItem(it);
        c.PopMode();
      }
    }
  benchmark::DoNotOptimize(batch.dolls.data());
}

BasicController& CursorController() {
  BasicController& c = GetBasicController();
  SetUiController(nullptr);
  c.SetMode(cmUserInterface, nullptr, false);
  return c;
}

void BM_AutoPlace(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  const std::vector<const char*> kit = KitOf(state);
  Batch batch;
  for (auto _ : state) {
    state.PauseTiming();
    batch.Make(kit);
    state.ResumeTiming();
    PlaceBatch(batch);
    state.PauseTiming();
    batch.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AutoPlace)->ArgName("containers")->Arg(0)->Arg(1);

// The same kit let go one item at a time from the cursor over the doll.
// Containers first, so that their pins take them.
void BM_AutoPut(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  BasicController& c = CursorController();
  const std::vector<const char*> kit = KitOf(state);
  Batch batch;
  for (auto _ : state) {
    state.PauseTiming();
    batch.Make(kit);
    state.ResumeTiming();
    PutBatch(batch, c);
    state.PauseTiming();
    batch.Clear();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_AutoPut)->ArgName("containers")->Arg(0)->Arg(1);

// The pockets of a doll wearing the kit's containers, nested sets first (as
// AutoPlace tries them), with no rules: plain grids.
void GridsOf(const PocketSet& set, std::vector<std::pair<int, int>>& out) {
  for (const PinPocket* pin : set.m_Pins) out.emplace_back(pin->m_Cols, pin->m_Rows);
  for (const PinPocket* pin : set.m_Pins)
    if (const PocketSet* n = pin->Nested()) GridsOf(*n, out);
  for (const PocketData* p : set.m_Pockets) out.emplace_back(p->m_Cols, p->m_Rows);
}

// Yardstick: the same pockets as plain occupancy grids, each item's cells
// tried at every place, rows from the top; as many kits per round.
struct NaiveKit {
  std::vector<std::pair<int, int>> pockets, cells;
  explicit NaiveKit(const std::vector<const char*>& kit) {
    GridsOf(*FullDoll(kit), pockets);
    for (const char* name : kit) {
      std::unique_ptr<Item> it(Make(name));
      int c = 1, r = 1;
      if (it) ItemCells(it.get(), &c, &r);
      cells.emplace_back(c, r);
    }
  }
  int PlaceBatch() const {
    int placed = 0;
    for (int b = 0; b < kBatch; ++b) {
      std::vector<std::vector<std::uint8_t>> grids;
      for (auto [w, h] : pockets) grids.emplace_back(std::size_t(w > 0 ? w : 1) * std::size_t(h > 0 ? h : 1), 0);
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
    }
    return placed;
  }
};

void BM_NaiveFirstFit(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  const NaiveKit naive(KitOf(state));
  for (auto _ : state) benchmark::DoNotOptimize(naive.PlaceBatch());
  state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_NaiveFirstFit)->ArgName("containers")->Arg(0)->Arg(1);

// Ours and the naive first fit on the same batch one right after the other,
// which goes first alternating, so that both meet the machine in the same
// state: their ratio holds where separate runs drift with the machine's
// load. ratio_p50 is the median of the rounds' ratios (ours / naive).
void BM_PlacementPaired(benchmark::State& state) {
  if (!Setup()) return state.SkipWithError("fixture items");
  BasicController& c = CursorController();
  const std::vector<const char*> kit = KitOf(state);
  const bool put = state.range(1) != 0;
  const NaiveKit naive(kit);
  Batch batch;
  using Clock = std::chrono::steady_clock;
  auto usSince = [](Clock::time_point t0) {
    return std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
  };
  std::vector<double> ours, theirs, ratio;
  std::size_t round = 0;
  for (auto _ : state) {
    batch.Make(kit);
    auto runOurs = [&] {
      const auto t0 = Clock::now();
      if (put)
        PutBatch(batch, c);
      else
        PlaceBatch(batch);
      ours.push_back(usSince(t0));
    };
    auto runNaive = [&] {
      const auto t0 = Clock::now();
      benchmark::DoNotOptimize(naive.PlaceBatch());
      theirs.push_back(usSince(t0));
    };
    if (round++ & 1) {
      runOurs(), runNaive();
    } else {
      runNaive(), runOurs();
    }
    ratio.push_back(ours.back() / std::max(1e-3, theirs.back()));
    batch.Clear();
  }
  if (ratio.empty()) return;
  auto median = [](std::vector<double>& v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  state.counters["ratio_p50"] = median(ratio);
  state.counters["ours_p50_us"] = median(ours);
  state.counters["naive_p50_us"] = median(theirs);
}
BENCHMARK(BM_PlacementPaired)->ArgNames({"containers", "put"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Args({1, 1});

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

// --describe: the two kits' dolls as trees, to check the fixture.
int main(int argc, char** argv) {
  if (argc > 1 && std::string(argv[1]) == "--describe") {
    if (!Setup()) return 1;
    std::printf("%s\n%s", DescribePocketSet(*FullDoll(FullestKit())).c_str(),
                DescribePocketSet(*FullDoll(ContainersKit())).c_str());
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
