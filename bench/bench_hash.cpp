// String hash table lookups with resource names as the caches see them, and
// the small-block pool against the general heap.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "core/StringHashTable.h"

namespace {

// Upper-cased names shaped like the pack indexes and the texture cache keys.
std::vector<std::string> ResourceNames(int count) {
  static const char* const kFolders[] = {
      "MEDIA\\TEXTURES\\WALLS\\", "MEDIA\\TEXTURES\\GROUND\\", "MEDIA\\ACTORS\\MERC_", "SOUNDS\\WEAPONS\\",
      "SOUNDS\\STEPS\\",          "INTERFACE\\HUD\\",          "MEDIA\\ITEMS\\",       "LEVELS\\SECTOR_"};
  static const char* const kKinds[] = {"BRICK", "CONCRETE", "PLANK", "RIFLE_SHOT", "GRAVEL", "PORTRAIT", "CRATE"};
  static const char* const kExts[] = {".TGA", ".BMP", ".WAV", ".X", ".SQB"};
  std::vector<std::string> names;
  names.reserve(count);
  char buf[128];
  for (int i = 0; i < count; ++i) {
    // The folder, kind and number together give back i, so no two names are equal, while the
    // extension just cycles along. For i = 61: folder 61 % 8 = 5, kind (61 / 8) % 7 = 0, number 61
    // / 56 = 1 and extension 61 % 5 = 1 give INTERFACE\HUD\BRICK_001.BMP.
    std::snprintf(buf, sizeof buf, "%s%s_%03d%s", kFolders[i % 8], kKinds[(i / 8) % 7], i / 56, kExts[i % 5]);
    names.emplace_back(buf);
  }
  return names;
}

// Finds names that are all present, one per iteration in insertion order. The arguments set how
// crowded the table is: 300 names over 131 buckets average about 2.3 a bucket, 3000 over 131 about
// 23, and 3000 over 5033 about 0.6.
void BM_HashFind(benchmark::State& state) {
  const int buckets = static_cast<int>(state.range(0));
  const int count = static_cast<int>(state.range(1));
  auto names = ResourceNames(count);
  StringHashTable* table = StringHashTable::Create(buckets);
  // The stored values point into names, so the vector must not grow or go away while the table is
  // in use.
  for (int i = 0; i < count; ++i) table->Insert(names[i], &names[i]);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table->Find(names[i]));
    // Wrapping by comparison keeps a division out of the timed loop; it relies on names not being
    // empty.
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  StringHashTable::Destroy(table);
}
// Pack indexes (131 buckets) and the texture cache (5033 buckets).
BENCHMARK(BM_HashFind)->Args({131, 300})->Args({131, 3000})->Args({5033, 3000});

void BM_HashFindMissing(benchmark::State& state) {
  auto names = ResourceNames(3000);
  StringHashTable* table = StringHashTable::Create(static_cast<int>(state.range(0)));
  for (auto& n : names) table->Insert(n, &n);
  auto missing = ResourceNames(3000);
  // Every stored name ends in an extension, so one ending in _ALT, such as BRICK_000.TGA_ALT, can
  // never match and each lookup is a miss.
  for (auto& n : missing) n += "_ALT";
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(table->Find(missing[i]));
    if (++i == missing.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
  StringHashTable::Destroy(table);
}
BENCHMARK(BM_HashFindMissing)->Arg(131)->Arg(5033);

// The standard library's map on the same names, as a yardstick.
void BM_UnorderedMapFind(benchmark::State& state) {
  auto names = ResourceNames(3000);
  std::unordered_map<std::string, void*> map;
  for (auto& n : names) map.emplace(n, &n);
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(map.find(names[i]));
    if (++i == names.size()) i = 0;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnorderedMapFind);

// Creating and destroying the table is timed along with the inserts, so the cost per item includes
// a thousandth of both.
void BM_HashInsertDestroy(benchmark::State& state) {
  auto names = ResourceNames(1000);
  for (auto _ : state) {
    StringHashTable* table = StringHashTable::Create(131);
    for (auto& n : names) table->Insert(n, &n);
    StringHashTable::Destroy(table);
  }
  // The factor must stay equal to the number of names made above.
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_HashInsertDestroy);

// A burst of list-node-sized records, then all freed (what building and
// emptying a list does).
constexpr int kBurst = 1000;

void BM_PoolAllocFree(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(kBurst);
  for (auto _ : state) {
    // The whole burst is live before the first block is freed, so one block cannot serve every
    // request in turn.
    for (auto& b : blocks) b = SmallBlockPool::Alloc(size);
    // Makes the compiler treat the stored pointers as read, so the writes to blocks cannot be
    // dropped.
    benchmark::ClobberMemory();
    for (auto* b : blocks) SmallBlockPool::Free(b);
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_PoolAllocFree)->Arg(16)->Arg(24)->Arg(100);

// Same sizes, burst and freeing order as the pool's benchmark, so the two can be compared argument
// by argument.
void BM_NewDeleteAllocFree(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  std::vector<void*> blocks(kBurst);
  for (auto _ : state) {
    for (auto& b : blocks) b = ::operator new(size);
    benchmark::ClobberMemory();
    for (auto* b : blocks) ::operator delete(b);
  }
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_NewDeleteAllocFree)->Arg(16)->Arg(24)->Arg(100);

void BM_SafeListBuildWalkClear(benchmark::State& state) {
  int values[kBurst];
  for (auto _ : state) {
    SafeList list;
    for (int& v : values) list.PushBack(&v);
    long sum = 0;
    // Next() both advances and tests, so it has to run before the first As() and the loop needs no
    // step of its own.
    for (SafeListIter it(list); it.Next();) sum += *it.As<int>();
    benchmark::DoNotOptimize(sum);
    list.Clear();
  }
  // One item here stands for a push, a visit and a removal together.
  state.SetItemsProcessed(state.iterations() * kBurst);
}
BENCHMARK(BM_SafeListBuildWalkClear);

}  // namespace
