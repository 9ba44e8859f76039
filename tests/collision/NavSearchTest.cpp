// The graph searches: a digest of 4,800 searches of every kind over a random
// graph that must stay bit for bit what the plain first version of the search
// answered (every later speed-up was held to it), and small graphs for the
// leg limit, the two-cost search, copies, slots and block tests.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <tuple>
#include <vector>

#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"

namespace {

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, std::uint32_t salt) {
  std::uint32_t h = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u ^ salt * 0xC2B2AE3Du;
  h ^= h >> 15;
  h *= 0x2C1B3C6Du;
  h ^= h >> 12;
  return h;
}

// Straight-line estimate scaled by `scale` (0: no estimate); leg, watch and
// block answers fixed by the two nodes' indices, so that every search of the
// same graph asks the same questions and gets the same answers.
class Searcher : public NavSearcher {
 public:
  float scale = 1;
  std::uint32_t salt = 0;
  bool fallBack = false;
  bool allLegsPass = true;
  int legChecks = 0, blockTests = 0;
  std::vector<std::pair<int, int>> blocked;  // (from, to) the block test refuses, when set

  float EstimateCost(NavNode* n, NavNode* goal, const void*) override {
    if (scale == 0 || !n->mark || !goal->mark) return 0;
    return scale * std::sqrt(LengthSq(n->mark->position - goal->mark->position));
  }
  bool CheckLeg(NavLegContext& c) override {
    ++legChecks;
    return allLegsPass || Mix(std::uint32_t(c.previous->index), std::uint32_t(c.node->index), salt) % 4 != 0;
  }
  int WatchLeg(NavNode* current, NavNode* previous, const void*) override {
    if (allLegsPass) return 0;
    const std::uint32_t h = Mix(std::uint32_t(current->index), std::uint32_t(previous->index), salt + 1) % 7;
    return h == 0 ? -1 : h == 1 ? 2 : 0;
  }
  bool FallsBackOnBlockedWatch() const override { return fallBack; }

  void UseBlockTest() {
    m_NavBlockTest = &Block;
    m_NavBlockTestData = this;
  }
  static bool Block(void* data, NavNode* from, NavEdge* e) {
    auto* s = static_cast<Searcher*>(data);
    ++s->blockTests;
    const int a = from->index, b = e->target->index;
    if (!s->blocked.empty()) {
      for (const auto& [x, y] : s->blocked)
        if (x == a && y == b) return true;
      return false;
    }
    return Mix(std::uint32_t(a), std::uint32_t(b), s->salt + 2) % 6 == 0;
  }
};

// mt19937's numbers are the same everywhere; the standard's distributions
// are not, so the digest's graph is drawn without them.
struct Draw {
  std::mt19937 rng;
  explicit Draw(std::uint32_t seed) : rng(seed) {}
  float Unit() { return float(rng() >> 8) * (1.0f / 16777216.0f); }
  int Below(int n) { return int(rng() % std::uint32_t(n)); }
};

// 800 marks over 420 x 300 metres (ways past the last bucket of 499
// included), each linked to its five nearest: a fifth of the links unproven,
// some with doors, some with fixed points, some of no cost, and a few long
// links across the field.
struct RandomGraph {
  static constexpr int kMarks = 800;
  std::vector<NavMark> marks = std::vector<NavMark>(kMarks + 2);
  CollisionWorld world;
  std::unique_ptr<NavGraph> graph = std::make_unique<NavGraph>(kMarks + 2);

