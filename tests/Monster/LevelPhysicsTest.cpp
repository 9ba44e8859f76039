// Bodies on the demo level, through its real collision grid: dropped on the
// ground, floors, crates, the dock and the stairs they come to rest on the
// surface under them; thrown at a window they break the pane and fly on;
// the box-against-box contact of two bodies.
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "Monster/ObjectFixtures.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/HeadlessWorld.h"
#include "collision/SweepBox.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "objects/LevelPhysics.h"
#include "objects/ObjectLists.h"
#include "objects/Shivers.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"

namespace {

using objtest::Body;
using objtest::LowestCorner;

class LevelPhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SeedRandom(77);
    ASSERT_TRUE(world.Load(DemoMembers()));
    ReadFragileMaterials(sqtest::ReadFile(sqtest::SourceDir() / "data" / "game" / "INI" / "matdesc"));
    physics.Install();
    physics.SetPaneBrokenHook([](const CollideTri*, WorldObject*, void* self) { ++*static_cast<int*>(self); },
                              &paneBreaks);
  }
  void TearDown() override { ClearFragileMaterials(); }

  // Steps at 60 Hz until the body rests; false when it never does.
  static bool RunToRest(WorldObject& o, float seconds) {
    for (int i = 0; i < int(seconds * 60) && o.m_PhysicsActive; ++i) {
      o.PhysicsStep(1.0f / 60);
      if (!Finite(o.m_Centre) || !Finite(o.m_Velocity)) return false;
    }
    return !o.m_PhysicsActive;
  }

  objtest::RecordingServices services;
  HeadlessWorld world;
  LevelPhysics physics{world};
  int paneBreaks = 0;
};

TEST_F(LevelPhysicsTest, DroppedBodiesComeToRestOnTheSurfaceUnderThem) {
  struct Case {
    const char* where;
    Vec3 at;
    float surface;  // height of the surface under the drop
  } cases[] = {
      {"ground", {0, 1.5f, 0}, 0.0f},
      {"house floor", {10, 1.6f, 8}, 0.15f},
      {"crate stack", {-3.5f, 3.5f, -9.5f}, 2.0f},
      {"loading dock", {23, 2.7f, -18}, 1.2f},
      {"upper floor", {14, 4.6f, 8}, 3.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    auto o = Body(c.at, {0.15f, 0.1f, 0.25f}, 1.0f);
    o->StartFalling();
    ASSERT_TRUE(RunToRest(*o, 20));
    EXPECT_NEAR(LowestCorner(*o), c.surface, 0.08f);
    EXPECT_NEAR(o->m_Centre.x, c.at.x, 0.6f);
    EXPECT_NEAR(o->m_Centre.z, c.at.z, 0.6f);
  }
}

TEST_F(LevelPhysicsTest, BodyDroppedOnTheStairsStopsOnThemNotThroughThem) {
  // The stairs climb 2.85 over 5.7 units along x from x = 6.
  auto o = Body({9, 3.5f, 11.5f}, {0.1f, 0.1f, 0.1f}, 0.5f);
  o->StartFalling();
  ASSERT_TRUE(RunToRest(*o, 30));
  const float stairTop = 0.15f + 2.85f * (o->m_Centre.x - 6) / 5.7f;
  EXPECT_GT(LowestCorner(*o), 0.15f);
  EXPECT_NEAR(LowestCorner(*o), stairTop, 0.45f);
}

TEST_F(LevelPhysicsTest, ThrownBodyBreaksTheWindowPaneAndFliesIntoTheHouse) {
  // At the ground-floor window of the south wall, from x 12 to 13.2 at z 5.
  auto throwAtWindow = [&] {
    auto body = Body({12.6f, 1.6f, 2.5f}, {0.03f, 0.05f, 0.03f}, 0.6f);
    body->StartFalling();
    body->m_Velocity = {0, 1.0f, 9.0f};
    return body;
  };
  auto o = throwAtWindow();
  ASSERT_TRUE(RunToRest(*o, 20));
  EXPECT_EQ(paneBreaks, 1);
  EXPECT_EQ(physics.BrokenPaneCount(), 1);
  EXPECT_GT(o->m_Centre.z, 5.2f);  // inside
  EXPECT_NEAR(LowestCorner(*o), 0.15f, 0.08f);

  // A second body through the same opening passes the broken pane.
  auto again = throwAtWindow();
  ASSERT_TRUE(RunToRest(*again, 20));
  EXPECT_EQ(paneBreaks, 1);
  EXPECT_GT(again->m_Centre.z, 5.2f);

  // Mended on a new visit, the pane breaks again.
  physics.MendPanes();
  auto third = throwAtWindow();
  ASSERT_TRUE(RunToRest(*third, 20));
  EXPECT_EQ(paneBreaks, 2);
  EXPECT_EQ(physics.BrokenPaneCount(), 1);
}

TEST_F(LevelPhysicsTest, WeightlessBodyDoesNotBreakTheWindow) {
  auto o = Body({12.6f, 1.6f, 2.5f}, {0.03f, 0.05f, 0.03f}, 0.0f);
  o->StartFalling();
  o->m_Velocity = {0, 1.0f, 9.0f};
  ASSERT_TRUE(RunToRest(*o, 20));
  EXPECT_EQ(physics.BrokenPaneCount(), 0);
  EXPECT_LT(o->m_Centre.z, 5.0f);  // bounced back outside
}

TEST_F(LevelPhysicsTest, UpperWindowSplintersSettleOnTheFloorsUnderThem) {
  // Splinters ignore the window frame for a while, but never the upper floor.
  SafeList objects, ground, mines;
  SetLevelObjectLists(&objects, &ground, &mines);
  SetCurrentCollisionWorld(&world);
  Vec3 from{7.6f, 4.5f, 4.0f}, to{7.6f, 4.5f, 6.0f};
  SegmentHit hit;
  ASSERT_TRUE(world.TestSegment(from, to, 0xD0BF, 0xFFFFFFFFu, hit));
  ASSERT_NE(hit.m_Tri, nullptr);
  ASSERT_TRUE(physics.BreakPane(hit.m_Tri, 1.0f, nullptr));
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SeedRandom(seed);
    const int made = SpawnShiversFromTriangle(hit.m_Tri, nullptr, true);
    EXPECT_GE(made, 10);
    EXPECT_LE(made, 19);
  }
  int inside = 0, count = 0;
  for (SafeListIter it(objects); it.Next();) {
    auto* o = static_cast<WorldObject*>(it.Value());
    ++count;
    EXPECT_FALSE(o->m_PhysicsActive);
    EXPECT_EQ(o->m_Id, -1);
    EXPECT_EQ(o->m_CollisionClass, 1);
    if (o->m_Centre.z > 5.2f) {
      ++inside;
      EXPECT_GT(LowestCorner(*o), 2.9f) << "fell through the upper floor";
    } else if (o->m_Centre.z < 4.8f) {
      EXPECT_GT(LowestCorner(*o), -0.05f);
    }
  }
  EXPECT_GE(count, 30);
  EXPECT_GT(inside, 0);
  DeleteAllObjects(objects);
  ClearTransientRing();
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  SetCurrentCollisionWorld(nullptr);
}

