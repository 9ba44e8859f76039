// Pack-entry decoding speed next to zlib's inflate of the same bytes, and
// entry lookups with realistic resource names.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Percentiles.h"
#include "core/Random.h"
#include "packages/PackArchive.h"
#include "packages/PackDecoder.h"
#include "packages/PackEncoder.h"
#include "packages/PackWriter.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// About 4 MB of what packs hold: keyword text with repeats, and picture-like
// rows of slowly changing bytes (a sixteenth of it in a smoke run).
const Bytes& Sample() {
  // Built on the first call and kept for the whole run. The benchmarks fetch it before their timed
  // loops, so building it is not measured.
  static const Bytes data = [] {
    static const char* words[] = {"Weapon ",   "\"AK-74\" ", "Damage ", "RND 3 7\r\n", "MEDIA\\Actors\\",
                                  "Skin.tga ", "{\r\n",      "}\r\n",   "Speed 1.25 ", "Accuracy 0.8\r\n"};
    // A fixed seed gives the same bytes on every run, so ratios and speeds can be compared between
    // runs.
    SeedRandom(42);
    Bytes b;
    const std::size_t half = std::size_t(bench::Sized(2 << 20, 128 << 10));
    // Whole words are added, so the text may run a few bytes past half; the rows below then fill
    // up to exactly 2 * half.
    while (b.size() < half) {
      const char* w = words[RandomInt(10)];
      while (*w) b.push_back(std::uint8_t(*w++));
      if (RandomInt(8) == 0) b.push_back(std::uint8_t('0' + RandomInt(10)));
    }
    std::uint8_t v = 128;
    while (b.size() < 2 * half) {
      // Each byte moves by -2 to +2 from the one before: from 128, a draw of 4 gives 130 and a
      // draw of 0 gives 126. The cast wraps at the ends, so 255 + 2 becomes 1.
      v = std::uint8_t(v + RandomInt(5) - 2);
      b.push_back(v);
    }
    return b;
  }();
  return data;
}

void Decode(benchmark::State& state) {
  const int method = int(state.range(0));
  const Bytes& data = Sample();
  Bytes packed;
  // Packing happens once, outside the timed loop, and the output block is allocated up front, so
  // the loop times decoding alone.
  PackEncode(method, data.data(), data.size(), packed);
  Bytes out(data.size());
  for (auto _ : state) {
    // Source, sink and decoder are made anew for each pass, so each one decodes the entry from its
    // first byte; their setup is part of the measured time.
    PackSource src(packed.data(), packed.size());
    PackSink sink(out.data(), out.size(), false);
    PackDecoder dec(src, sink, out.size());
    if (!dec.Decode(method)) state.SkipWithError(dec.Error().c_str());
    benchmark::DoNotOptimize(out.data());
  }
  // The rate counts decoded bytes, not packed ones, as ZlibInflate does, so the two can be read
  // side by side. The ratio is packed over plain size: 1 MB for 4 MB would show as 0.25.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
  state.counters["ratio"] = double(packed.size()) / double(data.size());
}
BENCHMARK(Decode)->ArgName("method")->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

// 64 MB, more than a cache holds, so that a stored entry measures memory and
// not a copy between cache lines (1 MB in a smoke run).
const Bytes& LargeSample() {
  static const Bytes data = [] {
    Bytes b;
    const Bytes& s = Sample();
    const std::size_t size = std::size_t(bench::Sized(64 << 20, 1 << 20));
    // Size is checked only between whole copies of the sample: 16 copies of 4 MB make 64 MB, and
    // in a smoke run 4 of 256 KB make 1 MB. Copy k has k added to each byte, modulo 256, so the
    // copies are not identical.
    for (std::uint8_t k = 0; b.size() < size; ++k)
      for (std::uint8_t c : s) b.push_back(std::uint8_t(c + k));
    return b;
  }();
  return data;
}