  RandomGraph() {
    Draw d(24);
    world.m_SwitchStates = {0, 1, 0, 1};
    graph->m_World = &world;
    for (int i = 0; i < kMarks; ++i) {
      marks[std::size_t(i)].position = {420 * d.Unit(), 0, 300 * d.Unit()};
      graph->SetNode(i, &marks[std::size_t(i)]);
    }
    for (int i = 0; i < kMarks; ++i) {
      int nearest[5];
      float nd[5];
      for (int k = 0; k < 5; ++k) nearest[k] = -1, nd[k] = 1e30f;
      for (int j = 0; j < kMarks; ++j) {
        if (j == i) continue;
        float dj = LengthSq(marks[std::size_t(j)].position - marks[std::size_t(i)].position);
        int at = j;
        for (int k = 0; k < 5; ++k)
          if (dj < nd[k]) std::swap(dj, nd[k]), std::swap(at, nearest[k]);
      }
      for (int k = 0; k < 5; ++k) Link(d, i, nearest[k]);
      if (d.Below(10) == 0) Link(d, i, d.Below(kMarks));
    }
  }
  void Link(Draw& d, int from, int to) {
    if (to < 0 || to == from) return;
    const float dist = std::sqrt(LengthSq(marks[std::size_t(to)].position - marks[std::size_t(from)].position));
    float cost = dist * (1 + 0.3f * d.Unit());
    if (d.Below(50) == 0) cost = 0;
    const bool proven = d.Below(5) != 0;
    std::int16_t* doors = nullptr;
    if (d.Below(12) == 0) {
      const int n = 1 + d.Below(2);
      doors = new std::int16_t[std::size_t(n + 1)];
      doors[0] = std::int16_t(n);
      for (int k = 1; k <= n; ++k) doors[k] = std::int16_t(d.Below(11) - 5);  // 0 and +-5 name no switch
    }
    Vec3* points = nullptr;
    std::int16_t pointCount = 0;
    if (d.Below(30) == 0) points = new Vec3[1]{marks[std::size_t(to)].position}, pointCount = 1;
    NavEdge* e = graph->AddEdge(graph->Node(from), graph->Node(to), cost, proven, doors, pointCount, points);
    e->secondCost = dist * (0.5f + d.Unit());
  }
};

// FNV-1a over what each search answered.
struct Digest {
  std::uint64_t h = 0xCBF29CE484222325ull;
  void Add(const void* p, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<const std::uint8_t*>(p)[i]) * 0x100000001B3ull;
  }
  void Int(std::int32_t v) { Add(&v, sizeof v); }
  void Float(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    Add(&u, sizeof u);
  }
  // The answer, the cost written back and the way read from the goal.
  void Search(const NavGraph& g, bool found, const float* cost, NavNode* start, NavNode* goal) {
    Int(found);
    if (cost) Float(*cost);
    if (!found) return;
    int steps = 0;
    for (NavNode* n = goal; n && n != start && steps <= g.m_Count; n = n->predecessor, ++steps) Int(n->index);
    Int(steps);
  }
};

}  // namespace

