#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "CollisionTestSupport.h"
#include "collision/CollisionObject.h"
#include "collision/GridWalk.h"
#include "core/Maths.h"

namespace {

constexpr std::uint32_t kEveryList =
    sqType4 | sqType2 | sqType3 | sqType0 | sqType1 | sqType6 | sqBothSides | sqType8 | sqType9 | sqType10;

class Owner : public CollisionObject {};

// Owners of a group: the key of object i is its position in the list.
struct OwnedWorld : CollisionWorld {
  std::vector<Owner*> owners;
  explicit OwnedWorld(int n) {
    auto g = std::make_unique<LevelGroup>();
    for (int i = 0; i < n; ++i) owners.push_back(new Owner);
    for (int i = n - 1; i >= 0; --i) g->AddObject(owners[std::size_t(i)]);
    m_Groups.push_back(std::move(g));
  }
  ~OwnedWorld() override { m_Groups[0]->Free(); }
};

// Every triangle of the grid once.
std::vector<const CollideTri*> AllTriangles(const CollisionWorld& w) {
  std::vector<const CollideTri*> all;
  std::set<const CollideTri*> seen;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (const auto& l : w.m_Grid[x][z].lists)
        for (int i = 0; i < l.count; ++i)
          if (l.slots[i] && seen.insert(l.slots[i]).second) all.push_back(l.slots[i]);
  return all;
}

// The nearest triangle on from..to by testing every one; best its t.
const CollideTri* NearestByLoop(const std::vector<const CollideTri*>& all, const Vec3& from, const Vec3& to,
                                float& best) {
  const CollideTri* nearest = nullptr;
  for (const CollideTri* t : all) {
    float at;
    if (t->IntersectSegment(from, to - from, at, false) && at < best) best = at, nearest = t;
  }
  return nearest;
}

}  // namespace

TEST(GridWalkTest, SideSharingStepsTowardTheEndCell) {
  std::vector<std::pair<int, int>> cells;
  auto record = [&](int x, int z, bool) {
    cells.push_back({x, z});
    return false;
  };
  // (0.5, 0.5) to (7.5, 5.5) in cells of edge 1: 13 cells.
  WalkGridCells(32, 32, 39, 37, 0.5f, 0.5f, 7, 5, 1.0f, record);
  ASSERT_EQ(cells.size(), 13u);
  EXPECT_EQ(cells.front(), std::make_pair(32, 32));
  EXPECT_EQ(cells.back(), std::make_pair(39, 37));
  for (std::size_t i = 1; i < cells.size(); ++i)
    EXPECT_EQ(std::abs(cells[i].first - cells[i - 1].first) + std::abs(cells[i].second - cells[i - 1].second), 1);
  // Through a corner toward increasing x and z: x first, the other neighbour skipped.
  cells.clear();
  WalkGridCells(32, 32, 33, 33, 0.5f, 0.5f, 1, 1, 1.0f, record);
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{32, 32}, {33, 32}, {33, 33}}));
  cells.clear();
  WalkGridCells(33, 32, 32, 33, 1.5f, 0.5f, -1, 1, 1.0f, record);  // mixed signs: z first
  EXPECT_EQ(cells, (std::vector<std::pair<int, int>>{{33, 32}, {33, 33}, {32, 33}}));
  cells.clear();
  WalkGridCells(40, 40, 40, 40, 8.2f, 8.2f, 0, 0, 1.0f, record);
  EXPECT_EQ(cells.size(), 1u);
}

TEST(SegmentQueryTest, NearestOfEveryListAgreesWithALoopOverAllTriangles) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> pos(-30, 30), size(0.2f, 3), h(-3, 8);
  const int lists[] = {0, 1, 2, 3, 4, 6, 8, 9, 10};
  TestLevel level;
  for (int i = 0; i < 2000; ++i) {
    const Vec3 a{pos(rng), h(rng), pos(rng)};
    level.tris.push_back({a, a + Vec3{size(rng), h(rng) * 0.3f, size(rng) - 1.6f},
                          a + Vec3{size(rng) - 1.6f, h(rng) * 0.3f, size(rng)}, lists[i % 9], 3, -1});
  }
  CollisionWorld w;
  ASSERT_TRUE(level.Load(w));
  const std::vector<const CollideTri*> all = AllTriangles(w);
  ASSERT_EQ(all.size(), level.tris.size());
  int hits = 0;
  for (int n = 0; n < 5000; ++n) {
    Vec3 from{pos(rng), h(rng), pos(rng)}, to{pos(rng), h(rng), pos(rng)};
    const Vec3 f0 = from, t0 = to;
    float best = 1;
    const CollideTri* nearest = NearestByLoop(all, f0, t0, best);
    SegmentHit hit;
    const bool got = w.TestSegment(from, to, kEveryList, 0, hit);
    ASSERT_EQ(from, f0);  // inside the level: not clipped
    ASSERT_EQ(got, nearest != nullptr) << n;
    if (!got) continue;
    ++hits;
    EXPECT_EQ(hit.m_T, best);
    EXPECT_EQ(hit.m_Tri, nearest);
    EXPECT_EQ(hit.m_Normal, *nearest->normal);
  }
  EXPECT_GT(hits, 1000);
}

