// The save set on the disk beside the plain ways of writing the same bytes:
// a save-shaped text (main part, a sector store, an actor store) composed,
// scrambled and committed as a set (temporaries, fsync, journal, renames)
// against one synced write and rename of the same bytes (the yardstick) and
// a write without fsync; and the load's split of the same save beside
// descrambling and tokenising it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Paired.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "save/SaveSet.h"
#include "save/SaveStores.h"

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

}  // namespace