// A change to the search that alters any answer, cost bit or way shows here.
// The digest was taken from the first version of the search, which followed
// the algorithm step by step with linked buckets and per-node records, and
// taken again when a reset slot began to reopen the edges its old block test
// had closed (the searches after each reset).
TEST(NavSearchTest, FourThousandEightHundredSearchesKeepTheirDigest) {
  RandomGraph r;
  NavGraph& g = *r.graph;
  const int n = RandomGraph::kMarks;
  Searcher s[4];
  for (int i = 0; i < 4; ++i) s[i].m_NavSlot = i, s[i].salt = std::uint32_t(i * 10), s[i].allLegsPass = false;
  s[1].scale = 0.8f, s[2].scale = 0, s[3].fallBack = true;
  s[2].UseBlockTest(), s[3].UseBlockTest();
  for (Searcher& x : s) g.ResetSlot(&x);
  Draw d(7);
  Digest digest;
  int searches = 0, found = 0;

  // Plain searches, with and without a limit; doors switch now and then.
  for (int k = 0; k < 1600; ++k, ++searches) {
    if (k % 400 == 399) r.world.m_SwitchStates[std::size_t(k / 400)] ^= 1;
    g.m_Searcher = &s[k % 4];
    NavNode *from = g.Node(d.Below(n)), *to = g.Node(d.Below(n));
    float limit = k % 3 == 2 ? 50 + 350 * d.Unit() : kNavImpossible;
    const bool ok = g.FindPath(from, to, k % 3 == 0 ? nullptr : &limit);
    found += ok;
    digest.Search(g, ok, k % 3 == 0 ? nullptr : &limit, from, to);
  }
  // Searches with a leg limit.
  const float legs[] = {15, 25, 40, kNavImpossible};
  for (int k = 0; k < 1200; ++k, ++searches) {
    g.m_Searcher = &s[k % 4];
    NavNode *from = g.Node(d.Below(n)), *to = g.Node(d.Below(n));
    float limit = kNavImpossible;
    const bool ok = g.FindPathLegLimit(from, to, legs[k % 4], k % 2 ? &limit : nullptr);
    found += ok;
    digest.Search(g, ok, k % 2 ? &limit : nullptr, from, to);
  }
  // The two-cost search.
  const float weights[] = {0, 0.25f, 1};
  for (int k = 0; k < 800; ++k, ++searches) {
    g.m_Searcher = &s[k % 4];
    NavNode *from = g.Node(d.Below(n)), *to = g.Node(d.Below(n));
    const bool ok = g.FindWeightedPath(weights[k % 3], from, to, k % 2 ? 20 : kNavImpossible);
    found += ok;
    digest.Search(g, ok, nullptr, from, to);
  }
  // Temporary start and goal nodes linked to their nearest marks, on the
  // graph and then on a copy without 50 of its marks; slots reset and nodes
  // closed to a slot now and then.
  std::vector<NavNode*> left;
  for (int i = 0; i < n; i += n / 50) left.push_back(g.Node(i));
  std::unique_ptr<NavGraph> copy(g.CopyWithout(int(left.size()), left.data()));
  NavMark startMark, goalMark;
  for (int k = 0; k < 1200; ++k, ++searches) {
    NavGraph& on = k < 600 ? g : *copy;
    const int m = on.StartSlot();
    Searcher& who = s[k % 4];
    on.m_Searcher = &who;
    if (k % 100 == 50) on.ResetSlot(&who);
    if (k % 10 == 3) on.Node(d.Below(m))->closedSlots ^= 1u << who.m_NavSlot;
    startMark.position = {420 * d.Unit(), 0, 300 * d.Unit()};
    goalMark.position = {420 * d.Unit(), 0, 300 * d.Unit()};
    NavNode* st = on.SetNode(on.StartSlot(), &startMark);
    NavNode* gl = on.SetNode(on.GoalSlot(), &goalMark);
    on.m_Searcher = nullptr;  // links of the temporary nodes wait for no block test
    for (int i = 0; i < m; ++i) {
      NavNode* node = on.Node(i);
      if (!node) continue;
      const float a = std::sqrt(LengthSq(node->mark->position - startMark.position));
      const float b = std::sqrt(LengthSq(node->mark->position - goalMark.position));
      if (a < 16) on.AddEdge(st, node, a, i % 3 != 0);
      if (b < 16) on.AddEdge(node, gl, b, i % 3 != 1);
    }
    on.m_Searcher = &who;
    float limit = kNavImpossible;
    const bool ok = on.FindPath(st, gl, &limit);
    found += ok;
    digest.Search(on, ok, &limit, st, gl);
    on.RemoveNode(on.StartSlot());
    on.RemoveNode(on.GoalSlot());
  }
  g.m_Searcher = nullptr;
  copy->m_Searcher = nullptr;

  EXPECT_EQ(searches, 4800);
  EXPECT_GT(found, 2000);  // the digest covers ways found, not only failures
  EXPECT_GT(s[0].legChecks, 100);
  EXPECT_GT(s[2].blockTests, 100);
  EXPECT_EQ(digest.h, 0x56180488926e2ea3ull) << std::hex << "0x" << digest.h;
}

namespace {

// A few marks, all at the origin (no estimate), and a graph with two
// temporary slots after them.
struct SmallGraph {
  NavMark marks[6];
  CollisionWorld world;
  NavGraph g;
  Searcher s;
  explicit SmallGraph(int count) : g(count + 2) {
    for (int i = 0; i < count; ++i) g.SetNode(i, &marks[i]);
    g.m_World = &world;
    g.m_Searcher = &s;
    s.scale = 0;
  }
  ~SmallGraph() { g.m_Searcher = nullptr; }
  NavNode* N(int i) { return g.Node(i); }
  NavEdge* E(int from, int to, float cost, bool proven = true, std::int16_t* doors = nullptr) {
    return g.AddEdge(N(from), N(to), cost, proven, doors);
  }
  // Node indices of the way found, start first.
  std::vector<int> Way(int start, int goal) {
    std::vector<int> out;
    for (NavNode* n = N(goal); n && int(out.size()) <= g.m_Count; n = n->predecessor) {
      out.insert(out.begin(), n->index);
      if (n == N(start)) break;
    }
    return out;
  }
};

std::int16_t* Doors(std::int16_t ref) { return new std::int16_t[2]{1, ref}; }

}  // namespace

