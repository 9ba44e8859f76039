#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "collision/CollideTri.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/PathPlanner.h"
#include "collision/Routes.h"
#include "level/LevelBaker.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"

namespace {

// The demo level, baked with every member.
LevelMembers BakeDemo() {
  level::LevelDesc desc;
  std::string error;
  LevelMembers m;
  const std::string path = (sqtest::SourceDir() / "data" / "levels" / "DEMO" / "level.txt").string();
  if (!level::ReadLevelDesc(path, desc, error) || !level::BakeLevel(desc, {}, m, error)) ADD_FAILURE() << error;
  return m;
}

std::vector<std::uint8_t> Text(const std::string& s) { return {s.begin(), s.end()}; }

}  // namespace

TEST(BakerTest, DescriptionErrorsNameTheirLine) {
  const struct {
    const char* text;
    const char* error;
  } cases[] = {
      {"Dim 256\nBuilding 0\n  Floor Min 0 0 Max 1 1 Colour 3 End\nEnd\n", "x.txt:3: unknown word \"Colour\" in Floor"},
      {"Dim 256\nBuilding 0\n  Wall From 0 0 To 1 0 Height 2 Material \"Marble\" End\nEnd\n",
       "x.txt:3: unknown material \"Marble\""},
      {"Dim 300\n", "x.txt:1: Dim must be a power of two from 16 to 1024"},
      {"Building 0\n  Box Min 0 0 0 Max 1 1 1\n", "x.txt:2: Box has no End"},
      {"Frobnicate\n", "x.txt:1: unknown word \"Frobnicate\""},
      {"Building 0\n Floor Min 0 0 Max one 1 End\nEnd\n", "x.txt:2: \"one\" is not a number"},
      {"Mark 0 0 0\nLink 0 4\n", "x.txt: Link 0 4 names a mark that is not placed"},
      {"Building 0\n  Wall From 0 0 To 1 0 Event \"Knock\" End\nEnd\n", "x.txt:2: unknown word \"Event\" in Wall"},
      {"Building 0\n  Box Min 0 0 0 Max 1 1 1 Event \"\" End\nEnd\n", "x.txt:2: an Event name is 1..99 characters"},
      {"Building 0\n  Fence From 0 0 To 4 0 Height 2 Cover End\nEnd\n", "x.txt:2: unknown word \"Cover\" in Fence"},
  };
  for (const auto& c : cases) {
    level::LevelDesc d;
    std::string error;
    EXPECT_FALSE(level::ParseLevelDesc(Text(c.text), "x.txt", d, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(BakerTest, SameInputSameBytes) {
  const LevelMembers first = BakeDemo();
  EXPECT_TRUE(first == BakeDemo());
  for (const std::string& name : level::LevelMemberOrder()) EXPECT_TRUE(first.count(name)) << name;
  // The lighting, dear under the sanitizers, only adds members: the other
  // tests read collision and navigation from a bake without it.
  for (const auto& [name, bytes] : DemoMembers()) {
    ASSERT_TRUE(first.count(name)) << name;
    EXPECT_TRUE(first.at(name) == bytes) << name;
  }
}

TEST(BakerTest, DemoReadsBackAsBuildMakesIt) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(DemoMembers()));
  std::set<const CollideTri*> tris;
  std::map<const CollideTri*, int> slots;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (const auto& l : w.m_Grid[x][z].lists)
        for (int i = 0; i < l.count; ++i)
          if (l.slots[i]) ++slots[l.slots[i]];
  ASSERT_GT(slots.size(), 500u);
  for (const auto& [t, n] : slots) {
    Vec3 c[3] = {*t->c0, *t->c1, *t->c2}, e0, e1, e2, nn;
    CollideTri ref;
    ref.Init();
    ref.Build(&c[0], &c[1], &c[2], &e0, &e1, &e2, &nn);
    ASSERT_EQ(std::memcmp(&ref.e0e0, &t->e0e0, sizeof(float) * 3), 0);
    ASSERT_EQ(*t->e0, e0);
    ASSERT_EQ(*t->e2, e2);
    ASSERT_EQ(*t->normal, nn);
    ASSERT_EQ(t->normalLength, ref.normalLength);
    ASSERT_EQ(t->planeD, ref.planeD);
    ASSERT_EQ(t->invDet, ref.invDet);
    ASSERT_NE(t->owner, nullptr);  // every level triangle names its object
    // Slots of the two-state objects' open states are out of the grid and counted by their hide lists.
    int hidden = 0;
    for (const TriCellRef* r = t->owner->m_HiddenTriangles; r; r = r->next) hidden += r->tri == t;
    EXPECT_EQ(t->refCount, n + hidden);
  }
  // Doors: three two-state objects whose open leaves are out of the grid.
  ASSERT_EQ(w.SwitchCount(), 3);
  for (StandInObject* d : w.m_Doors) {
    ASSERT_NE(d, nullptr);
    EXPECT_NE(d->m_Twin->m_HiddenTriangles, nullptr);
    EXPECT_EQ(d->m_HiddenTriangles, nullptr);
  }
  ASSERT_EQ(w.m_Ladders.size(), 1u);
  EXPECT_NE(w.m_Ladders[0].ends[0], nullptr);
  EXPECT_NE(w.m_Ladders[0].ends[1], nullptr);
  EXPECT_GT(w.m_Ladders[0].ends[1]->position.y, 3.0f);
}

// List 10 is what the camera stays off: on the demo level, every wall and
// roof has faces there, and nothing else has.
TEST(BakerTest, DemoWallsAndRoofsAreTheCamerasList) {
  level::LevelDesc desc;
  std::string error;
  ASSERT_TRUE(level::ReadLevelDesc((sqtest::SourceDir() / "data/levels/DEMO/level.txt").string(), desc, error))
      << error;
  std::set<std::string> shells;
  for (const level::Block& b : desc.blocks)
    if (b.kind == level::Kind::Wall || b.kind == level::Kind::Roof) shells.insert(b.name);
  ASSERT_GE(shells.size(), 10u);
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(DemoMembers()));
  std::set<std::string> listed;
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z) {
      const auto& l = w.m_Grid[x][z].lists[10];
      for (int i = 0; i < l.count; ++i)
        if (l.slots[i] && l.slots[i]->owner)
          listed.insert(static_cast<const StandInObject*>(l.slots[i]->owner)->m_Name);
    }
  auto shellOf = [&](const std::string& object) {
    for (const std::string& s : shells)
      if (object.rfind(s, 0) == 0) return true;
    return false;
  };
  for (const std::string& o : listed) EXPECT_TRUE(shellOf(o)) << "\"" << o << "\" is no wall or roof";
  for (const std::string& s : shells) {
    bool found = false;
    for (const std::string& o : listed) found |= o.rfind(s, 0) == 0;
    EXPECT_TRUE(found) << "\"" << s << "\" is not in the camera's list";
  }
}