void DecodeStoredLarge(benchmark::State& state) {
  const Bytes& data = LargeSample();
  Bytes out(data.size());
  for (auto _ : state) {
    // A stored entry's packed form is the plain bytes themselves, so the sample is handed to the
    // decoder without an encoding step.
    PackSource src(data.data(), data.size());
    PackSink sink(out.data(), out.size(), false);
    PackDecoder dec(src, sink, out.size());
    if (!dec.Decode(0)) state.SkipWithError(dec.Error().c_str());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}
BENCHMARK(DecodeStoredLarge)->Unit(benchmark::kMillisecond);

// The game's two ways of taking an entry out of an archive on disk: into
// memory, and into a file as extraction does. Stored entries are the large
// sample, packed ones the 4 MB sample.
struct DiskArchive {
  std::filesystem::path dir;
  PackArchive archive;
  DiskArchive() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sqbench_XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    PackWriter w((dir / "disk").string());
    // Entries are named after their method, "m0.bin", "m1.bin" and "m4.bin". The two disk
    // benchmarks rebuild these names from their argument, so a new Arg there needs an entry here.
    w.Add("m0.bin", LargeSample().data(), LargeSample().size(), 0);
    for (int m : {1, 4}) w.Add("m" + std::to_string(m) + ".bin", Sample().data(), Sample().size(), m);
    // The writer has to finish the archive before it is opened for reading from the same path.
    w.Finish();
    archive.Open((dir / "disk").string());
  }
  ~DiskArchive() {
    // The archive is closed before its folder is removed. The error_code overload keeps a failed
    // removal from throwing out of the destructor.
    archive.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

DiskArchive& Disk() {
  // Shared by both disk benchmarks and destroyed at program exit, which removes the folder.
  static DiskArchive d;
  return d;
}

void ReadEntryFromDisk(benchmark::State& state) {
  DiskArchive& d = Disk();
  const std::string name = "m" + std::to_string(state.range(0)) + ".bin";
  Bytes out;
  for (auto _ : state) {
    if (!d.archive.ReadEntry(name, out)) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(out.data());
  }
  // The size comes from the last entry read, since method 0 reads the large sample and the others
  // the 4 MB one.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(out.size()));
}
BENCHMARK(ReadEntryFromDisk)->ArgName("method")->Arg(0)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

void ExtractToFile(benchmark::State& state) {
  DiskArchive& d = Disk();
  const std::string name = "m" + std::to_string(state.range(0)) + ".bin";
  // The target lies in the archive's own folder, so it goes away with it. Each pass after the
  // first writes to a path that already exists.
  const std::string target = (d.dir / "out.bin").string();
  std::int64_t size = 0;
  for (auto _ : state) {
    if (!d.archive.ExtractToFile(name, target)) state.SkipWithError("extract failed");
    size = std::int64_t(std::filesystem::file_size(target));
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * size);
}
BENCHMARK(ExtractToFile)->ArgName("method")->Arg(0)->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

// The yardstick: zlib at its default level, inflated into the same block.
void ZlibInflate(benchmark::State& state) {
  const Bytes& data = Sample();
  // compressBound gives the worst-case size for the buffer. compress2 takes packedSize as the
  // capacity and overwrites it with the real length, to which the buffer is then cut.
  uLongf packedSize = compressBound(uLong(data.size()));
  Bytes packed(packedSize);
  compress2(packed.data(), &packedSize, data.data(), uLong(data.size()), Z_DEFAULT_COMPRESSION);
  packed.resize(packedSize);
  Bytes out(data.size());
  for (auto _ : state) {
    // uncompress reads outSize as the room available and writes back the decoded length, so it is
    // set again for each pass.
    uLongf outSize = uLongf(out.size());
    if (uncompress(out.data(), &outSize, packed.data(), uLong(packed.size())) != Z_OK)
      state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
  state.counters["ratio"] = double(packed.size()) / double(data.size());
}
BENCHMARK(ZlibInflate)->Unit(benchmark::kMillisecond);

void Encode(benchmark::State& state) {
  const int method = int(state.range(0));
  const Bytes& data = Sample();
  Bytes packed;
  for (auto _ : state) {
    PackEncode(method, data.data(), data.size(), packed);
    benchmark::DoNotOptimize(packed.data());
  }
  // Counted in plain input bytes, so the methods compare by how fast they consume data, whatever
  // size they pack it to.
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(data.size()));
}
BENCHMARK(Encode)->ArgName("method")->Arg(4)->Arg(1)->Unit(benchmark::kMillisecond);

// An archive of a few thousand media names, as a media package holds them.
struct MediaArchive {
  std::filesystem::path dir;
  PackArchive archive;
  // Both lists are filled in step, one hit and one miss for each stored entry.
  std::vector<std::string> hits, misses;

  MediaArchive() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "sqbench_XXXXXX").string();
    dir = ::mkdtemp(tmpl.data());
    static const char* kinds[] = {"Monsters", "Mercs", "Civilians", "Animals"};
    static const char* files[] = {"Skin.tga", "Skin_LOD1.tga", "Face.tga", "Body.bin", "Head.bin", "Anim.sqp"};
    PackWriter w((dir / "media0").string());
    // One byte of content is enough, as only the names matter to a lookup.
    const std::uint8_t byte = 0;
    // 4 kinds x 120 folders x 6 files make 2,880 entries.
    for (int k = 0; k < 4; ++k)
      for (int m = 0; m < 120; ++m)
        for (const char* f : files) {
          char name[128];
          // %02d pads to at least two digits: 7 gives "Merc07", 119 gives "Merc119".
          std::snprintf(name, sizeof name, "MEDIA\\Actors\\%s\\Merc%02d\\%s", kinds[k], m, f);
          w.Add(name, &byte, 1, 0);
          // Lookups come in the game's mixed spellings.
          std::string asked = name;
          // Odd folders are asked for as "Media\Actors\...", so half of the hits differ in case
          // from the stored name.
          if (m % 2) asked.replace(0, 5, "Media");
          hits.push_back(asked);
          // A miss is a full stored name with ".dds" added. No entry ends that way, yet it shares
          // its whole length with a real one, which is harder to reject than an unrelated name.
          misses.push_back(std::string(name) + ".dds");
        }
    w.Finish();
    archive.Open((dir / "media0").string());
  }
  ~MediaArchive() {
    archive.Close();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
};

MediaArchive& Media() {
  static MediaArchive m;
  return m;
}

void LookupHit(benchmark::State& state) {
  MediaArchive& m = Media();
  std::size_t i = 0;
  for (auto _ : state) {
    // Handing the result to DoNotOptimize keeps the compiler from dropping a lookup whose answer
    // is not used.
    benchmark::DoNotOptimize(m.archive.Find(m.hits[i]));
    // The names are asked for in turn, so the loop does not repeat one lookup. Wrapping by
    // comparison avoids a division, which would show in so short a loop.
    if (++i == m.hits.size()) i = 0;
  }
  state.counters["entries"] = double(m.archive.Count());
}
BENCHMARK(LookupHit);

void LookupMiss(benchmark::State& state) {
  MediaArchive& m = Media();
  std::size_t i = 0;
  for (auto _ : state) {
    // Walks the misses in the same order as LookupHit walks the hits, so the two timings differ by
    // the names asked for and not by the pattern of access.
    benchmark::DoNotOptimize(m.archive.Find(m.misses[i]));
    if (++i == m.misses.size()) i = 0;
  }
}
BENCHMARK(LookupMiss);

}  // namespace