TEST(NavSearchTest, TheLegLimitRefusesLongLegsDoorsIncluded) {
  // 0 -> 3 in one leg of 20, or in three of 9 (the middle one through a door).
  SmallGraph t(4);
  t.world.m_SwitchStates = {0};  // shut
  t.E(0, 3, 20);
  t.E(0, 1, 9), t.E(1, 2, 9, true, Doors(1)), t.E(2, 3, 9);
  float cost = kNavImpossible;
  EXPECT_TRUE(t.g.FindPath(t.N(0), t.N(3), &cost));
  EXPECT_FLOAT_EQ(cost, 20);
  struct Case {
    float maxLeg;
    std::uint8_t door;
    bool found;
    float cost;
  } cases[] = {
      {25, 0, true, 20},  // the long leg fits
      {20, 1, true, 27},  // a leg must be below the limit, not at it
      {20, 0, true, 34},  // the shut door adds 7 to the middle leg and the way
      {15, 0, false, 0},  // which then is too long a leg
      {15, 1, true, 27}, {9, 1, false, 0},
  };
  for (const Case& c : cases) {
    t.world.m_SwitchStates[0] = c.door;
    float limit = kNavImpossible;
    EXPECT_EQ(t.g.FindPathLegLimit(t.N(0), t.N(3), c.maxLeg, &limit), c.found) << c.maxLeg;
    if (c.found) {
      EXPECT_FLOAT_EQ(limit, c.cost) << c.maxLeg;
    }
    EXPECT_EQ(t.g.FindPathLegLimit(t.N(0), t.N(3), c.maxLeg), c.found) << "without a limit, " << c.maxLeg;
  }
  // The found way is read back as the plain search leaves it.
  t.world.m_SwitchStates[0] = 1;
  ASSERT_TRUE(t.g.FindPathLegLimit(t.N(0), t.N(3), 10));
  EXPECT_EQ(t.Way(0, 3), (std::vector<int>{0, 1, 2, 3}));
}

TEST(NavSearchTest, AResetSlotAsksAgainOfWhatItsOldTestClosedButNotOfAnImpossibleLeg) {
  // As above; the danger on 1 -> 3 moves away and the slot is reset.
  SmallGraph t(4);
  for (auto [a, b, c] : {std::tuple{0, 1, 10}, {1, 3, 10}, {0, 2, 12}, {2, 3, 12}})
    t.E(a, b, float(c)), t.E(b, a, float(c));
  Searcher group;
  group.scale = 0;
  group.m_NavSlot = 1;
  group.UseBlockTest();
  group.blocked = {{1, 3}};
  t.g.m_Searcher = &group;
  t.g.ResetSlot(&group);
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(3)));
  ASSERT_EQ(t.Way(0, 3), (std::vector<int>{0, 2, 3}));
  group.blocked.clear();
  t.g.ResetSlot(&group);
  float cost = kNavImpossible;
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(3), &cost));
  EXPECT_FLOAT_EQ(cost, 20) << "the edge the old test closed stayed closed";
  EXPECT_EQ(t.Way(0, 3), (std::vector<int>{0, 1, 3}));
  // A leg no one can walk (closed to every slot) stays closed.
  t.g.FindEdge(t.N(0), t.N(1))->flags |= neSlotMask;
  t.g.ResetSlot(&group);
  cost = kNavImpossible;
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(3), &cost));
  EXPECT_EQ(t.Way(0, 3), (std::vector<int>{0, 2, 3}));
  EXPECT_EQ(t.g.FindEdge(t.N(0), t.N(1))->flags & neSlotMask, std::uint32_t(neSlotMask));
}

