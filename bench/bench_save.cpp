// The save set on the disk beside the plain ways of writing the same bytes:
// a save-shaped text (main part, a sector store, an actor store) composed,
// scrambled and committed as a set (temporaries, fsync, journal, renames)
// against one synced write and rename of the same bytes (the yardstick) and
// a write without fsync; and the load's split of the same save beside
// descrambling and tokenising it.
//
// And the demo game itself, headless on the recording device in a copy of
// the demo folder: the squad and the raiders of DEMO, 20 ground items, two
// sector blocks in the store and the squad's records in the actor store,
// saved by the game (SaveGame, a named save without the question) beside the
// same bytes written raw (write, fsync, rename; and without fsync), and
// loaded by the game (LoadGame, the level cached) beside descrambling and
// tokenising the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BenchGame.h"
#include "Paired.h"
#include "app/Entry.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "console/Console.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "platform/d3d/RecordingDevice.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "save/SaveSet.h"
#include "save/SaveStores.h"
#include "strategic/StrategicWorld.h"
#include "world/World.h"

namespace {

// About the demo's save: 26 actor records, 20 ground items, two sector
// blocks and eight stored actors, as keyword text.
struct SaveShape {
  std::string main, sectors, actors;
};

const SaveShape& DemoShapedSave() {
  static const SaveShape shape = [] {
    SaveShape s;
    char line[512];
    s.main = "\nVersion  \"DEMO 6.02\"\nGameType  1";
    auto record = [&line](std::string& out, int gumid) {
      std::snprintf(line, sizeof line,
                    "\nMonster  \nGUMID  %d \n\"Monsters\\soldier.act\"0 0 1.42426 0 -30.5757 0 0.0465479 -0 70 1 "
                    "1.42701 0.907429 -30.6348 0 0 0 0 0.907429 -0.0591554 0.998917 0 0.0465311 \nName  \"Actor %d\"",
                    gumid, gumid);
      out += line;
      for (int k = 0; k < 40; ++k) {
        std::snprintf(line, sizeof line, "\nKey%d  %d %g %g %g", k, gumid + k, 0.5 * k, -1.25 * k, 3.0 + k);
        out += line;
      }
      out += "\nEndOfZMonster";
    };
    s.main += "\nSavedLevel\nWorldName  \"Media.pack\\DEMO-1\"";
    for (int i = 0; i < 26; ++i) record(s.main, i);
    for (int i = 0; i < 20; ++i) {
      std::snprintf(line, sizeof line, "\nObjectData  \n0 0 1 %d SpecificData OtherInfo EndOfSpecificData", i);
      s.main += line;
    }
    s.main += "\nEndOfLevel\nMainSelected  0";
    for (int b = 0; b < 2; ++b) {
      std::snprintf(line, sizeof line, "\nWorldName  \"Media.pack\\PACK%d\"\nSectorID  %d", b, b);
      s.sectors += line;
      for (int i = 0; i < 10; ++i) record(s.sectors, 100 * (b + 1) + i);
      s.sectors += "\nEndOfLevel";
    }
    for (int i = 0; i < 8; ++i) record(s.actors, 500 + i);
    return s;
  }();
  return shape;
}

std::string BenchFolder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/sq_bench_save_XXXXXX";
    const char* made = ::mkdtemp(tmpl);
    std::string f = made ? made : "/tmp";
    std::filesystem::create_directories(f + "/Saves");
    return f;
  }();
  return folder;
}