TEST(BakerTest, DoorsBlockOnlyWithoutADoorListAndUntilSwitched) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(DemoMembers()));
  const BoundBox box = PathBox();
  // Through the house door (switch 1) from the yard.
  const Vec3 out{8.5f, 0, 4.5f}, in{8.5f, 0.15f, 5.5f};
  Vec3 a = out, b = in;
  DoorNode* doors = nullptr;
  EXPECT_FALSE(w.TestSweptBox(a, b, box.min, box.max, nullptr, &doors));
  ASSERT_NE(doors, nullptr);
  EXPECT_EQ(doors->index, 1);
  DoorNode::FreeList(doors);
  a = out, b = in;
  EXPECT_TRUE(w.TestSweptBox(a, b, box.min, box.max, nullptr, nullptr));
  // FindRoute prices the leg with a door list and refuses it without.
  doors = nullptr;
  EXPECT_LT(FindRoute(out, in, box, 75, &doors, nullptr, &w), kNavImpossible);
  EXPECT_NE(doors, nullptr);
  DoorNode::FreeList(doors);
  EXPECT_EQ(FindRoute(out, in, box, 75, nullptr, nullptr, &w), kNavImpossible);
  // Opened, the leaf no longer stands in the way; the list of a move stays empty.
  ASSERT_TRUE(w.SwitchDoor(1));
  a = out, b = in;
  EXPECT_FALSE(w.TestSweptBox(a, b, box.min, box.max, nullptr, nullptr));
  // Once switched, a move touching the open leaf is blocked even with a list.
  a = {8.2f, 0.15f, 5.6f}, b = {8.2f, 0.15f, 6.6f};
  doors = nullptr;
  EXPECT_TRUE(w.TestSweptBox(a, b, box.min, box.max, nullptr, &doors));
  EXPECT_EQ(doors, nullptr);
}

