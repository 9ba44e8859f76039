// String-keyed chained hash table of pointers: reader constants, pack indexes,
// texture, sound and model caches. Keys are compared exactly (callers that want
// case-blind lookup upper-case their keys). A key inserted twice shadows the
// older entry: Find returns the newest, Remove uncovers the older one.
#pragma once
#include <cstdint>
#include <memory>
#include <string_view>

struct StringHashEntry {
  char* key;  // own copy, NUL-terminated
  void* value;
  StringHashEntry* next;
};

class StringHashTable {
 public:
  using FreeValueFn = void (*)(void* value);
  using PredicateFn = bool (*)(void* value);

  static StringHashTable* Create(int buckets);
  // Frees every entry (calling freeValue on each value when given) and the table; table becomes null.
  static void Destroy(StringHashTable*& table, FreeValueFn freeValue = nullptr);

  // Forms that accept a missing table: Find answers none, Insert does nothing.
  static void Insert(StringHashTable* table, std::string_view key, void* value) {
    if (table) table->Insert(key, value);
  }
  static StringHashEntry* Find(const StringHashTable* table, std::string_view key) {
    return table ? table->Find(key) : nullptr;
  }

  void Insert(std::string_view key, void* value);
  StringHashEntry* Find(std::string_view key) const;
  // Convenience: the value of Find, or null.
  void* FindPtr(std::string_view key) const {
    StringHashEntry* e = Find(key);
    return e ? e->value : nullptr;
  }
  // Removes the newest entry with key; false when there is none.
  bool Remove(std::string_view key, FreeValueFn freeValue = nullptr);
  // Looks at the first entry of each bucket once and removes it when pred accepts its value.
  int RemoveIf(FreeValueFn freeValue, PredicateFn pred);

  // Walks every entry, bucket by bucket, newest first within a bucket.
  template <class F>
  void ForEach(F&& f) const {
    for (int b = 0; b < bucketCount_; ++b)
      for (StringHashEntry* e = buckets_[b]; e; e = e->next) f(*e);
  }

  int BucketCount() const { return bucketCount_; }
  int Count() const { return count_; }
  // The mean chain length over every bucket and its standard deviation.
  void ChainStatistics(double* mean, double* deviation) const;

  // h = first character, then h = 3h + c for every character (signed bytes, 32-bit wrap).
  static std::uint32_t Hash(std::string_view key);
  int BucketOf(std::string_view key) const { return static_cast<int>(Hash(key) % std::uint32_t(bucketCount_)); }

 private:
  explicit StringHashTable(int buckets);
  ~StringHashTable();
  StringHashTable(const StringHashTable&) = delete;
  StringHashTable& operator=(const StringHashTable&) = delete;
  static void FreeEntry(StringHashEntry* e, FreeValueFn freeValue);

  std::unique_ptr<StringHashEntry*[]> buckets_;
  int bucketCount_;
  int count_ = 0;
};
