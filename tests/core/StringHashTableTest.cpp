/*
 * Checks a chained hash table that maps strings to untyped pointers: its hash values, shadowing of
 * equal keys, removal and chain statistics. The payloads are small integers cast to pointers, so
 * they can be compared but not followed. Free callbacks are counted in a global, which the fixture
 * sets to zero before its tests run. The fixture owns one table and destroys it afterwards; a test
 * may destroy it earlier, because Destroy sets the caller's pointer to null and accepts null.
 */
#include "core/StringHashTable.h"

#include <gtest/gtest.h>
#include <cmath>

#include <string>

#include "support/TestSupport.h"

namespace {

int g_freed = 0;
void CountFree(void*) { ++g_freed; }

void* Payload(int n) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(n)); }

class StringHashTableTest : public ::testing::Test {
 protected:
  void SetUp() override { g_freed = 0; }
  void TearDown() override { StringHashTable::Destroy(table_); }
  StringHashTable* table_ = StringHashTable::Create(131);
};

TEST(StringHash, MatchesTheRecurrence) {
  EXPECT_EQ(StringHashTable::Hash(""), 0u);
  EXPECT_EQ(StringHashTable::Hash("A"), 4u * 'A');
  EXPECT_NE(StringHashTable::Hash("ab"), StringHashTable::Hash("ba"));
  // "ab": h = 'a'; h = 3h + 'a' = 4*97; h = 3h + 'b' = 12*97 + 98.
  EXPECT_EQ(StringHashTable::Hash("ab"), 12u * 97 + 98);
  // High bytes are signed (Windows-1251 letters): 0xC0 counts as -64.
  EXPECT_EQ(StringHashTable::Hash("\xC0"), static_cast<std::uint32_t>(-256));
  // Long keys wrap in 32 bits without trouble.
  std::string longKey(5000, 'z');
  auto* t = StringHashTable::Create(5033);
  EXPECT_LT(t->BucketOf(longKey), 5033);
  StringHashTable::Destroy(t);
  EXPECT_EQ(t, nullptr);
}

TEST_F(StringHashTableTest, NewerKeyShadowsOlderUntilRemoved) {
  table_->Insert("MEDIA\\GUN.X", Payload(1));
  table_->Insert("MEDIA\\GUN.X", Payload(2));
  ASSERT_NE(table_->Find("MEDIA\\GUN.X"), nullptr);
  EXPECT_EQ(table_->FindPtr("MEDIA\\GUN.X"), Payload(2));
  EXPECT_EQ(table_->Count(), 2);
  // Equal keys are separate entries, so this takes out just the newer one, Payload(2), and the
  // older one is found again.
  EXPECT_TRUE(table_->Remove("MEDIA\\GUN.X", CountFree));
  EXPECT_EQ(g_freed, 1);
  EXPECT_EQ(table_->FindPtr("MEDIA\\GUN.X"), Payload(1));
  EXPECT_TRUE(table_->Remove("MEDIA\\GUN.X"));
  EXPECT_EQ(table_->Find("MEDIA\\GUN.X"), nullptr);
  EXPECT_FALSE(table_->Remove("MEDIA\\GUN.X"));
  EXPECT_EQ(table_->Count(), 0);
}

TEST_F(StringHashTableTest, KeysAreExactAndCopied) {
  std::string key = "Textures\\Wall";
  table_->Insert(key, Payload(5));
  key[0] = 'X';  // the table keeps its own copy
  EXPECT_EQ(table_->FindPtr("Textures\\Wall"), Payload(5));
  EXPECT_EQ(table_->Find("TEXTURES\\WALL"), nullptr);
  EXPECT_EQ(table_->Find("Textures\\Wal"), nullptr);
  table_->Insert("", Payload(6));
  EXPECT_EQ(table_->FindPtr(""), Payload(6));
}

TEST_F(StringHashTableTest, ChainsFindEveryKeyAndRemoveIfLooksOncePerBucket) {
  // Many keys so that buckets hold chains.
  for (int i = 0; i < 500; ++i) table_->Insert("key" + std::to_string(i), Payload(i + 1));
  for (int i = 0; i < 500; i += 37) EXPECT_EQ(table_->FindPtr("key" + std::to_string(i)), Payload(i + 1));

  int before = table_->Count();
  // The predicate accepts everything, yet at most one entry per bucket goes, so longer chains keep
  // the rest for the Destroy below.
  int removed = table_->RemoveIf(CountFree, [](void*) { return true; });
  EXPECT_EQ(g_freed, removed);
  EXPECT_LE(removed, table_->BucketCount());  // one look per bucket
  EXPECT_EQ(table_->Count(), before - removed);

  // Starting again from zero makes the count cover just the entries that Destroy hands to the
  // callback.
  g_freed = 0;
  int left = table_->Count();
  StringHashTable::Destroy(table_, CountFree);
  EXPECT_EQ(g_freed, left);
}

TEST(StringHashTableMissing, MissingTableAnswersNone) {
  StringHashTable* none = nullptr;
  StringHashTable::Insert(none, "x", Payload(1));
  EXPECT_EQ(StringHashTable::Find(none, "x"), nullptr);
  StringHashTable::Destroy(none);
}

}  // namespace

TEST(StringHashTableStatsTest, ChainLengthsGiveTheMeanAndTheSpread) {
  StringHashTable* table = StringHashTable::Create(4);
  double mean = -1, deviation = -1;
  // Both results start at -1, so an empty table has to write the zeros itself.
  table->ChainStatistics(&mean, &deviation);
  EXPECT_EQ(mean, 0);
  EXPECT_EQ(deviation, 0);
  // Chains of the lengths the keys' buckets give.
  int lengths[4] = {};
  for (const char* key : {"alpha", "beta", "gamma", "delta", "epsilon", "zeta"}) {
    table->Insert(key, nullptr);
    ++lengths[table->BucketOf(key)];
  }
  // Six keys in four buckets give a mean of 1.5. The deviation divides by the bucket count, not by
  // one less: chains of 3, 1, 1 and 1 would give squares of 3 and a deviation of sqrt(0.75).
  double expectMean = 6.0 / 4, squares = 0;
  for (int n : lengths) squares += (n - expectMean) * (n - expectMean);
  table->ChainStatistics(&mean, &deviation);
  EXPECT_DOUBLE_EQ(mean, expectMean);
  EXPECT_NEAR(deviation, std::sqrt(squares / 4), 1e-12);
  StringHashTable::Destroy(table);
}