TEST(BakerTest, StairsRampAndLadderAreUsableWallsAreNot) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(DemoMembers()));
  struct Case {
    const char* what;
    Vec3 from, to;
    bool found;
    bool ladder;
    float maxTotal;
  } cases[] = {
      {"up the house stairs", {10, 0.15f, 8}, {12, 3, 8}, true, false, 20},
      {"up the ramp onto the dock", {12, 0, -16}, {23, 1.2f, -16}, true, false, 14},
      {"up the shed's ladder", {-12, 0, 13}, {-16, 3.2f, 12}, true, true, 12},
      {"through the gate", {0, 0, -33}, {0, 0, -27}, true, false, 14},
      {"into the house by its door", {8.5f, 0, 2}, {8.5f, 0.15f, 7}, true, false, 14},
  };
  for (const Case& c : cases) {
    PlannedPath p;
    ASSERT_EQ(PlanPath(w, c.from, c.to, p), c.found) << c.what;
    bool ladder = false;
    for (const PlannedLeg& l : p.legs) ladder = ladder || l.ladder;
    EXPECT_EQ(ladder, c.ladder) << c.what;
    EXPECT_LT(p.total, c.maxTotal) << c.what;
  }
  // Straight through a wall: every leg refused.
  const BoundBox box = PathBox();
  EXPECT_EQ(RouteSegmentCost({0, 0, 28}, {0, 0, 32}, box, &w), kNavImpossible);
  EXPECT_EQ(FindRoute({12, 0.15f, 6}, {12, 0, 4}, box, 75, nullptr, nullptr, &w), kNavImpossible);
  // The dock's edge is a drop, not a way.
  EXPECT_EQ(FindRoute({23, 1.2f, -12.5f}, {23, 0, -11.5f}, box, 75, nullptr, nullptr, &w), kNavImpossible);
}

namespace {

// A platform three metres high with a ladder up its south face whose ends
// lie off the one-metre mark grid.
std::string LadderLevel(const std::string& ladder) {
  return "Name \"Ladders\"\nDim 64\nLightmapDensity 1\nBuilding 0\n  Storey 0\n"
         "  Floor Name \"Ground\" Min -8 -8 Max 8 8 Material \"Ground\" End\n"
         "  Box Name \"Platform\" Min -4 0 2.4 Max 4 3 7 Material \"Stone\" Walkable End\n  " +
         ladder + "\nEnd\nMarks Spacing 1.0 Area -8 -8 8 8 End\n";
}

}  // namespace

TEST(BakerTest, LaddersWithEndsOffTheMarkGridCarryAPathUp) {
  const char* const ladders[] = {
      "Ladder Name \"L\" From 0.6 0 2.0 To 0.6 3 2.4 Rail 0.6 2.3 Width 0.45 Material \"Metal\" End",
      "Ladder Name \"L\" From 0.6 0 1.6 To 0.6 3 2.8 Rail 0.6 2.3 Width 0.45 Material \"Metal\" End",
      "Ladder Name \"L\" From -2.3 0 2.0 To -2.3 3 2.4 Rail -2.3 2.3 Width 0.45 Material \"Metal\" End",
  };
  for (const char* ladder : ladders) {
    level::LevelDesc desc;
    std::string error;
    LevelMembers m;
    ASSERT_TRUE(level::ParseLevelDesc(Text(LadderLevel(ladder)), "l.txt", desc, error)) << error;
    level::BakeOptions options;
    options.lighting = false;
    ASSERT_TRUE(level::BakeLevel(desc, options, m, error)) << ladder << "\n" << error;
    HeadlessWorld w;
    ASSERT_TRUE(w.Load(m));
    ASSERT_EQ(w.m_Ladders.size(), 1u);
    PlannedPath p;
    ASSERT_TRUE(PlanPath(w, {0.5f, 0, -2}, {0.5f, 3, 5}, p)) << ladder;
    bool up = false;
    for (const PlannedLeg& l : p.legs) up = up || l.ladder;
    EXPECT_TRUE(up) << ladder;
  }
}