// Cells skip triangles a segment passes wholly above or below: segments
// grazing the tops and bottoms of floors, walls, slopes and thin slivers must
// still find exactly what a loop over every triangle finds.
TEST(SegmentQueryTest, SegmentsGrazingTrianglesFindWhatTheLoopFinds) {
  TestLevel level;
  level.Quad({-20, 0, -20}, {-20, 0, 20}, {20, 0, 20}, {20, 0, -20}, 5);                   // ground
  level.Quad({-3, 2.5f, -3}, {-3, 2.5f, 3}, {3, 2.5f, 3}, {3, 2.5f, -3}, 4);               // a roof
  level.Quad({5, 0, -6}, {5, 4, -6}, {5, 4, 6}, {5, 0, 6}, 4);                             // a wall
  level.Quad({-12, 0, 6}, {-12, 0, 12}, {-6, 3, 12}, {-6, 3, 6}, 4);                       // a slope
  level.tris.push_back({{8, 1, -10}, {18, 1.0001f, 10}, {8.0002f, 1.0f, -10}, 2, 3, -1});  // a sliver
  level.tris.push_back({{-15, 1, -15}, {-5, 6, -5}, {-15, 1.0003f, -15.0002f}, 2, 3, -1});
  CollisionWorld w;
  ASSERT_TRUE(level.Load(w));
  const std::vector<const CollideTri*> all = AllTriangles(w);
  EXPECT_LT(w.m_Grid[32][32].triHigh, 3);  // spans are known: the skip is exercised
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> pos(-19, 19), run(-4, 4);
  const float heights[] = {0, 1, 2.5f, 3, 4, 6};
  const float offsets[] = {-0.02f, -1e-3f, -1e-5f, 0, 1e-5f, 1e-3f, 0.02f};
  int hits = 0, misses = 0;
  for (int n = 0; n < 20000; ++n) {
    const float y = heights[n % 6] + offsets[(n / 6) % 7];
    const float rise = n % 3 == 0 ? 0 : run(rng) * 0.01f;
    const Vec3 f0{pos(rng), y, pos(rng)};
    const Vec3 t0{f0.x + run(rng), y + rise, f0.z + run(rng)};
    float best = 1;
    const CollideTri* nearest = NearestByLoop(all, f0, t0, best);
    Vec3 from = f0, to = t0;
    SegmentHit hit;
    ASSERT_EQ(w.TestSegment(from, to, kEveryList, 0, hit), nearest != nullptr) << n;
    if (!nearest) {
      ++misses;
      continue;
    }
    ++hits;
    EXPECT_EQ(hit.m_T, best);
    EXPECT_EQ(hit.m_Tri, nearest);
  }
  EXPECT_GT(hits, 300);
  EXPECT_GT(misses, 1000);
  // Older records carry their own derived values: no spans, none left over
  // from the level before.
  ASSERT_TRUE(level.Load(w, 1));
  EXPECT_EQ(w.m_Grid[32][32].triHigh, CollisionWorld::kUnboundedY);
}

TEST(SegmentQueryTest, ListsRulesAndFacing) {
  OwnedWorld w(3);  // owner 0 plain, 1 hidden, 2 a tree
  w.owners[1]->m_Hidden = true;
  w.owners[2]->m_Tree = true;
  TestLevel level;
  // Floors facing up at y 0 (list 5), y 1 (list 4, owner 0), y 2 (list 6, tree), y 3 (list 4, hidden owner).
  auto floor = [&](float y, int list, int owner) {
    level.Quad({-2, y, -2}, {-2, y, 2}, {2, y, 2}, {2, y, -2}, list, 3, owner < 0 ? -1 : owner);
  };
  floor(0, 5, -1);
  floor(1, 4, 0);
  floor(2, 6, 2);
  floor(3, 4, 1);
  ASSERT_TRUE(level.Load(w));
  auto firstY = [&](Vec3 from, Vec3 to, std::uint32_t flags) {
    SegmentHit hit;
    return w.TestSegment(from, to, flags, 0, hit) ? hit.m_Point.y : -99.0f;
  };
  // Down through the stack: the hidden floor is skipped without sqBothSides.
  EXPECT_FLOAT_EQ(firstY({0, 5, 0}, {0, -1, 0}, sqType4), 1);
  EXPECT_FLOAT_EQ(firstY({0, 5, 0}, {0, -1, 0}, sqType4 | sqBothSides), 3);
  // Upward: owned floors face away; the owner-less floor is hit from below.
  EXPECT_FLOAT_EQ(firstY({0, -0.5f, 0}, {0, 5, 0}, sqType4), 0);
  EXPECT_FLOAT_EQ(firstY({0, 0.5f, 0}, {0, 5, 0}, sqType4), -99);
  // A horizontal segment never tests list 5 (nothing to hit sideways anyway);
  // list 5 is skipped without sqType4.
  EXPECT_FLOAT_EQ(firstY({0, 0.5f, 0}, {0, -1, 0}, sqType0), -99);
  // Trees: the tree rule, sqNoTrees and sqTreesOnly.
  EXPECT_FLOAT_EQ(firstY({0, 5, 0}, {0, 1.5f, 0}, sqType6), 2);
  EXPECT_FLOAT_EQ(firstY({0, 5, 0}, {0, 1.5f, 0}, sqType6 | sqNoTrees), -99);
  EXPECT_FLOAT_EQ(firstY({0, 5, 0}, {0, 1.5f, 0}, sqType6 | sqNoTrees | sqTreesOnly), 2);
  EXPECT_FLOAT_EQ(firstY({0, 5, 0}, {0, -1, 0}, sqType4 | sqType6 | sqTreesOnly), 2);
}