// The glass a body or a shot meets: every hit of a pane gathers damage, and
// the pane breaks at 0.7 (3 x a body's mass, 0.7 for a shot).
class PaneGlassTest : public LevelPhysicsTest {
 protected:
  void SetUp() override {
    LevelPhysicsTest::SetUp();
    // The ground-floor window of the house's south wall, and the wall beside it.
    pane_ = Hit({12.6f, 1.6f, 4.0f}, {12.6f, 1.6f, 6.0f});
    wall_ = Hit({10.0f, 1.6f, 4.0f}, {10.0f, 1.6f, 6.0f});
    ASSERT_NE(pane_, nullptr);
    ASSERT_NE(wall_, nullptr);
    ASSERT_NE(physics.PaneOf(pane_), nullptr);
    ASSERT_EQ(physics.PaneOf(wall_), nullptr);
  }
  const CollideTri* Hit(Vec3 from, Vec3 to) {
    SegmentHit hit;
    return world.TestSegment(from, to, 0xD0BF, 0xFFFFFFFFu, hit) ? hit.m_Tri : nullptr;
  }
  const CollideTri* pane_ = nullptr;
  const CollideTri* wall_ = nullptr;
};

TEST_F(PaneGlassTest, BodiesBreakAPaneWhenTheirHitsAddUpTo0Point7) {
  struct Case {
    const char* what;
    std::vector<float> masses;
    std::vector<bool> broken;  // after each hit
  };
  const Case cases[] = {
      {"one heavy body", {0.25f}, {true}},
      {"two hits of 0.4", {0.4f / 3, 0.4f / 3}, {false, true}},
      {"light bodies", {0.05f, 0.05f, 0.05f, 0.05f}, {false, false, false, false}},
      {"weightless", {0}, {false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    physics.MendPanes();
    paneBreaks = 0;
    for (std::size_t i = 0; i < c.masses.size(); ++i) {
      auto body = Body({12.6f, 1.6f, 4.8f}, {0.03f, 0.05f, 0.03f}, c.masses[i]);
      body->m_Velocity = {0, 0, 5};
      EXPECT_EQ(physics.BreakOnImpact(pane_, body.get(), {12.6f, 1.6f, 5}, 5), bool(c.broken[i])) << i;
      EXPECT_EQ(physics.IsBroken(pane_), bool(c.broken[i])) << i;
    }
    EXPECT_EQ(paneBreaks, c.broken.back() ? 1 : 0);
  }
  // No triangle, or one that is no glass: nothing breaks.
  auto heavy = Body({0, 1, 0}, {0.1f, 0.1f, 0.1f}, 10);
  EXPECT_FALSE(physics.BreakOnImpact(nullptr, heavy.get(), {}, 5));
  EXPECT_FALSE(physics.BreakOnImpact(wall_, heavy.get(), {}, 5));
  EXPECT_FALSE(physics.IsBroken(wall_));
}

struct HitMarks : GlassHooks {
  struct Mark {
    Vec3 point, direction;
    int material;
  };
  std::vector<Mark> marks;
  int CreateHitMark(const CollideTri*, const Vec3& p, const Vec3& d, int material) override {
    marks.push_back({p, d, material});
    return 5;
  }
  HitMarks() { HookSlot<GlassHooks>::Set(this); }
  ~HitMarks() override { HookSlot<GlassHooks>::Set(nullptr); }
};

TEST_F(PaneGlassTest, AShotBreaksThePaneAtOnceAndPassesWhatIsBroken) {
  HitMarks marks;
  const ShotLine shot{{12.6f, 1.6f, 0}, {0, 0, 1}, 10, 0.5f};
  EXPECT_TRUE(BulletHitsGlass(pane_, shot));
  EXPECT_EQ(paneBreaks, 1);
  EXPECT_TRUE(BulletHitsGlass(pane_, shot));  // broken: passes
  EXPECT_EQ(paneBreaks, 1);
  EXPECT_FALSE(BulletHitsGlass(wall_, shot));
  EXPECT_FALSE(BulletHitsGlass(nullptr, shot));
  EXPECT_TRUE(marks.marks.empty());
}

TEST_F(PaneGlassTest, GlassThatHoldsKeepsTheShotsHitMark) {
  // While orders are planned nothing breaks: the shot leaves its mark.
  HitMarks marks;
  services.planning = true;
  const ShotLine shot{{12.6f, 1.6f, 1}, {0, 0, 1}, 8, 0.5f};
  EXPECT_FALSE(physics.BulletHitsGlass(pane_, shot));
  ASSERT_EQ(marks.marks.size(), 1u);
  EXPECT_EQ(marks.marks[0].point, Vec3(12.6f, 1.6f, 5));
  EXPECT_EQ(marks.marks[0].direction, Vec3(0, 0, 1));
  EXPECT_EQ(marks.marks[0].material, int(std::uint32_t(pane_->material) & 0x0FFFFFFFu));
  services.planning = false;
}

// The game's physics works on whichever level is current: without one
// nothing is hit, and the glass it meets on another level starts whole.
TEST_F(PaneGlassTest, TheGamesPhysicsFollowsTheCurrentLevel) {
  LevelPhysics game;
  float extent = 0, cell = 0;
  SetCurrentCollisionWorld(nullptr);
  EXPECT_EQ(game.Level(), nullptr);
  EXPECT_FALSE(game.Extent(extent, cell));
  SweepBox box;
  EXPECT_EQ(game.FirstHit(box), nullptr);
  EXPECT_FALSE(game.IsBroken(pane_));

  SetCurrentCollisionWorld(&world);
  EXPECT_EQ(game.Level(), &world);
  EXPECT_TRUE(game.Extent(extent, cell));
  EXPECT_TRUE(game.BreakPane(pane_, kGlassBreaks, nullptr));
  EXPECT_TRUE(game.IsBroken(pane_));

  HeadlessWorld other;
  ASSERT_TRUE(other.Load(DemoMembers()));
  SetCurrentCollisionWorld(&other);
  EXPECT_EQ(game.Level(), &other);
  EXPECT_FALSE(game.IsBroken(pane_));
  SetCurrentCollisionWorld(&world);
  EXPECT_FALSE(game.IsBroken(pane_));
  EXPECT_EQ(game.BrokenPaneCount(), 0);
  SetCurrentCollisionWorld(nullptr);
}

TEST(BoxAgainstBox, TouchingBoxesGiveAPointAndTheFaceNormal) {
  auto box = [](const Vec3& c, float h) {
    SweepBox b;
    b.centre = b.startCentre = b.endCentre = c;
    b.axis0 = {1, 0, 0};
    b.axis1 = {0, 1, 0};
    b.axis2 = {0, 0, 1};
    b.half0 = b.half1 = b.half2 = h;
    return b;
  };
  struct Case {
    Vec3 other;
    bool touches;
    Vec3 normal;
  } cases[] = {
      {{0.35f, 0, 0}, true, {1, 0, 0}}, {{0, -0.35f, 0}, true, {0, -1, 0}}, {{0, 0, 0.39f}, true, {0, 0, 1}},
      {{0.45f, 0, 0}, false, {}},       {{0.3f, 0.3f, 0.3f}, true, {}},
  };
  for (const Case& c : cases) {
    Vec3 point, normal;
    const bool hit = BoxAgainstBox(box({0, 0, 0}, 0.2f), box(c.other, 0.2f), point, normal);
    EXPECT_EQ(hit, c.touches);
    if (!hit) continue;
    EXPECT_NEAR(std::sqrt(LengthSq(normal)), 1.0f, 1e-4f);
    if (!Vec3IsZero(c.normal)) {
      EXPECT_GT(Dot(normal, c.normal), 0.99f);
    }
  }
}

// The bounds in front of the face test change no answer: random pairs of
// turned boxes of every size from splinters to crates, near each other, just
// apart, touching along a face and far off, against the face test alone.
TEST(BoxAgainstBox, TheBoundsCheckGivesTheFaceTestsAnswers) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(-1, 1), size(0.005f, 0.6f);
  auto turned = [&](const Vec3& c) {
    SweepBox b;
    b.centre = b.startCentre = b.endCentre = c;
    Matrix4 m;
    MatrixRotationAxis(m, Vec3Normalize(Vec3(unit(rng), unit(rng), unit(rng)) + Vec3(0, 0.01f, 0)), 3.2f * unit(rng));
    if (rng() % 4 == 0) m = Matrix4::Identity();  // upright, as resting boxes are
    b.axis0 = {m.m[0][0], m.m[0][1], m.m[0][2]};
    b.axis1 = {m.m[1][0], m.m[1][1], m.m[1][2]};
    b.axis2 = {m.m[2][0], m.m[2][1], m.m[2][2]};
    b.half0 = size(rng), b.half1 = size(rng), b.half2 = size(rng);
    return b;
  };
  int touching = 0, apart = 0;
  for (int i = 0; i < 200000; ++i) {
    const Vec3 at(40 * unit(rng), 5 * unit(rng), 40 * unit(rng));
    SweepBox a = turned(at);
    // Mostly within reach; every tenth pair two equal upright boxes side by
    // side, touching or a little apart (about the bounds' own margin).
    SweepBox b = turned(at + Vec3(unit(rng), unit(rng), unit(rng)) * (rng() % 3 == 0 ? 3.0f : 0.8f));
    if (i % 10 == 0) {
      a.axis0 = {1, 0, 0}, a.axis1 = {0, 1, 0}, a.axis2 = {0, 0, 1};
      const float gaps[] = {0, 1e-4f, 0.0099f, 0.0101f, 0.02f};
      b = a;
      b.centre = b.startCentre = b.endCentre = a.centre + Vec3(2 * a.half0 + gaps[(i / 10) % 5], 0, 0);
    }
    Vec3 p1, n1, p2, n2;
    const bool exact = BoxFacesAgainstBox(a, b, p1, n1);
    const bool quick = BoxAgainstBox(a, b, p2, n2);
    ASSERT_EQ(quick, exact) << i;
    if (exact) {
      ++touching;
      EXPECT_EQ(p1, p2);
      EXPECT_EQ(n1, n2);
    } else {
      ++apart;
    }
  }
  // Both answers well represented.
  EXPECT_GT(touching, 20000);
  EXPECT_GT(apart, 20000);
}

TEST(FragileMaterials, TheMaterialTableMarksGlassAndWindows) {
  const int read = ReadFragileMaterials(sqtest::ReadFile(sqtest::SourceDir() / "data" / "game" / "INI" / "matdesc"));
  EXPECT_EQ(read, 15);
  for (int m = 0; m < 15; ++m) EXPECT_EQ(IsMaterialFragile(m), m == 5 || m == 9) << m;
  EXPECT_EQ(ReadFragileMaterials("// nothing\nMaterial A\nMaterial B FRAGILE // FRAGILE\n"), 2);
  EXPECT_FALSE(IsMaterialFragile(0));
  EXPECT_TRUE(IsMaterialFragile(1));
  EXPECT_FALSE(IsMaterialFragile(5));
  ClearFragileMaterials();
}

}  // namespace