TEST(BakerTest, ALadderWhoseEndReachesNoMarkIsRefusedWithTheGap) {
  level::LevelDesc desc;
  std::string error;
  LevelMembers m;
  // Its top hangs 2.6 m short of the platform.
  ASSERT_TRUE(level::ParseLevelDesc(
      Text(LadderLevel("Ladder Name \"Short\" From 0.6 0 -1 To 0.6 3 -0.2 Rail 0.6 -0.5 Material \"Metal\" End")),
      "l.txt", desc, error));
  level::BakeOptions options;
  options.lighting = false;
  EXPECT_FALSE(level::BakeLevel(desc, options, m, error));
  EXPECT_NE(error.find("l.txt:8: Ladder \"Short\": its top (0.60 3.00 -0.20) reaches no mark"), std::string::npos)
      << error;
  EXPECT_NE(error.find("the nearest mark stands"), std::string::npos) << error;
}

namespace {

// Flat ground with one block on it, marks every metre.
std::string CoverLevel(const std::string& block) {
  return "Name \"Cover\"\nDim 64\nLightmapDensity 1\nBuilding 0\n  Storey 0\n"
         "  Floor Name \"Ground\" Min -6 -6 Max 6 6 Material \"Ground\" End\n  " +
         block + "\nEnd\nMarks Spacing 1.0 Area -6 -6 6 6 End\n";
}

std::string Where(const Vec3& p) { return "(" + std::to_string(p.x) + ", " + std::to_string(p.z) + ")"; }

}  // namespace

// A mark diagonal to a corner of tall cover gets two children, the squares
// along the cover's two faces beside that corner, each a firing position
// hidden behind the cover from one side; cover a man sees over gives none,
// and neither does a block not written as cover.
TEST(BakerTest, MarksAtTheCornersOfTallCoverGetChildMarks) {
  struct Case {
    const char* block;
    // mark centre -> its two children's centres (x, z), for every mark with children
    std::map<std::pair<float, float>, std::set<std::pair<float, float>>> children;
  };
  const Case cases[] = {
      {"Box Name \"Stack\" Min 0 0 0 Max 2 2.5 1 Material \"Wood\" Cover End",
       {{{-0.5f, -0.5f}, {{-0.5f, 0.5f}, {0.5f, -0.5f}}},
        {{2.5f, -0.5f}, {{2.5f, 0.5f}, {1.5f, -0.5f}}},
        {{-0.5f, 1.5f}, {{-0.5f, 0.5f}, {0.5f, 1.5f}}},
        {{2.5f, 1.5f}, {{2.5f, 0.5f}, {1.5f, 1.5f}}}}},
      {"Box Name \"Crate\" Min 0 0 0 Max 2 1 1 Material \"Wood\" Cover End", {}},
      {"Box Name \"Stack\" Min 0 0 0 Max 2 2.5 1 Material \"Wood\" End", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.block);
    level::LevelDesc desc;
    std::string error;
    LevelMembers m;
    ASSERT_TRUE(level::ParseLevelDesc(Text(CoverLevel(c.block)), "c.txt", desc, error)) << error;
    level::BakeOptions options;
    options.lighting = false;
    options.scene = false;
    level::BakeReport report;
    ASSERT_TRUE(level::BakeLevel(desc, options, m, error, &report)) << error;
    HeadlessWorld w;
    ASSERT_TRUE(w.Load(m));
    std::map<std::pair<float, float>, std::set<std::pair<float, float>>> seen;
    int children = 0;
    for (CPList* n = w.m_Marks; n; n = n->next) {
      const NavMark* mark = n->mark;
      if (!mark->children) continue;
      const Vec3 centre = mark->Centre();
      auto& kids = seen[{centre.x, centre.z}];
      for (CPList* k = mark->children; k; k = k->next) {
        const NavMark* child = k->mark;
        ++children;
        EXPECT_EQ(child->parent, mark);
        EXPECT_NE(child->value, 0) << "not a firing position: child of " << Where(centre);
        const Vec3 at = child->Centre();
        kids.insert({at.x, at.z});
        // An enemy four metres off along the cover's side (child A is hidden
        // along -side1 of its mark, child B along -side2) cannot see the
        // child's standing point at eye height, and sees the mark's.
        const Vec3 v = child->side1 == mark->side1 ? -mark->side1 : -mark->side2;
        const Vec3 up{0, 1.4f, 0};
        const float d = 0.42f;
        EXPECT_EQ(SegmentCost(at + v * 4.0f + up, child->ApproachPoint(d) + up, &w), kNavImpossible) << Where(at);
        EXPECT_NE(SegmentCost(centre + v * 4.0f + up, mark->ApproachPoint(d) + up, &w), kNavImpossible)
            << Where(centre);
      }
    }
    EXPECT_EQ(seen, c.children);
    EXPECT_EQ(report.childMarks, children);
  }
}