TEST(NavSearchTest, TheLegLimitSearchRunsNoWatchAndNoBlockTestAfterALegCheck) {
  // The only way runs over an unproven edge with a block test pending.
  SmallGraph t(3);
  t.s.allLegsPass = true;
  t.E(0, 1, 1), t.E(1, 2, 1, false);
  struct Counting : Searcher {
    int watched = 0;
    int WatchLeg(NavNode*, NavNode*, const void*) override { return ++watched, 0; }
  } s;
  s.scale = 0;
  s.m_NavSlot = 3;
  s.UseBlockTest();
  s.blocked = {{99, 99}};  // answers false
  t.g.m_Searcher = &s;
  t.g.ResetSlot(&s);
  ASSERT_TRUE(t.g.FindPathLegLimit(t.N(0), t.N(2), 50));
  EXPECT_EQ(s.legChecks, 1);
  EXPECT_EQ(s.blockTests, 1);  // 0 -> 1 only: 1 -> 2 had its leg checked
  EXPECT_EQ(s.watched, 0);
  // The plain search watches the tree edges it took and asks the block test
  // of the edge still pending.
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(2)));
  EXPECT_EQ(s.legChecks, 1);  // proven by now
  EXPECT_EQ(s.blockTests, 2);
  EXPECT_EQ(s.watched, 2);
}

TEST(NavSearchTest, TheWeightedSearchMixesTheTwoCostsAndIgnoresTheRest) {
  // Via 1: cheap first costs, dear second costs; via 2 the other way round.
  SmallGraph t(4);
  t.world.m_SwitchStates = {0};
  t.g.AddEdge2(t.N(0), t.N(1), 1, 10, true);
  t.g.AddEdge2(t.N(1), t.N(3), 1, 10, true, Doors(1));  // a shut door: no penalty here
  t.g.AddEdge2(t.N(0), t.N(2), 5, 1, true);
  NavEdge* closed = t.g.AddEdge2(t.N(2), t.N(3), 5, 1, false);
  closed->flags |= neSlotMask;  // closed to every slot and unproven: still used
  t.N(2)->closedSlots = ~0u;
  struct Case {
    float weight, maxLeg;
    bool found;
    int via;
  } cases[] = {
      {0, kNavImpossible, true, 1},
      {1, kNavImpossible, true, 2},
      {0.5f, kNavImpossible, true, 2},  // 5.5 + 5.5 against 3 + 3
      {1, 1, false, 0},                 // legs of 1 are not below 1
      {1, 1.5f, true, 2},
      {0, 4, true, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(t.g.FindWeightedPath(c.weight, t.N(0), t.N(3), c.maxLeg), c.found) << c.weight << " " << c.maxLeg;
    if (c.found) {
      EXPECT_EQ(t.Way(0, 3), (std::vector<int>{0, c.via, 3})) << c.weight << " " << c.maxLeg;
    }
  }
  EXPECT_EQ(t.s.legChecks, 0);
  EXPECT_EQ(t.N(3)->pathEdge, nullptr);  // ways without edges
  // A bucketed search after it starts from clean ways.
  t.N(2)->closedSlots = 0;
  float cost = kNavImpossible;
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(3), &cost));
  EXPECT_FLOAT_EQ(cost, 9);  // the door adds 7 to the way over 1
  EXPECT_EQ(t.Way(0, 3), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(t.N(3)->pathEdge, t.g.FindEdge(t.N(1), t.N(3)));
}

