// Keyword text reading (plain, scrambled, streamed) and the scrambler's speed.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/Scrambler.h"
#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"

namespace {

// About 6 MB shaped like the item and actor definition files: keys, numbers,
// quoted names, RND ranges, comments of both kinds, CR LF line ends.
const std::string& KeywordFile() {
  // Built on the first call and kept, so the benchmarks that call this share one string and none
  // builds it inside its timed loop.
  static const std::string text = [] {
    std::string t;
    char line[256];
    // The size is tested only between records, so the text runs slightly past 6 MiB and ends on a
    // whole END_Item record.
    for (int i = 0; t.size() < 6u * 1024 * 1024; ++i) {
      // For i = 45 the record holds Weight 6.5, Damage RND 5 20, Weapon045 and Pos 11.25 -1.5 6;
      // the upper damage bound is always 15 above the lower.
      std::snprintf(line, sizeof line,
                    "// item %d\r\nItem  %d\r\nName  \"Rifle model %d\"\r\nWeight  %g  /* kg */\r\n"
                    "Damage  RND %d %d\r\nModel  MEDIA\\Items\\Weapon%03d.bin\r\nPos  %g %g %g\r\nEND_Item\r\n",
                    i, i, i, 3.5 + i % 7, i % 40, i % 40 + 15, i % 1000, i * 0.25, -1.5, i % 13 * 1.0);
      t += line;
    }
    return t;
  }();
  return text;
}

// Reads until ReadToken returns zero or less, which uses the reader up; callers therefore
// construct a new one for each pass.
std::size_t CountTokens(TextReader& r) {
  char token[256];
  std::size_t n = 0;
  while (r.ReadToken(token, sizeof token) > 0) ++n;
  return n;
}

void BM_TextReaderPlain(benchmark::State& state) {
  const std::string& text = KeywordFile();
  std::size_t tokens = 0;
  for (auto _ : state) {
    TextReader r(text.data(), text.size(), false);
    tokens = CountTokens(r);
    benchmark::DoNotOptimize(tokens);
  }
  // The count comes from the last pass but stands for each of them, since every pass reads the
  // same text.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextReaderPlain)->Unit(benchmark::kMillisecond);

void BM_TextReaderScrambled(benchmark::State& state) {
  // A copy of its own, because the scrambling happens in place and the other benchmarks need the
  // shared text plain.
  std::string block = KeywordFile();
  ScrambleBytes(block.data(), block.size(), kDataFileScrambleState);
  std::size_t tokens = 0;
  for (auto _ : state) {
    TextReader r(block.data(), block.size(), true);  // descrambles a copy each time
    tokens = CountTokens(r);
    benchmark::DoNotOptimize(tokens);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * block.size()));
}
BENCHMARK(BM_TextReaderScrambled)->Unit(benchmark::kMillisecond);

void BM_TextReaderStream(benchmark::State& state) {
  const std::string& text = KeywordFile();
  const std::string path = plat::fs::TempNameFor("/tmp/sq_bench_text");
  plat::fs::WriteAtomic(path, text.data(), text.size());
  std::size_t tokens = 0;
  for (auto _ : state) {
    // Opened anew in each pass, so the time includes opening the file as well as reading it.
    TextReader r(path, false);
    tokens = CountTokens(r);
    benchmark::DoNotOptimize(tokens);
  }
  // Removed only after the loop, since each pass opens the path again.
  plat::fs::Remove(path);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * tokens));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_TextReaderStream)->Unit(benchmark::kMillisecond);

// Reading typed values as the definition readers do.
void BM_TextReaderValues(benchmark::State& state) {
  const std::string& text = KeywordFile();
  std::size_t items = 0;
  for (auto _ : state) {
    TextReader r(text.data(), text.size(), false);
    char name[64];
    // Reset in each pass, because the total below multiplies one pass's count by the iterations.
    items = 0;
    float sum = 0;
    // The calls in the body follow the field order KeywordFile writes; a field added or moved
    // there must be matched here.
    while (r.IsKeyword("Item", true)) {
      // Adds one per record, as the generated numbers start at 0.
      items += r.ReadInt() >= 0;
      r.SkipKeyword("Name");
      r.ReadQuoted(name, sizeof name);
      r.SkipKeyword("Weight");
      sum += r.ReadFloat();
      r.SkipKeyword("Damage");
      sum += static_cast<float>(r.ReadIntRange(true));
      r.SkipKeyword("Model");
      r.SkipToken();
      r.SkipKeyword("Pos");
      Vec3 v;
      r.ReadVector(&v);
      sum += v.x;
      r.SkipKeyword("END_Item");
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * items));
}
BENCHMARK(BM_TextReaderValues)->Unit(benchmark::kMillisecond);

void BM_Scramble(benchmark::State& state) {
  std::vector<std::uint8_t> data(static_cast<std::size_t>(state.range(0)));
  // The cast keeps the low byte: i = 9 gives 286, stored as 30.
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 31 + 7);
  std::uint32_t s = kDataFileScrambleState;
  for (auto _ : state) {
    // The returned state feeds the next pass, which scrambles the previous pass's output again.
    s = ScrambleBytes(data.data(), data.size(), s);
    benchmark::DoNotOptimize(s);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_Scramble)->Arg(4096)->Arg(4 << 20);

}  // namespace