void BM_SaveSetBesideRawWrites(benchmark::State& state) {
  const SaveShape& shape = DemoShapedSave();
  const std::string folder = BenchFolder() + "/Saves";
  const std::string text = ComposeSaveText(shape.main, shape.sectors, shape.actors);
  const std::vector<std::uint8_t> bytes = ScrambledSaveBytes(text);
  bench::Paired paired;
  paired.Add("raw_fsync_rename",
             [&](std::size_t) { plat::fs::WriteAtomic(folder + "/raw.sav", bytes.data(), bytes.size()); });
  paired.Add("raw_no_fsync", [&](std::size_t) {
    const std::string temp = folder + "/plain.sav.tmp";
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      std::rename(temp.c_str(), (folder + "/plain.sav").c_str());
    }
  });
  paired.Add("save_set", [&](std::size_t) {
    SaveSet set(folder + "/set.dsc");
    set.Add(folder + "/set.sav", ScrambledSaveBytes(ComposeSaveText(shape.main, shape.sectors, shape.actors)));
    set.SetDescription(ScrambledSaveBytes("\nSave  \"set\"\nTime  \"1 May, 2005, 09:25\"\nMoney  0"));
    set.Commit();
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  state.counters["save_bytes"] = double(bytes.size());
}
BENCHMARK(BM_SaveSetBesideRawWrites)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_LoadSplitBesideTokenising(benchmark::State& state) {
  const SaveShape& shape = DemoShapedSave();
  const std::string folder = BenchFolder() + "/Saves";
  const std::vector<std::uint8_t> bytes = ScrambledSaveBytes(ComposeSaveText(shape.main, shape.sectors, shape.actors));
  bench::Paired paired;
  paired.Add("descramble_tokenise", [&](std::size_t) {
    TextReader r(bytes.data(), bytes.size(), true);
    std::size_t n = 0;
    while (!r.ReadToken().empty()) ++n;
    benchmark::DoNotOptimize(n);
  });
  paired.Add("split_and_stores", [&](std::size_t) {
    const std::string text = DescrambledSaveText(bytes);
    const SplitSave s = SplitSaveText(text);
    WriteStore(folder + "/Temp.sav", s.sectors);
    WriteStore(folder + "/Actors.sav", s.actors);
    TextReader r(s.main.data(), s.main.size(), false);
    std::size_t n = 0;
    while (!r.ReadToken().empty()) ++n;
    benchmark::DoNotOptimize(n);
  });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
}
BENCHMARK(BM_LoadSplitBesideTokenising)->Unit(benchmark::kMillisecond)->Iterations(40);

// ---- the demo game ----

namespace fs = std::filesystem;

constexpr float kSaveBenchStep = 1.0f / 60;

struct SaveBenchGame : bench::BenchGame {
  int groundItems = 0, sectorBlocks = 0, storedActors = 0;

  SaveBenchGame() : BenchGame("save_game", {"--level", "DEMO", "--time", "12:00", "--seed", "1"}, kSaveBenchStep) {
    if (!error.empty()) return;
    Frames(60);
    if (!gConsole || !CurrentWorld() || !TheStrategicWorld()) {
      error = "no DEMO level";
      return;
    }
    for (int i = 0; i < 20; ++i) gConsole->Execute("dev_drop Bandage near Hale");
    Frames(2);
    // Two other sectors visited and left: their blocks stay in the store.
    const int base = CurrentSector();
    const SectorInfo* outpost = TheStrategicWorld()->FindSectorByPath("Media.pack\\OUTPOST");
    const SectorInfo* start = TheStrategicWorld()->FindSectorByPath("Media.pack\\StartSector");
    if (!outpost || !start) {
      error = "no OUTPOST or StartSector sector";
      return;
    }
    for (int sector : {outpost->index, start->index, base}) {
      gConsole->Execute(("dev_sector " + std::to_string(sector)).c_str());
      Frames(3);
    }
    if (CurrentSector() != base) {
      error = "the squad did not come back to DEMO";
      return;
    }
    groundItems = app->m_GroundObjects ? int(app->m_GroundObjects->Count()) : 0;
    sectorBlocks = int(SectorBlocks(ReadStore(kSectorStorePath)).size());
    storedActors = int(StoreRecords(ReadStore(kActorStorePath)).size());
  }
};

SaveBenchGame& TheSaveBenchGame() {
  static SaveBenchGame game;
  return game;
}

void DemoCounters(benchmark::State& state, const SaveBenchGame& g, std::size_t bytes) {
  state.counters["save_bytes"] = double(bytes);
  state.counters["ground_items"] = g.groundItems;
  state.counters["sector_blocks"] = g.sectorBlocks;
  state.counters["stored_actors"] = g.storedActors;
}

void BM_DemoGameSaveBesideRawWrites(benchmark::State& state) {
  SaveBenchGame& g = TheSaveBenchGame();
  if (!g.error.empty()) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  if (g.app->SaveGame("bench_demo", nullptr, 3, false) != 1) {
    state.SkipWithError("the game did not save");
    return;
  }
  std::vector<std::uint8_t> bytes;
  plat::fs::ReadWhole("Saves\\bench_demo.sav", bytes);
  bench::Paired paired;
  paired.Add("raw_fsync_rename",
             [&](std::size_t) { plat::fs::WriteAtomic("Saves\\raw.sav", bytes.data(), bytes.size()); });
  paired.Add("raw_no_fsync", [&](std::size_t) {
    const std::string temp = plat::fs::Resolve("Saves\\plain.sav.tmp");
    if (FILE* f = std::fopen(temp.c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      std::rename(temp.c_str(), plat::fs::Resolve("Saves\\plain.sav").c_str());
    }
  });
  paired.Add("game_save", [&](std::size_t) { g.app->SaveGame("bench_demo", nullptr, 3, false); });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  DemoCounters(state, g, bytes.size());
}
BENCHMARK(BM_DemoGameSaveBesideRawWrites)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_DemoGameLoadBesideTokenising(benchmark::State& state) {
  SaveBenchGame& g = TheSaveBenchGame();
  if (!g.error.empty()) {
    state.SkipWithError(g.error.c_str());
    return;
  }
  if (g.app->SaveGame("bench_demo_load", nullptr, 3, false) != 1) {
    state.SkipWithError("the game did not save");
    return;
  }
  std::vector<std::uint8_t> bytes;
  plat::fs::ReadWhole("Saves\\bench_demo_load.sav", bytes);
  // The level is cached after the first load.
  g.app->LoadGame("Saves\\bench_demo_load.sav");
  bench::Paired paired;
  paired.Add("descramble_tokenise", [&](std::size_t) {
    std::vector<std::uint8_t> read;
    plat::fs::ReadWhole("Saves\\bench_demo_load.sav", read);
    TextReader r(read.data(), read.size(), true);
    std::size_t n = 0;
    while (!r.ReadToken().empty()) ++n;
    benchmark::DoNotOptimize(n);
  });
  paired.Add("game_load", [&](std::size_t) { g.app->LoadGame("Saves\\bench_demo_load.sav"); });
  std::size_t round = 0;
  for (auto _ : state) paired.Round(round++, 1);
  paired.Report(state);
  DemoCounters(state, g, bytes.size());
  if (!CurrentWorld()) state.SkipWithError("the loaded game has no level");
}
BENCHMARK(BM_DemoGameLoadBesideTokenising)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace
