/*
 * Checks how a CollisionWorld maps positions to grid cells, takes its bounds from object boxes,
 * turns objects into keys and back, and loads triangles from bytes. The tests with triangles lay
 * out quads in a TestLevel, write them to a vector pool and a triangle member, in some cases
 * overwrite chosen bytes, and load the result into a new world. m_Extent has to be set before
 * LoadCollision, since the cell size follows from it. Slots in several cells can share one
 * triangle, so its reference count is checked against the whole grid.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "CollisionTestSupport.h"
#include "collision/CollisionObject.h"
#include "collision/HeadlessWorld.h"
#include "core/ByteCursor.h"

namespace {

StandInObject* Box(const Vec3& mn, const Vec3& mx) {
  auto* o = new StandInObject;
  o->m_BoxMin = mn;
  o->m_BoxMax = mx;
  return o;
}

// A world that owns its groups.
struct GroupWorld : CollisionWorld {
  // Runs while the base's m_Groups still exists. The null test is needed because Group leaves
  // empty entries below the highest number asked for.
  ~GroupWorld() override {
    for (const auto& g : m_Groups)
      if (g) g->Free();
  }
  // Makes the group on first use. Group(3) after Group(0) grows the list to four entries and
  // leaves 1 and 2 null.
  LevelGroup& Group(int n) {
    if (std::size_t(n) >= m_Groups.size()) m_Groups.resize(std::size_t(n) + 1);
    if (!m_Groups[std::size_t(n)]) m_Groups[std::size_t(n)] = std::make_unique<LevelGroup>();
    return *m_Groups[std::size_t(n)];
  }
};

}  // namespace

TEST(CollisionWorldTest, CellsKeysAndSlots) {
  CollisionWorld w;
  w.m_CellSize = 110.0f / 32;
  struct {
    // Cell 32 starts at 0, and rounding goes down, so -0.001 falls in 31. Values off the grid
    // clamp to 0 or 63, and NaN goes to 0.
    float v;
    int cell;
  } cells[] = {{0, 32}, {-0.001f, 31}, {1000, 63}, {-1000, 0}, {NAN, 0}, {INFINITY, 63}};
  for (auto c : cells) EXPECT_EQ(w.CellOf(c.v), c.cell) << c.v;
  int cell;
  // Unlike CellOf, CellIndex reports a position off the grid instead of clamping it.
  EXPECT_FALSE(w.CellIndex(1000, cell));
  EXPECT_FALSE(w.CellIndex(NAN, cell));
  w.m_CellSize = 0;  // a level without boxes and marks
  EXPECT_EQ(w.CellOf(5), 0);
  EXPECT_EQ(w.CellOf(-5), 0);
  EXPECT_FALSE(w.CellIndex(0, cell));
  // 5 + 9 * 64 + 3 * 4096 + 2 * 65536 = 0x23245: six bits each for the first two arguments, then
  // four for the third, with the fourth from bit 16 up.
  EXPECT_EQ(CollisionWorld::CellKey(5, 9, 3, 2), 0x23245);
}

TEST(CollisionWorldTest, BoundsFollowTheLoadersRule) {
  struct Case {
    float reach;
    float extent, cell;
  } cases[] = {{150, 110, 3.4375f}, {40, 40, 1.25f}, {110, 110, 3.4375f}};
  for (const Case& c : cases) {
    GroupWorld w;
    w.Group(0).AddObject(Box({-5, 0, -5}, {c.reach, 12, 3}));
    w.Group(3).AddObject(Box({-1, 2, -1}, {1, 4, 1}));
    w.ComputeBounds();
    EXPECT_EQ(w.m_Extent, c.extent);
    EXPECT_FLOAT_EQ(w.m_ClipExtent, c.extent * 0.99f);
    EXPECT_EQ(w.m_LowestY, 0);
    EXPECT_EQ(w.m_HighestY, 12);
    // An empty pool, and a zero count for ten lists in each of the 64 x 64 cells. This load sets
    // the cell size to extent / 32 (40 / 32 = 1.25) and takes m_LowestY from 0 to -1, so the
    // bounds are checked before it.
    EXPECT_TRUE(w.LoadCollision({0, 0, 0, 0}, std::vector<std::uint8_t>(4 * 64 * 64 * 10, 0), {}));
    EXPECT_EQ(w.m_CellSize, c.cell);
    EXPECT_EQ(w.m_LowestY, -1);
  }
}

TEST(CollisionWorldTest, ObjectKeysCountTwinsAndCheckTheGroup) {
  GroupWorld w;
  // Read in this order and pushed at the front: the list is c, b (+ twin), a.
  StandInObject* a = Box({}, {});
  StandInObject* b = Box({}, {});
  StandInObject* c = Box({}, {});
  b->m_Twin = Box({}, {});
  w.Group(2).AddObject(a);
  w.Group(2).AddObject(b);
  w.Group(2).AddObject(c);
  // The group number is in the high half and the position in the low half, with the twin taking a
  // position of its own, which moves a to 3. The null cases are a position past the end, -1, the
  // empty entry for group 1 and a group beyond the list.
  const struct {
    std::int32_t key;
    CollisionObject* object;
  } cases[] = {{2 << 16 | 0, c},       {2 << 16 | 1, b}, {2 << 16 | 2, b->m_Twin}, {2 << 16 | 3, a},
               {2 << 16 | 4, nullptr}, {-1, nullptr},    {1 << 16, nullptr},       {7 << 16, nullptr}};
  for (auto k : cases) {
    EXPECT_EQ(w.ObjectFromKey(k.key), k.object) << std::hex << k.key;
    if (k.object) {
      EXPECT_EQ(w.ObjectKeyFor(k.object), k.key);
    }
  }
}

TEST(CollisionWorldTest, EveryVersionReadsBackWhatBuildMakes) {
  TestLevel level;
  level.Quad({-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, 5);
  level.Quad({-2, 0, 1}, {-2, 3, 1}, {2, 3, 1}, {2, 0, 1}, 10);
  for (int version : {1, 2}) {
    CollisionWorld w;
    ASSERT_TRUE(level.Load(w, version));
    int seen = 0;
    for (int x = 0; x < 64; ++x)
      for (int z = 0; z < 64; ++z)
        for (const auto& l : w.m_Grid[x][z].lists)
          for (int i = 0; i < l.count; ++i) {
            const CollideTri* t = l.slots[i];
            ASSERT_NE(t, nullptr);
            // Rebuilds the triangle from its loaded corners, so the derived values must match
            // exactly, not just closely.
            TestTri ref(*t->c0, *t->c1, *t->c2);
            EXPECT_EQ(std::memcmp(&ref.tri.e0e0, &t->e0e0, sizeof(float) * 3), 0);
            EXPECT_EQ(*t->normal, ref.n);
            EXPECT_EQ(t->normalLength, ref.tri.normalLength);
            EXPECT_EQ(t->planeD, ref.tri.planeD);
            EXPECT_EQ(t->axisU, ref.tri.axisU);
            EXPECT_EQ(t->du, ref.tri.du);
            EXPECT_EQ(t->invDet, ref.tri.invDet);
            EXPECT_EQ(t->stamp, w.m_QueryStamp);
            // The count equals the slots that hold it.
            int holders = 0;
            // Scans the whole grid again for each slot, since a triangle's other holders can be in
            // any cell.
            for (int x2 = 0; x2 < 64; ++x2)
              for (int z2 = 0; z2 < 64; ++z2)
                for (const auto& l2 : w.m_Grid[x2][z2].lists)
                  for (int j = 0; j < l2.count; ++j) holders += l2.slots[j] == t;
            EXPECT_EQ(t->refCount, holders);
            ++seen;
          }
    EXPECT_GT(seen, 4);
  }
  // Version 0 has no list 10: the same level without it.
  level.tris.resize(2);
  // Each Quad adds two triangles, so the first two are the floor in list 5 and the wall in list 10
  // is gone.
  CollisionWorld w0;
  ASSERT_TRUE(level.Load(w0, 0));
  EXPECT_EQ(w0.m_Grid[32][32].lists[10].count, 0);
  EXPECT_GT(w0.m_Grid[32][32].lists[5].count, 0);
}

TEST(CollisionWorldTest, AWrongStoredCountIsLoggedAndTheSlotsWin) {
  TestLevel level;
  level.Quad({-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, 5);
  std::vector<std::uint8_t> pool, tris;
  level.Write(1, pool, tris);
  // The first record's count (offset 4 + list counts + kind + 4 into the image).
  ByteCursor c(tris);
  c.Skip(4);
  // Zero can mean "not found" because the search starts past the first four bytes. An empty list
  // is only its four-byte count, so the first positive count stands right before the first record.
  std::size_t at = 0;
  while (!at) {
    const std::size_t here = c.Pos();
    const std::int32_t n = c.I32();
    if (n > 0) at = here + 4 + 1 + 4;
  }
  tris[at] = 1, tris[at + 1] = 0;  // claims one holder
  CollisionWorld w;
  w.m_Extent = 32;
  ASSERT_TRUE(w.LoadCollision(pool, tris, {}));
  // Freeing must not delete a triangle that other slots still hold (ASan).
  w.FreeCollision();
}

TEST(CollisionWorldTest, DamagedMembersAreRefusedWholesale) {
  TestLevel level;
  level.Quad({-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, 5);
  std::vector<std::uint8_t> pool, good1, good2;
  level.Write(1, pool, good1);
  level.Write(2, pool, good2);
  // Ends only at a positive count, so the level must hold at least one triangle.
  auto firstRecord = [](const std::vector<std::uint8_t>& t) {
    ByteCursor c(t);
    c.Skip(4);
    for (;;) {
      const std::size_t here = c.Pos();
      if (c.I32() > 0) return here + 4;  // the kind byte
    }
  };
  // Takes the bytes by value, so each case damages its own copy and the good members stay whole.
  // The value is written low byte first.
  auto poke = [](std::vector<std::uint8_t> b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + std::size_t(i)] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    return b;
  };
  const std::size_t r1 = firstRecord(good1), r2 = firstRecord(good2);
  // Each case spoils one thing. Offsets count from the record's kind byte: r2 + 1 is the first
  // index, and 24 bytes further on, past six 32-bit values, is the normal's.
  struct Case {
    const char* what;
    std::vector<std::uint8_t> pool, tris;
  } cases[] = {
      {"short pool", poke(pool, 0, 1000), good2},
      {"negative pool count", poke(pool, 0, -1), good2},
      {"cut member", pool, std::vector<std::uint8_t>(good2.begin(), good2.end() - 3)},
      {"huge list count", pool, poke(good2, 4, 0x7FFFFFFF)},
      {"corner index beyond the pool", pool, poke(good2, r2 + 1, 9999)},
      {"normal index negative", pool, poke(good2, r2 + 1 + 24, -5)},
      {"v1 corner beyond the pool", pool, poke(good1, r1 + 1 + 12, 1 << 20)},
      {"v1 axes", pool,
       [&] {
         auto b = good1;
         b[r1 + 1 + 60] = 7;
         return b;
       }()},
      {"shared key naming a later slot", pool,
       [&] {
         auto b = good2;
         b[r2] = 0;  // the first record becomes a reference to a slot not read yet
         return poke(b, r2 + 1, CollisionWorld::CellKey(63, 63, 1, 0));
       }()},
  };
  for (const Case& c : cases) {
    CollisionWorld w;
    w.m_Extent = 32;
    EXPECT_FALSE(w.LoadCollision(c.pool, c.tris, {})) << c.what;
    // A refused load must leave nothing behind, neither triangles nor the vector pool, even when
    // the damage comes after a valid pool.
    EXPECT_FALSE(w.HasCollision()) << c.what;
    EXPECT_EQ(w.m_VertexPool.vectors, nullptr) << c.what;
  }
}

TEST(CollisionWorldTest, StampsStartOverAfterTheCounterWraps) {
  TestLevel level;
  level.Quad({-3, 0, -3}, {-3, 0, 3}, {3, 0, 3}, {3, 0, -3}, 5);
  CollisionWorld w;
  ASSERT_TRUE(level.Load(w));
  w.m_WalkCells = true;  // the walk is what reads the triangles' stamps
  SegmentHit hit;
  Vec3 a{0, 1, 0}, b{0, -1, 0};
  ASSERT_TRUE(w.TestSegment(a, b, sqType4, 0, hit));
  w.m_QueryStamp = 0xFFFFFFFFu;  // the last stamp before the wrap, left on every triangle
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (auto& l : w.m_Grid[x][z].lists)
        for (int i = 0; i < l.count; ++i) l.slots[i]->stamp = 1;  // a stamp the next query would reuse
  a = {0, 1, 0}, b = {0, -1, 0};
  // Counting on from 0xFFFFFFFF gives 0, and the query ends up using 1, the stamp just put on
  // every triangle. Unless the old stamps are cleared at the wrap, the floor would pass for
  // already tested and the segment would miss it.
  EXPECT_TRUE(w.TestSegment(a, b, sqType4, 0, hit));
  EXPECT_EQ(w.m_QueryStamp, 1u);
}