TEST(NavSearchTest, CopiesKeepMarksAndCostsAsProvenEdgesWithoutDoors) {
  SmallGraph t(5);
  t.world.m_SwitchStates = {0};
  t.E(0, 1, 2), t.E(0, 2, 3), t.E(1, 3, 4, false, Doors(1)), t.E(2, 3, 1), t.E(3, 4, 5), t.E(2, 0, 3);
  Vec3* point = new Vec3[1]{};
  t.g.AddEdge(t.N(4), t.N(0), 6, false, nullptr, 1, point);
  std::unique_ptr<NavGraph> copy(t.g.Copy());
  ASSERT_EQ(copy->m_Count, t.g.m_Count);
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(copy->Node(i), nullptr);
    EXPECT_EQ(copy->Node(i)->mark, &t.marks[i]);
    NavEdge* c = copy->Node(i)->edges;
    for (NavEdge* e = t.N(i)->edges; e; e = e->next, c = c->next) {
      ASSERT_NE(c, nullptr) << i;
      EXPECT_EQ(c->target->index, e->target->index);
      EXPECT_EQ(c->cost, e->cost);
      EXPECT_TRUE(c->flags & neProven);
      EXPECT_EQ(c->doors, nullptr);
      EXPECT_EQ(c->pointCount, 0);
    }
    EXPECT_EQ(c, nullptr) << i;
  }
  EXPECT_EQ(copy->Node(5), nullptr);
  // Without node 2: the slots after it move down, the edges into it go, and
  // the copy searches on its own.
  NavNode* without[] = {t.N(2)};
  std::unique_ptr<NavGraph> less(t.g.CopyWithout(1, without));
  ASSERT_EQ(less->m_Count, t.g.m_Count - 1);
  EXPECT_EQ(less->Node(2)->mark, &t.marks[3]);
  EXPECT_EQ(less->Node(3)->mark, &t.marks[4]);
  for (int i = 0; i < 4; ++i)
    for (NavEdge* e = less->Node(i)->edges; e; e = e->next) EXPECT_NE(e->target->mark, &t.marks[2]);
  less->m_Searcher = &t.s;
  float cost = kNavImpossible;
  ASSERT_TRUE(less->FindPath(less->Node(0), less->Node(3), &cost));
  EXPECT_FLOAT_EQ(cost, 11);  // 0 -> 1 -> 3 -> 4, the door gone with the copy
  cost = kNavImpossible;
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(4), &cost));
  EXPECT_FLOAT_EQ(cost, 9);  // 0 -> 2 -> 3 -> 4 in the graph itself
  less->RemoveNode(1);
  less->m_Searcher = nullptr;
  less.reset();
  EXPECT_EQ(t.g.FindEdge(t.N(0), t.N(1))->cost, 2);
  EXPECT_TRUE(t.g.FindPath(t.N(1), t.N(4)));
}

TEST(NavSearchTest, ResetSlotReopensNodesAndAsksTheBlockTestAgain) {
  SmallGraph t(3);
  t.E(0, 1, 1), t.E(1, 2, 1), t.E(2, 0, 1);
  NavMark temp;
  NavNode* start = t.g.SetNode(t.g.StartSlot(), &temp);
  NavEdge* fromStart = t.g.AddEdge(start, t.N(0), 1);
  t.N(1)->closedSlots = (1u << 2) | (1u << 5);
  Searcher s;
  s.m_NavSlot = 2;
  t.g.ResetSlot(&s);
  for (int i = 0; i < 3; ++i)
    for (NavEdge* e = t.N(i)->edges; e; e = e->next) EXPECT_EQ(e->flags & neCheckMask, 1u << (neCheckShift + 2));
  EXPECT_EQ(fromStart->flags & neCheckMask, 0u);  // temporary nodes are not the level's
  EXPECT_EQ(t.N(1)->closedSlots, 1u << 5);
  // A slot out of range counts as slot 0.
  s.m_NavSlot = 40;
  t.g.ResetSlot(&s);
  EXPECT_TRUE(t.g.FindEdge(t.N(0), t.N(1))->flags & (1u << neCheckShift));
}

TEST(NavSearchTest, ABlockTestClosesALegAndItsReverseForItsSlotOnly) {
  // 0 -> 1 -> 3 costs 20, 0 -> 2 -> 3 costs 24; every edge has its reverse.
  SmallGraph t(4);
  for (auto [a, b, c] : {std::tuple{0, 1, 10}, {1, 3, 10}, {0, 2, 12}, {2, 3, 12}})
    t.E(a, b, float(c)), t.E(b, a, float(c));
  Searcher group;
  group.scale = 0;
  group.m_NavSlot = 1;
  group.UseBlockTest();
  group.blocked = {{1, 3}};
  t.g.m_Searcher = &group;
  t.g.ResetSlot(&group);
  float cost = kNavImpossible;
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(3), &cost));
  EXPECT_FLOAT_EQ(cost, 24);
  EXPECT_EQ(t.Way(0, 3), (std::vector<int>{0, 2, 3}));
  EXPECT_TRUE(t.g.FindEdge(t.N(1), t.N(3))->flags & (1u << 1));
  EXPECT_TRUE(t.g.FindEdge(t.N(3), t.N(1))->flags & (1u << 1));
  // Legs the test let pass are not asked about again, nor their reverses.
  const std::uint32_t pending = 1u << (neCheckShift + 1);
  EXPECT_FALSE(t.g.FindEdge(t.N(0), t.N(1))->flags & pending);
  EXPECT_FALSE(t.g.FindEdge(t.N(1), t.N(0))->flags & pending);
  const int asked = group.blockTests;
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(3)));
  EXPECT_EQ(group.blockTests, asked);
  // Another slot still takes the closed leg.
  Searcher other;
  other.scale = 0;
  other.m_NavSlot = 2;
  t.g.m_Searcher = &other;
  cost = kNavImpossible;
  ASSERT_TRUE(t.g.FindPath(t.N(0), t.N(3), &cost));
  EXPECT_FLOAT_EQ(cost, 20);
  // An edge made while a searcher with a block test is set waits for it.
  t.g.m_Searcher = &group;
  EXPECT_TRUE(t.E(3, 0, 30)->flags & pending);
}

