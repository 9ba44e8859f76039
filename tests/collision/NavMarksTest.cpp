#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <filesystem>
#include "CollisionTestSupport.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/ByteCursor.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

struct Entry {
  Vec3 pos;
  int building = 0;
  bool a = false, b = false;
};
struct Link {
  int from, to;
  std::vector<std::int16_t> doors;
  std::vector<Vec3> points = {};
  bool flag = false;
};

// A "marks.CP" member in either form, with link points when withPoints.
std::vector<std::uint8_t> Marks(bool compact, bool withPoints, const std::vector<Entry>& marks,
                                const std::vector<Link>& links) {
  std::vector<std::uint8_t> out;
  ByteSink s(out);
  s.F32(compact ? -1.0f : 2.0f);
  s.I32(std::int32_t(marks.size()));
  for (const Entry& m : marks) {
    s.V3(m.pos), s.V3({1, 0, 0}), s.V3({0, 0, 1});
    s.I32(0x70000 | m.building);
    s.U8(m.a), s.U8(11), s.U8(m.b), s.U8(22);
  }
  s.I32(std::int32_t(links.size()));
  for (const Link& l : links) {
    compact ? s.U16(std::uint16_t(l.from)) : s.I32(l.from);
    compact ? s.U16(1) : s.I32(1);
    compact ? s.U16(std::uint16_t(l.to)) : s.I32(l.to);
    compact ? s.U8(std::uint8_t(l.doors.size())) : s.I32(std::int32_t(l.doors.size()));
    for (std::int16_t d : l.doors) compact ? s.I16(d) : s.I32(d);
    if (withPoints) {
      compact ? s.U16(std::uint16_t(l.points.size())) : s.I32(std::int32_t(l.points.size()));
      for (const Vec3& p : l.points) {
        if (compact) {
          std::uint32_t w;
          std::uint8_t b;
          EXPECT_TRUE(PackMarkPoint(p, w, b));
          s.U32(w), s.U8(b);
        } else {
          s.V3(p);
        }
      }
    }
    s.U8(l.flag);
  }
  return out;
}

class Distance : public NavSearcher {
 public:
  float EstimateCost(NavNode* n, NavNode* g, const void*) override {
    return std::sqrt(LengthSq(n->mark->Centre() - g->mark->Centre()));
  }
  bool CheckLeg(NavLegContext&) override { return legs++, passLegs; }
  bool passLegs = true;
  int legs = 0;
};

}  // namespace

TEST(NavMarksTest, BothFormsAtBothPageSizes) {
  const std::vector<Entry> marks = {{{0, 0, 0}, 1, true, true}, {{3, 0, 0}, 2}, {{130, 0, 0}, 0}};
  const std::vector<Link> links = {{0, 1, {2, -1}, {{1, 0.5f, 0.25f}, {-105, -15, -105}}, true}, {1, 0, {}, {}, false}};
  for (bool compact : {true, false})
    for (int dim : {256, 512}) {
      CollisionWorld w;
      w.m_Extent = 20;
      w.m_LightmapDim = dim;
      w.m_SwitchStates = {0, 1};
      ASSERT_TRUE(w.LoadMarks(Marks(compact, dim != 256, marks, links), nullptr));
      // Ids: a mark with both children takes three.
      const NavMark* m0 = w.FindMarkById(0);
      ASSERT_NE(m0, nullptr);
      EXPECT_EQ(w.FindMarkById(3)->position.x, 3);
      EXPECT_EQ(m0->position.y, 0.2f);
      EXPECT_EQ(m0->building, 1);
      const NavMark* a = w.FindMarkById(1);
      EXPECT_EQ(a->parent, m0);
      EXPECT_EQ(a->side2, Vec3(0, 0, -1));
      EXPECT_EQ(a->value, 11);
      EXPECT_EQ(w.FindMarkById(2)->side1, Vec3(-1, 0, 0));
      EXPECT_EQ(w.m_Extent, 132);  // the mark at 130 raises it past the cap
      EXPECT_FLOAT_EQ(w.m_MarkCellSize, 132.0f / 32);
      NavGraph& g = *w.m_Graph;
      ASSERT_EQ(g.m_Count, 5);
      NavEdge* e = g.FindEdge(g.Node(0), g.Node(1));
      ASSERT_NE(e, nullptr);
      EXPECT_FLOAT_EQ(e->cost, 3);
      EXPECT_TRUE(e->flags & neLink);
      EXPECT_TRUE(e->flags & neProven);
      EXPECT_EQ(e->DoorCount(), 2);
      // +2 names switch 1 (switched: no penalty), -1 switch 0 (unswitched: no penalty).
      EXPECT_FLOAT_EQ(e->CostWithDoors(&w), 3);
      EXPECT_EQ(e->pointCount, dim != 256 ? 2 : 0);
      if (dim != 256) {
        EXPECT_NEAR(e->points[0].x, 1, 0.01f);
        EXPECT_EQ(e->points[1], Vec3(-105, -15, -105));
      }
    }
}

