#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "CollisionTestSupport.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/SweepBox.h"

namespace {

const Vec3 kMin{-0.3f, 0, -0.3f}, kMax{0.3f, 1.7f, 0.3f};

// A wall across x at 10 in list 4, a low kerb in list 2 at x 5 and a post in list 9 at x 15.
struct SweptLevel {
  CollisionWorld w;
  SweptLevel() {
    TestLevel level;
    level.Quad({10, -1, -5}, {10, 3, -5}, {10, 3, 5}, {10, -1, 5}, 4);
    level.Quad({5, -1, -5}, {5, 0.1f, -5}, {5, 0.1f, 5}, {5, -1, 5}, 2);
    level.Quad({15, -1, -5}, {15, 3, -5}, {15, 3, 5}, {15, -1, 5}, 9);
    EXPECT_TRUE(level.Load(w));
    w.m_InvLeafCellSize = 16 / w.m_Extent;
  }
  // Sets the leaf bit of the move's leaf cells.
  void SetLeaf(const Vec3& a, const Vec3& b) {
    auto li = [&](float v) { return int(16 - v * w.m_InvLeafCellSize); };
    w.m_LeafTable[li(a.x) * 1024 + li(a.z) * 32 + li(b.x)] |= 1u << li(b.z);
  }
};

class Estimate : public NavSearcher {
 public:
  float value = 0;
  float EstimateCost(NavNode*, NavNode*, const void*) override { return value; }
  bool CheckLeg(NavLegContext&) override { return true; }
};

}  // namespace

TEST(SweptQueryTest, LeafShortcutOnlyInsideTheGroundBand) {
  SweptLevel s;
  const Vec3 a{1, 0.5f, 1}, b{8, 0.6f, 1};  // crosses nothing but the kerb, which the band skips
  CollideTri* blocker = reinterpret_cast<CollideTri*>(1);
  EXPECT_FALSE(s.w.TraceSweptBoxGrid(a, b, kMin, kMax, &blocker, nullptr));
  s.SetLeaf(a, b);
  EXPECT_TRUE(s.w.TraceSweptBoxGrid(a, b, kMin, kMax, &blocker, nullptr));
  EXPECT_EQ(blocker, reinterpret_cast<CollideTri*>(1));  // decided by the table: nothing written
  // Steep (height difference above 0.2): the table is not read.
  EXPECT_FALSE(s.w.TraceSweptBoxGrid(a, {8, 0.8f, 1}, kMin, kMax, nullptr, nullptr));
  // On the band's lower edge: no shortcut, and the kerb in list 2 counts.
  EXPECT_TRUE(s.w.TraceSweptBoxGrid({1, 0, 1}, {8, 0, 1}, kMin, kMax, &blocker, nullptr));
  EXPECT_NE(blocker, reinterpret_cast<CollideTri*>(1));
}

TEST(SweptQueryTest, WallsListNineAndLeavingTheLevel) {
  SweptLevel s;
  Vec3 a{7, 0.5f, 0}, b{12, 0.5f, 0};
  EXPECT_TRUE(s.w.TestSweptBox(a, b, kMin, kMax, nullptr, nullptr));
  a = {12, 0.5f, 0}, b = {17, 0.5f, 0};  // the post in list 9
  EXPECT_TRUE(s.w.TestSweptBox(a, b, kMin, kMax, nullptr, nullptr));
  // A move that stays outside the level after clipping cannot be made.
  a = {40, 0.5f, 0}, b = {40, 0.5f, 5};
  EXPECT_TRUE(s.w.TestSweptBox(a, b, kMin, kMax, nullptr, nullptr));
  a = {NAN, 0.5f, 0}, b = {1, 0.5f, 0};
  EXPECT_TRUE(s.w.TestSweptBox(a, b, kMin, kMax, nullptr, nullptr));
  // Every triangle a move touches, held by counted references.
  a = {7, 0.5f, 0}, b = {17, 0.5f, 0};
  CollideTriRef* hits = s.w.CollectSweptBoxHits(a, b, kMin, kMax, nullptr);
  int n = 0;
  for (CollideTriRef* r = hits; r; r = r->next) {
    ++n;
    EXPECT_GE(r->tri->refCount, 2);
  }
  EXPECT_EQ(n, 4);  // both halves of the wall and of the post
  CollideTriRef::FreeList(hits);
}

