/*
 * Maps strings to caller-supplied pointers through an array of chains, with the bucket picked by
 * Hash modulo a count that stays fixed after Create. Insert copies the key to the heap, takes the
 * entry from SmallBlockPool and puts it at the front of its chain. FreeEntry undoes both
 * allocations and hands the value to freeValue when one is given.
 */
#include "core/StringHashTable.h"

#include <cmath>

#include <cstdio>
#include <cstring>

#include "core/Log.h"
#include "core/SmallBlockPool.h"
#include "platform/fs/FileSystem.h"

std::uint32_t StringHashTable::Hash(std::string_view key) {
  if (key.empty()) return 0;
  // The first character counts twice: "A" starts at 65 and gives 3 * 65 + 65 = 260; "AB" goes on
  // to 3 * 260 + 66 = 846.
  std::uint32_t h = static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(key[0])));
  for (char c : key) h = 3u * h + static_cast<std::uint32_t>(static_cast<std::int32_t>(static_cast<signed char>(c)));
  return h;
}

StringHashTable::StringHashTable(int buckets)
    : buckets_(std::make_unique<StringHashEntry*[]>(std::size_t(buckets))), bucketCount_(buckets) {}

// Releases only the bucket array; Destroy has to free the entries first.
StringHashTable::~StringHashTable() = default;

StringHashTable* StringHashTable::Create(int buckets) {
  if (buckets < 1) {
    LogMessage(5, "StringHashTable: %d buckets asked for; using 1", buckets);
    // BucketOf takes the hash modulo the bucket count, so it must not be 0.
    buckets = 1;
  }
  return new StringHashTable(buckets);
}

void StringHashTable::FreeEntry(StringHashEntry* e, FreeValueFn freeValue) {
  if (freeValue) freeValue(e->value);
  delete[] e->key;
  SmallBlockPool::Free(e);
}

void StringHashTable::Destroy(StringHashTable*& table, FreeValueFn freeValue) {
  if (!table) return;
  for (int b = 0; b < table->bucketCount_; ++b) {
    StringHashEntry* e = table->buckets_[b];
    while (e) {
      StringHashEntry* next = e->next;
      FreeEntry(e, freeValue);
      e = next;
    }
  }
  delete table;
  table = nullptr;
}

void StringHashTable::Insert(std::string_view key, void* value) {
  char* copy = new char[key.size() + 1];
  std::memcpy(copy, key.data(), key.size());
  copy[key.size()] = '\0';
  auto* e = static_cast<StringHashEntry*>(SmallBlockPool::Alloc(sizeof(StringHashEntry)));
  int b = BucketOf(key);
  e->key = copy;
  e->value = value;
  e->next = buckets_[b];
  buckets_[b] = e;
  ++count_;
}

StringHashEntry* StringHashTable::Find(std::string_view key) const {
  for (StringHashEntry* e = buckets_[BucketOf(key)]; e; e = e->next)
    if (key == e->key) return e;
  return nullptr;
}

bool StringHashTable::Remove(std::string_view key, FreeValueFn freeValue) {
  // link addresses the pointer that leads to the entry, so the head and later entries are unlinked
  // the same way.
  for (StringHashEntry** link = &buckets_[BucketOf(key)]; *link; link = &(*link)->next) {
    if (key == (*link)->key) {
      StringHashEntry* e = *link;
      *link = e->next;
      --count_;
      FreeEntry(e, freeValue);
      return true;
    }
  }
  return false;
}

int StringHashTable::RemoveIf(FreeValueFn freeValue, PredicateFn pred) {
  int removed = 0;
  for (int b = 0; b < bucketCount_; ++b) {
    StringHashEntry* e = buckets_[b];
    if (e && pred && pred(e->value)) {
      buckets_[b] = e->next;
      --count_;
      FreeEntry(e, freeValue);
      ++removed;
    }
  }
  return removed;
}

void StringHashTable::ChainStatistics(double* mean, double* deviation) const {
  double sum = 0, squares = 0;
  for (int b = 0; b < bucketCount_; ++b) {
    int n = 0;
    for (StringHashEntry* e = buckets_[b]; e; e = e->next) ++n;
    sum += n;
    squares += double(n) * n;
  }
  double m = bucketCount_ > 0 ? sum / bucketCount_ : 0;
  // Two chains of lengths 0 and 2 give mean 1 and variance 4 / 2 - 1 = 1.
  double variance = bucketCount_ > 0 ? squares / bucketCount_ - m * m : 0;
  if (mean) *mean = m;
  // Rounding can push the variance slightly below 0, where sqrt would give NaN.
  if (deviation) *deviation = variance > 0 ? std::sqrt(variance) : 0;
}