TEST(NavMarksTest, DoorPenaltiesFollowTheSwitchStates) {
  CollisionWorld w;
  w.m_Extent = 20;
  w.m_SwitchStates = {0, 0};
  // +1: blocks while switch 0 is in its starting state; -2: blocks once switch 1 has switched.
  ASSERT_TRUE(w.LoadMarks(Marks(true, false, {{{0, 0, 0}}, {{2, 0, 0}}}, {{0, 1, {1, -2, 0, 9}}}), nullptr));
  NavEdge* e = w.m_Graph->FindEdge(w.m_Graph->Node(0), w.m_Graph->Node(1));
  const struct {
    std::uint8_t s0, s1;
    float cost;
    bool needsSwitch;
  } cases[] = {{0, 0, 2 + 7, true}, {1, 0, 2, true}, {0, 1, 2 + 14, false}, {1, 1, 2 + 7, false}};
  for (auto c : cases) {
    w.m_SwitchStates = {c.s0, c.s1};
    EXPECT_FLOAT_EQ(e->CostWithDoors(&w), c.cost);  // references 0 and 9 add nothing
    EXPECT_EQ(e->NeedsDoorSwitch(&w), c.needsSwitch);
  }
}

TEST(NavMarksTest, DamagedMarksLeaveAnEmptyGraphAndLeafTablesRead) {
  const std::vector<std::uint8_t> good = Marks(false, false, {{{0, 0, 0}}, {{2, 0, 0}}}, {{0, 1, {}}});
  auto poke = [](std::vector<std::uint8_t> b, std::size_t at, std::int32_t v) {
    EXPECT_LE(at + 4, b.size());
    for (std::size_t i = 0; i < 4 && at + i < b.size(); ++i) b[at + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
    return b;
  };
  const std::size_t links = 8 + 2 * 44;
  const struct {
    const char* what;
    std::vector<std::uint8_t> bytes;
  } cases[] = {
      {"empty", {}},
      {"count beyond the bytes", poke(good, 4, 1000)},
      {"negative count", poke(good, 4, -2)},
      {"a mark not finite", poke(good, 8, 0x7FC00000)},
      {"link source out of range", poke(good, links + 4, 7)},
      {"link target out of range", poke(good, links + 12, -1)},
      {"door count beyond the bytes", poke(good, links + 16, 999999)},
      {"cut in a link", std::vector<std::uint8_t>(good.begin(), good.end() - 2)},
  };
  for (const auto& c : cases) {
    CollisionWorld w;
    w.m_Extent = 20;
    EXPECT_FALSE(w.LoadMarks(c.bytes, nullptr)) << c.what;
    ASSERT_NE(w.m_Graph, nullptr) << c.what;
    EXPECT_EQ(w.m_Graph->m_Count, 2) << c.what;
    EXPECT_EQ(w.m_Marks, nullptr) << c.what;
    EXPECT_EQ(w.m_Extent, 20) << c.what;
  }
  // Leaf tables: whole, short (all zeros), damaged (all zeros).
  std::string text = "LeafTable";
  for (int i = 0; i < CollisionWorld::kLeafWords; ++i) text += i == 5 ? " 4294967295" : i == 6 ? " -2" : " 0";
  CollisionWorld w;
  const std::vector<std::uint8_t> whole(text.begin(), text.end());
  w.ReadLeafTable(&whole);
  EXPECT_EQ(w.m_LeafTable[5], 0xFFFFFFFFu);
  EXPECT_EQ(w.m_LeafTable[6], 0xFFFFFFFEu);
  const std::vector<std::uint8_t> cut(whole.begin(), whole.end() - 4);
  w.ReadLeafTable(&cut);
  EXPECT_EQ(w.m_LeafTable[5], 0u);
}

TEST(NavMarksTest, NearestMarksAndCollections) {
  CollisionWorld w;
  w.m_Extent = 32;
  // Corners at (0,0) and (2,0): centres at (0.5, 0.5) and (2.5, 0.5).
  ASSERT_TRUE(w.LoadMarks(Marks(true, false, {{{0, 0, 0}}, {{2, 0, 0}}, {{10, 0, 10}, 0, true, false}}, {}), nullptr));
  // Centre scale 0 measures to the corner (y 0.2).
  EXPECT_EQ(w.FindNearestMark({0, 0.2f, 1}, 0, 1), w.FindMarkById(0));
  EXPECT_EQ(w.FindNearestMark({0, 0.2f, 1.0001f}, 0, 1), nullptr);
  // Equal distances: the one met first (lower x cell).
  EXPECT_EQ(w.FindNearestMark({1, 0.2f, 0}, 0, 2), w.FindMarkById(0));
  EXPECT_EQ(w.FindNearestChildMark({10, 0.2f, 9.5f}, 1, 1), w.FindMarkById(3));  // child A: sides (1,0,0), (0,0,-1)
  // Nearest first, the far mark past the radius left out; the first is FindNearestMark's answer.
  EXPECT_EQ(w.MarksNearestFirst({2.4f, 0.2f, 0.5f}, 1, 3),
            (std::vector<NavMark*>{w.FindMarkById(1), w.FindMarkById(0)}));
  EXPECT_EQ(w.MarksNearestFirst({1, 0.2f, 0}, 0, 2).front(), w.FindNearestMark({1, 0.2f, 0}, 0, 2));
  EXPECT_TRUE(w.MarksNearestFirst({20, 0.2f, 20}, 1, 2).empty());
  CPList* list = nullptr;
  w.NextQueryStamp();
  EXPECT_EQ(w.CollectMarksInRadius({1, 0, 0}, 3, &list), 2);
  EXPECT_EQ(w.CollectMarksInRadius({1, 0, 0}, 3, &list), 0);  // no new stamp: nothing twice
  FreeCPList(&list, true);                                    // level marks are never freed through a list
  EXPECT_EQ(w.FindMarkById(0)->id, 0);
  NavMark* m = w.FindMarkById(0);
  w.RemoveMark(m);
  EXPECT_NE(w.FindNearestMark({0.5f, 0.2f, 0.5f}, 1, 0.5f), m);
  w.InsertMark(m);
  EXPECT_EQ(w.FindNearestMark({0.5f, 0.2f, 0.5f}, 1, 0.5f), m);
}

TEST(NavGraphTest, SearchLimitsSlotsAndTemporaryNodes) {
  // A chain 0 - 1 - 2 - 3 with a shortcut 0 -> 3 of cost 60.
  NavGraph g(6);
  NavMark marks[4];
  for (int i = 0; i < 4; ++i) marks[i].position = {float(i) * 10, 0, 0}, g.SetNode(i, &marks[i]);
  for (int i = 0; i < 3; ++i) {
    g.AddEdge(g.Node(i), g.Node(i + 1), 10, true);
    g.AddEdge(g.Node(i + 1), g.Node(i), 10, true);
  }
  g.AddEdge(g.Node(0), g.Node(3), 60, true);  // a shortcut
  Distance d;
  g.m_Searcher = &d;
  float limit = 50;
  EXPECT_TRUE(g.FindPath(g.Node(0), g.Node(3), &limit));
  EXPECT_FLOAT_EQ(limit, 30);
  limit = 25;
  EXPECT_FALSE(g.FindPath(g.Node(0), g.Node(3), &limit));
  EXPECT_FLOAT_EQ(limit, 25);
  // Path read back from the goal.
  EXPECT_TRUE(g.FindPath(g.Node(0), g.Node(3)));
  NavMark* m = nullptr;
  std::vector<NavMark*> path;
  for (NavNode* n = g.Node(3); n && n != g.Node(0); n = NavGraph::StepPath(g.Node(0), n, &m)) path.push_back(m);
  EXPECT_EQ(path.size(), 3u);
  // A node closed to the searcher's slot forces the shortcut.
  g.Node(2)->closedSlots |= 1u << 0;
  limit = 1000;
  EXPECT_TRUE(g.FindPath(g.Node(0), g.Node(3), &limit));
  EXPECT_FLOAT_EQ(limit, 60);
  g.Node(2)->closedSlots = 0;
  // Costs of 0, below 0 and NaN become 0.01.
  for (float c : {0.0f, -3.0f, NAN}) EXPECT_FLOAT_EQ(g.AddEdge(g.Node(3), g.Node(0), c)->cost, 0.01f);
  // An unproven leg is checked once: a failed check closes it for every slot.
  NavEdge* lazy = g.AddEdge(g.Node(1), g.Node(3), 5, false);
  d.passLegs = false;
  limit = 1000;
  EXPECT_TRUE(g.FindPath(g.Node(0), g.Node(3), &limit));
  EXPECT_FLOAT_EQ(limit, 30);
  EXPECT_EQ(d.legs, 1);
  EXPECT_EQ(lazy->flags & neSlotMask, neSlotMask);
  EXPECT_TRUE(lazy->flags & neProven);
  // Temporary nodes: the start slot is found by its mark, the goal slot not;
  // removing them drops every edge into them.
  NavMark s, t;
  NavNode* sn = g.SetNode(g.StartSlot(), &s);
  NavNode* tn = g.SetNode(g.GoalSlot(), &t);
  EXPECT_EQ(g.FindNodeOfMark(&s), sn);
  EXPECT_EQ(g.FindNodeOfMark(&t), nullptr);
  g.AddEdge(g.Node(1), tn, 3);
  g.AddEdge(g.Node(1), tn, 4);  // replaces the first goal edge (freed)
  g.AddEdge(g.Node(2), sn, 3);
  EXPECT_FLOAT_EQ(g.Node(1)->goalEdge->cost, 4);
  g.RemoveNode(g.GoalSlot());
  g.RemoveNode(g.StartSlot());
  EXPECT_EQ(g.Node(1)->goalEdge, nullptr);
  EXPECT_EQ(g.Node(2)->startEdge, nullptr);
  // Removing a regular node drops every edge into it.
  g.AddEdge(g.Node(0), g.Node(3), 70, true);
  g.RemoveNode(3);
  int left = 0;
  for (NavEdge* e = g.Node(0)->edges; e; e = e->next) {
    ++left;
    EXPECT_EQ(e->target, g.Node(1));
  }
  EXPECT_EQ(left, 1);  // both edges into node 3 went (the shortcut and the new one)
  g.m_Searcher = nullptr;
}

TEST(NavGraphTest, AGoalBeyondTheLastBucketEndsTheSearch) {
  NavGraph g(4);
  NavMark a, b;
  b.position = {600, 0, 0};
  g.SetNode(0, &a);
  g.SetNode(1, &b);
  g.AddEdge(g.Node(0), g.Node(1), 600, true);
  Distance d;
  g.m_Searcher = &d;
  float cost = 1000000;
  EXPECT_TRUE(g.FindPath(g.Node(0), g.Node(1), &cost));
  EXPECT_FLOAT_EQ(cost, 600);
  EXPECT_TRUE(g.FindWeightedPath(0, g.Node(0), g.Node(1), 1000000));
  g.m_Searcher = nullptr;
}

// An edge refused at first because its target was already reached as
// cheaply over a proven edge must be weighed again once an earlier edge of
// the same node gives the target an unproven way: when that leg fails and the
// old way's watch check fails too, it is the way left. Searched a fourth time
// so that the edges are read from the graph's copies.
TEST(NavGraphTest, AnEdgeRefusedFirstCountsAgainAfterAnUnprovenWay) {
  NavGraph g(5);
  NavMark marks[3];  // all at the origin: no estimate
  for (int i = 0; i < 3; ++i) g.SetNode(i, &marks[i]);
  NavNode *s = g.Node(0), *a = g.Node(1), *t = g.Node(2);
  g.AddEdge(s, t, 2.5f, true);
  g.AddEdge(s, a, 1, true);
  NavEdge* viaA = g.AddEdge(a, t, 2, true);
  NavEdge* lazy = g.AddEdge(a, t, 1, false);  // first in a's list; its leg fails
  struct Watcher : Distance {
    NavNode *from = nullptr, *to = nullptr;
    int WatchLeg(NavNode* current, NavNode* previous, const void*) override {
      return current == to && previous == from ? -1 : 0;
    }
    bool FallsBackOnBlockedWatch() const override { return true; }
  } d;
  d.from = s, d.to = t, d.passLegs = false;
  g.m_Searcher = &d;
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(g.FindPath(s, s));  // reaches no leg of a's
  EXPECT_EQ(d.legs, 0);
  float cost = kNavImpossible;
  EXPECT_TRUE(g.FindPath(s, t, &cost));
  EXPECT_FLOAT_EQ(cost, 3);
  EXPECT_EQ(d.legs, 1);
  EXPECT_TRUE(lazy->flags & neProven);
  EXPECT_EQ(t->predecessor, a);
  EXPECT_EQ(t->pathEdge, viaA);
  g.m_Searcher = nullptr;
}

TEST(CheckpointListTest, TextRoundTripWithFreePointsAndUnknownIds) {
  CollisionWorld w;
  w.m_Extent = 20;
  ASSERT_TRUE(w.LoadMarks(Marks(true, false, {{{0, 0, 0}}, {{2, 0, 0}}}, {}), nullptr));
  const std::string path = (std::filesystem::temp_directory_path() / "sq_cplist_test.txt").string();
  {
    // A level mark, a chain of two free points ending in level mark 1, one
    // free point with a nested list, and an id the level lacks.
    auto* p1 = new NavMark;
    auto* p2 = new NavMark;
    auto* p3 = new NavMark;
    p1->position = {1, 2, 3}, p1->flag = 1, p1->value = 2, p1->occupancy = -5, p1->next = p2;
    p2->position = {4, 5, 6}, p2->next = w.FindMarkById(1);
    p3->side1 = {0, 1, 0};
    p3->children = new CPList(w.FindMarkById(0), nullptr);
    CPList* list = new CPList(w.FindMarkById(0), new CPList(p1, new CPList(p3, nullptr)));
    TextWriter out(path, false);
    WriteCPList(out, list);
    out.WriteInt(77);
    out.WriteKey("EndCPList");
    ASSERT_TRUE(out.Close());
    delete p3->children;
    p3->children = nullptr;
    delete p3, delete p2, delete p1;
    for (CPList* n = list; n;) {
      CPList* next = n->next;
      delete n;
      n = next;
    }
  }
  TextReader r(path, false);
  CPList* back = ReadCPList(r, &w);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->mark, w.FindMarkById(0));
  const NavMark* p1 = back->next->mark;
  ASSERT_EQ(p1->id, -1);
  EXPECT_EQ(p1->position, Vec3(1, 2, 3));
  EXPECT_EQ(p1->occupancy, -5);
  ASSERT_NE(p1->next, nullptr);
  EXPECT_EQ(p1->next->position, Vec3(4, 5, 6));
  EXPECT_EQ(p1->next->next, w.FindMarkById(1));
  const NavMark* p3 = back->next->next->mark;
  ASSERT_NE(p3->children, nullptr);
  EXPECT_EQ(p3->children->mark, w.FindMarkById(0));
  EXPECT_EQ(back->next->next->next, nullptr);
  // The second list: one id the level lacks.
  CPList* unknown = ReadCPList(r, &w);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(unknown->mark, nullptr);
  FreeCPList(&back, true);  // frees the free points, never the level marks (ASan)
  FreeCPList(&unknown, true);
  EXPECT_EQ(w.FindMarkById(1)->id, 1);
  std::remove(path.c_str());
}

