#include "core/SmallBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace {

// A pool with a small arena so that running out of it is cheap to reach.
struct TestPool {
  alignas(16) unsigned char arena[1024];
  SmallBlockPool pool{arena, sizeof arena, 4096};
  ~TestPool() { EXPECT_TRUE(pool.Rewind()); }
};

bool Aligned(void* p) { return reinterpret_cast<std::uintptr_t>(p) % SmallBlockPool::kAlignment == 0; }
bool InArena(TestPool& t, void* p) {
  auto* c = static_cast<unsigned char*>(p);
  return c >= t.arena && c < t.arena + sizeof t.arena;
}

TEST(SmallBlockPool, SizeClassesFollowQuartersOfTheSize) {
  struct Case {
    std::size_t size;
    int sizeClass;
  } cases[] = {{0, 0}, {3, 0}, {4, 1}, {7, 1}, {24, 6}, {251, 62}, {252, 63}, {100000, 63}};
  for (auto& c : cases) EXPECT_EQ(SmallBlockPool::ClassOf(c.size), c.sizeClass) << c.size;
  for (int c = 0; c < SmallBlockPool::kClassCount; ++c) {
    EXPECT_GE(SmallBlockPool::Capacity(c), std::size_t(4 * c + 3));
    EXPECT_GE(SmallBlockPool::Capacity(c), sizeof(std::uint64_t));
  }
}

TEST(SmallBlockPool, PayloadsAreAlignedAndTagged) {
  TestPool t;
  std::vector<void*> blocks;
  for (std::size_t size : {0, 1, 3, 4, 17, 24, 63, 100, 251, 252, 4000}) {
    void* p = t.pool.Allocate(size);
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(Aligned(p)) << size;
    EXPECT_EQ(static_cast<unsigned char*>(p)[-1], size > 251 ? SmallBlockPool::kHeapTag : size / 4) << size;
    std::memset(p, 0xAB, size);  // the whole request is usable without touching a neighbour's tag
    blocks.push_back(p);
  }
  for (void* p : blocks) EXPECT_NE(static_cast<unsigned char*>(p)[-1], 0xAB);
  EXPECT_EQ(t.pool.LiveCount(SmallBlockPool::kClassCount), 2);
  for (void* p : blocks) t.pool.Release(p);
  for (int c = 0; c <= SmallBlockPool::kClassCount; ++c) EXPECT_EQ(t.pool.LiveCount(c), 0) << c;
}

TEST(SmallBlockPool, FreedBlocksAreReusedOnlyBySameClass) {
  TestPool t;
  void* a = t.pool.Allocate(20);  // class 5
  t.pool.Release(a);
  void* b = t.pool.Allocate(24);  // class 6: a new block
  EXPECT_NE(a, b);
  void* c = t.pool.Allocate(23);  // class 5 again: the freed block
  EXPECT_EQ(a, c);
  // Free lists are last in, first out and hold 64-bit links.
  void* d = t.pool.Allocate(22);
  t.pool.Release(c);
  t.pool.Release(d);
  EXPECT_EQ(t.pool.Allocate(21), d);
  EXPECT_EQ(t.pool.Allocate(21), c);
  t.pool.Release(b);
  t.pool.Release(c);
  t.pool.Release(d);
}

TEST(SmallBlockPool, ArenaRunsOutIntoHeapChunks) {
  TestPool t;
  std::vector<void*> blocks;
  // 1024-byte arena: the first payload sits 16 bytes in, 256-byte blocks.
  for (int i = 0; i < 3; ++i) blocks.push_back(t.pool.Allocate(250));
  for (void* p : blocks) EXPECT_TRUE(InArena(t, p));
  EXPECT_EQ(t.pool.HeapChunkCount(), 0);
  // 1024 - 16 - 768 = 240 bytes left: a 256-byte block no longer fits.
  void* big = t.pool.Allocate(250);
  EXPECT_FALSE(InArena(t, big));
  EXPECT_EQ(t.pool.HeapChunkCount(), 1);
  // Later requests of every class continue in the chunk, not the arena's rest.
  void* small = t.pool.Allocate(1);
  EXPECT_FALSE(InArena(t, small));
  EXPECT_EQ(static_cast<unsigned char*>(small) - static_cast<unsigned char*>(big), 256);
  // A full chunk takes another.
  for (int i = 0; i < 20; ++i) blocks.push_back(t.pool.Allocate(200));
  EXPECT_GE(t.pool.HeapChunkCount(), 2);
  for (void* p : blocks) EXPECT_TRUE(Aligned(p));
  blocks.push_back(big);
  blocks.push_back(small);
  for (void* p : blocks) t.pool.Release(p);
}

TEST(SmallBlockPool, RewindIsRefusedWhileBlocksAreLive) {
  TestPool t;
  void* p = t.pool.Allocate(10);
  EXPECT_FALSE(t.pool.Rewind());
  t.pool.Release(p);
  EXPECT_TRUE(t.pool.Rewind());
  // After a rewind the old free list is gone: the arena is cut again from its start.
  void* q = t.pool.Allocate(40);
  EXPECT_EQ(static_cast<unsigned char*>(q), t.arena + 16);
  t.pool.Release(q);
}

TEST(SmallBlockPool, ProgramPoolServesRecords) {
  struct Record {
    double d;
    long double ld;
    int n;
  };
  Record* r = PoolNew<Record>(Record{1.5, 2.5L, 7});
  EXPECT_TRUE(Aligned(r));
  EXPECT_EQ(r->n, 7);
  PoolDelete(r);
  PoolDelete<Record>(nullptr);
  SmallBlockPool::Free(nullptr);
}

}  // namespace

#if defined(__SANITIZE_ADDRESS__)
// Freed blocks are poisoned, so the sanitizer build still catches a use after
// free of a pooled record.
TEST(SmallBlockPoolDeathTest, SanitizerSeesUseAfterFree) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        auto* p = static_cast<volatile char*>(SmallBlockPool::Alloc(40));
        SmallBlockPool::Free(const_cast<char*>(p));
        p[20] = 1;
      },
      "use-after-poison");
}
#endif