// A move made once and handed from test to test answers as the tests that
// make it themselves: the same blocker, the same ends, and the remembered
// walls' test blocked exactly when a shortcut decides.
TEST(SweptQueryTest, APreparedMoveAnswersAsTheTestsThatMakeTheirOwn) {
  SweptLevel s;
  s.SetLeaf({1, 0.5f, 3}, {8, 0.6f, 3});
  struct Case {
    const char* name;
    Vec3 from, to;
  };
  const Case cases[] = {
      {"clear", {1, 0.5f, 1}, {8, 0.6f, 1}},
      {"into the wall", {7, 0.5f, 0}, {12, 0.5f, 0}},
      {"into the post", {12, 0.5f, 0}, {17, 0.5f, 0}},
      {"the kerb on the band's edge", {1, 0, 1}, {8, 0, 1}},
      {"the leaf table", {1, 0.5f, 3}, {8, 0.6f, 3}},
      {"clipped into the level", {-40, 0.5f, 0}, {3, 0.5f, 0}},
      {"outside the level", {40, 0.5f, 0}, {40, 0.5f, 5}},
      {"no number", {NAN, 0.5f, 0}, {1, 0.5f, 0}},
      {"no length", {2, 0.5f, 2}, {2, 0.5f, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Vec3 a = c.from, b = c.to;
    CollideTri* own = nullptr;
    const bool blocked = s.w.TestSweptBox(a, b, kMin, kMax, &own, nullptr);
    const CollisionWorld::SweptMove move = s.w.PrepareSweptMove(c.from, c.to, kMin, kMax);
    EXPECT_EQ(std::memcmp(&move.from, &a, sizeof a), 0);
    EXPECT_EQ(std::memcmp(&move.to, &b, sizeof b), 0);
    EXPECT_EQ(s.w.SweepMeets(move, nullptr, 0), s.w.SweepMeets(c.from, c.to, kMin, kMax, nullptr, 0));
    EXPECT_EQ(s.w.SweepMeets(move, nullptr, 0), move.blocked);
    CollideTri* handed = nullptr;
    EXPECT_EQ(s.w.TestSweptMove(move, &handed, nullptr), blocked);
    EXPECT_EQ(handed, own);
    if (own) {
      const CollideTri* wall = own;
      EXPECT_TRUE(s.w.SweepMeets(move, &wall, 1));
    }
  }
}

TEST(SweptQueryTest, FirstHitOptionsAndTheGridsEdge) {
  SweptLevel s;
  SweepBox post;
  post.Build(kMin, kMax, {15, 0, 0}, {15, 0, 0});
  EXPECT_EQ(s.w.SweepFirstHit(post, false, false), nullptr);  // list 9 only with its option
  EXPECT_NE(s.w.SweepFirstHit(post, false, true), nullptr);
  SweepBox wall;
  wall.Build(kMin, kMax, {10, 0, 0}, {10, 0, 0});
  EXPECT_NE(s.w.SweepFirstHit(wall, false, false), nullptr);
  // Bounds reaching beyond the grid: nothing, even with the wall inside.
  SweepBox huge;
  huge.Build({-100, 0, -1}, {100, 2, 1}, {10, 0, 0}, {10, 0, 0});
  EXPECT_EQ(s.w.SweepFirstHit(huge, true, true), nullptr);
}

TEST(SweptQueryTest, AnEstimateThatIsNoNumberStillEndsTheSearch) {
  NavGraph g(5);
  NavMark m[3];
  for (int i = 0; i < 3; ++i) g.SetNode(i, &m[i]);
  g.AddEdge(g.Node(0), g.Node(1), 2, true);
  g.AddEdge(g.Node(1), g.Node(2), 2, true);
  Estimate e;
  g.m_Searcher = &e;
  for (float v : {NAN, INFINITY, 1e30f}) {
    e.value = v;
    float cost = 1000000;
    EXPECT_TRUE(g.FindPath(g.Node(0), g.Node(2), &cost)) << v;
    EXPECT_FLOAT_EQ(cost, 4) << v;
  }
  g.m_Searcher = nullptr;
}