TEST(NavGraphTest, AReplacedGoalEdgeLeavesNoWayBehindThroughIt) {
  // Two unproven ways into the goal; the dearer one is kept as an
  // alternative of the goal. Replacing that edge must not leave the
  // alternative naming it, nor must removing another node then read it.
  NavGraph g(5);
  NavMark marks[3], goal;
  marks[1].position = {1, 0, 0};
  marks[2].position = {0.5f, 0, 0};  // expanded first: the goal's first way is over node 2
  for (int i = 0; i < 3; ++i) g.SetNode(i, &marks[i]);
  g.AddEdge(g.Node(0), g.Node(1), 1, true);
  g.AddEdge(g.Node(0), g.Node(2), 1, true);
  NavNode* t = g.SetNode(g.GoalSlot(), &goal);
  g.AddEdge(g.Node(1), t, 1);
  g.AddEdge(g.Node(2), t, 5);
  Distance d;
  g.m_Searcher = &d;
  EXPECT_TRUE(g.FindPath(g.Node(0), t));
  EXPECT_EQ(t->predecessor, g.Node(1));
  g.AddEdge(g.Node(2), t, 2);  // replaces the edge the alternative names
  g.RemoveNode(1);
  EXPECT_EQ(t->predecessor, nullptr);
  g.m_Searcher = nullptr;
}