// The search's temporary nodes go by their own links, not by a look at
// every node; no edge, way or alternative into them survives, whether the
// last search was the bucketed one or the two-cost one.
TEST(NavSearchTest, TemporaryNodesGoByTheirOwnLinks) {
  RandomGraph r;
  NavGraph& g = *r.graph;
  Searcher who;
  who.allLegsPass = false;
  g.m_Searcher = &who;
  Draw d(7);
  NavMark startMark, goalMark;
  auto noLinkInto = [&](const NavNode* gone) {
    for (int i = 0; i < g.m_Count; ++i) {
      const NavNode* n = g.Node(i);
      if (!n) continue;
      if (n->predecessor == gone) return false;
      for (const NavEdge* e : {n->goalEdge, n->startEdge})
        if (e && e->target == gone) return false;
      for (const NavEdge* e = n->edges; e; e = e->next)
        if (e->target == gone) return false;
    }
    return true;
  };
  int near = 0;
  for (int round = 0; round < 40; ++round) {
    startMark.position = {420 * d.Unit(), 0, 300 * d.Unit()};
    goalMark.position = startMark.position + Vec3{20 * d.Unit() - 10, 0, 20 * d.Unit() - 10};
    NavNode* st = g.SetNode(g.StartSlot(), &startMark);
    NavNode* gl = g.SetNode(g.GoalSlot(), &goalMark);
    int linked = 0;
    for (int i = 0; i < RandomGraph::kMarks; ++i) {
      NavNode* node = g.Node(i);
      const float a = std::sqrt(LengthSq(node->mark->position - startMark.position));
      const float b = std::sqrt(LengthSq(node->mark->position - goalMark.position));
      if (a < 12) g.AddEdge(st, node, a, false);
      if (b < 12) g.AddEdge(node, gl, b, false), ++linked;
      if (b < 12 && i % 2) g.AddEdge(node, gl, b, true);  // replaced: listed once
      if (a < 6) g.AddEdge(node, st, a, true), ++linked;
    }
    const bool found = g.FindPath(st, gl);
    const int reached = g.m_LastExpansions;
    g.RemoveNode(g.GoalSlot());
    const int goalVisits = g.m_LastUnlinkVisits;
    EXPECT_TRUE(noLinkInto(gl));
    g.RemoveNode(g.StartSlot());
    EXPECT_TRUE(noLinkInto(st));
    EXPECT_LE(goalVisits, linked) << "round " << round << ", " << reached << " expansions";
    near += found;
  }
  EXPECT_GT(near, 10);
  // After the two-cost search.
  NavNode* st = g.SetNode(g.StartSlot(), &startMark);
  NavNode* gl = g.SetNode(g.GoalSlot(), &goalMark);
  g.AddEdge(st, g.Node(0), 1, true);
  g.AddEdge(g.Node(1), gl, 1, true);
  g.FindWeightedPath(0.5f, st, gl, kNavImpossible);
  g.RemoveNode(g.GoalSlot());
  EXPECT_EQ(g.m_LastUnlinkVisits, 1);
  EXPECT_TRUE(noLinkInto(gl));
  g.RemoveNode(g.StartSlot());
  EXPECT_TRUE(noLinkInto(st));
  g.m_Searcher = nullptr;
}