TEST(SegmentQueryTest, AHitFoundEarlyDoesNotStopTheWalkBeforeItsCell) {
  TestLevel level;
  // A slanted wall registered in the first cell but crossed at x 2.5 (third
  // cell), and a nearer straight wall at x 1.5 in the second cell only.
  level.tris.push_back({{0, -5, -2}, {5, -5, 3}, {0, 20, -2}, 2, 3, -1});
  level.tris.push_back({{1.5f, -5, -5}, {1.5f, 20, -5}, {1.5f, -5, 20}, 4, 3, -1});
  CollisionWorld w;
  ASSERT_TRUE(level.Load(w));
  SegmentHit hit;
  Vec3 from{0.5f, 0, 0.5f}, to{3.5f, 0, 0.5f};
  ASSERT_TRUE(w.TestSegment(from, to, sqType4 | sqType2 | sqBothSides, 0, hit));
  EXPECT_FLOAT_EQ(hit.m_Point.x, 1.5f);
}

TEST(SegmentQueryTest, ClippingMissesAndModels) {
  TestLevel level;
  level.Quad({-5, 0, -5}, {-5, 0, 5}, {5, 0, 5}, {5, 0, -5}, 5);
  level.Quad({1.8f, -2, -5}, {1.8f, 4, -5}, {1.8f, 4, 5}, {1.8f, -2, 5}, 4);  // owner-less: hit from either side
  CollisionWorld w;
  ASSERT_TRUE(level.Load(w));
  // A start below the floor of the query box is pulled up along the segment.
  Vec3 from{0, -10, 0}, to{0, 10, 0};
  SegmentHit hit;
  hit.m_Point = {7, 7, 7};
  EXPECT_TRUE(w.TestSegment(from, to, sqType4, 0, hit));
  EXPECT_FLOAT_EQ(from.y, w.m_LowestY);
  // No hit: false, t 1, no model, the preset point kept.
  hit.m_Point = {7, 7, 7};
  from = {-1, 2, -1}, to = {1, 2, 1};
  EXPECT_FALSE(w.TestSegment(from, to, sqType4, 0, hit));
  EXPECT_EQ(hit.m_T, 1.0f);
  EXPECT_EQ(hit.m_Model, nullptr);
  EXPECT_EQ(hit.m_Point, Vec3(7, 7, 7));
  // Both ends beyond the same edge and parallel to it: outside the level.
  from = {40, 1, 0}, to = {40, 1, 5};
  EXPECT_FALSE(w.TestSegment(from, to, sqType4, 0, hit));
  // A model box in front of the wall: the model is nearest, the wall stays in m_Tri.
  Owner actor;
  actor.m_Collidable = true;
  actor.m_ClassMask = 1;
  actor.m_ActorModel = true;
  actor.m_BoxMin = {1, 0.3f, -0.3f};
  actor.m_BoxMax = {1.6f, 2, 0.3f};
  w.LinkModel(&actor);
  from = {0, 0.15f, 0}, to = {4, 0.15f, 0};  // below the box; the actor's box reaches 0.2 lower
  EXPECT_TRUE(w.TestSegment(from, to, sqType4 | sqModels, 1, hit));
  EXPECT_EQ(hit.m_Model, &actor);
  EXPECT_NEAR(hit.m_T, 0.25f, 1e-6f);
  EXPECT_NE(hit.m_Tri, nullptr);      // the wall behind it, found first in the same cell
  EXPECT_EQ(actor.m_BoxMin.y, 0.3f);  // restored
  from = {0, 0.15f, 0}, to = {4, 0.15f, 0};
  EXPECT_TRUE(w.TestSegment(from, to, sqType4 | sqModels, 2, hit));  // class mask excludes it
  EXPECT_EQ(hit.m_Model, nullptr);
  EXPECT_FLOAT_EQ(hit.m_Point.x, 1.8f);
  w.UnlinkModel(&actor);
}
