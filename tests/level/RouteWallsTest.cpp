// A run of legs from one place, as the cover search makes them: the walls
// that stopped the last sweeps spare sweeps and change no answer, on DEMO
// and OUTPOST, with every door switched partway through some runs, and with
// every other run starting from the walls (and their balls) the run before
// it ended with at another place: a wall spares only sweeps it stops.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "collision/HeadlessWorld.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "level/LevelBaker.h"
#include "level/LevelDesc.h"
#include "support/DemoLevel.h"
#include "support/TestSupport.h"

namespace {

bool SameLegCost(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

LevelMembers BakeOutpostForLegs() {
  level::LevelDesc desc;
  std::string error;
  LevelMembers m;
  level::BakeOptions options;
  options.lighting = false;
  const std::string path = (sqtest::SourceDir() / "data" / "levels" / "OUTPOST" / "level.txt").string();
  if (!level::ReadLevelDesc(path, desc, error) || !level::BakeLevel(desc, options, m, error)) ADD_FAILURE() << error;
  return m;
}

void CompareRuns(const LevelMembers& members, const char* name) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(members)) << name;
  std::vector<NavMark*> marks;
  for (CPList* n = w.m_Marks; n; n = n->next)
    if (n->mark) marks.push_back(n->mark);
  ASSERT_GT(marks.size(), 20u) << name;
  // A soldier's path box.
  const BoundBox box{{-0.25f, 0.1875f, -0.25f}, {0.25f, 1.8f, 0.25f}};
  const float diagonal = 0.9f;
  std::mt19937 rng(9);
  std::uniform_int_distribution<std::size_t> pick(0, marks.size() - 1);
  int legs = 0, spared = 0, clear = 0;
  RouteWalls handed;
  for (int run = 0; run < 40; ++run) {
    const Vec3 from = marks[pick(rng)]->ApproachPoint(diagonal);
    RouteWalls walls;
    if (run % 2 == 1) walls = handed;
    std::size_t k = 0;
    for (NavMark* q : marks) {
      const Vec3 v = q->position - from;
      const float d2 = v.x * v.x + v.y * v.y + v.z * v.z;
      if (d2 < 100 || d2 > 10000) continue;
      // A door that changes state leaves a wall behind that no cell lists.
      if (run % 4 == 0 && k++ == 200)
        for (std::size_t d = 0; d < w.m_Doors.size(); ++d) w.SwitchDoor(int(d));
      const Vec3 to = q->ApproachPoint(diagonal);
      const float plain = RouteSegmentCost(from, to, box, &w);
      const bool met = w.SweepMeets(from, to, box.min, box.max, walls.tri, RouteWalls::kCount);
      if (met) {
        Vec3 a = from, b = to;
        ASSERT_TRUE(w.TestSweptBox(a, b, box.min, box.max, nullptr, nullptr)) << name << " run " << run;
      }
      const float past = RouteSegmentCostPast(from, to, box, walls, &w);
      ASSERT_TRUE(SameLegCost(plain, past)) << name << " run " << run << ": " << plain << " vs " << past;
      ++legs;
      spared += met ? 1 : 0;
      clear += plain < 1000000.0f ? 1 : 0;
    }
    handed = walls;
  }
  std::printf("%s: %d legs, %d clear, %d sweeps spared\n", name, legs, clear, spared);
  EXPECT_GT(clear, 0) << name;
  EXPECT_GT(spared, legs / 20) << name;
}

// The walls' quick test finds a wall in the cells the walk reaches through
// the segment tree's record of where each triangle stands; without the tree
// it scans the cells' lists. On an unchanged level both must find the same
// walls on the same legs (a wall missed only costs a sweep, so the route
// answers alone would not show it).
void CompareWallTests(const LevelMembers& members, const char* name) {
  HeadlessWorld w;
  ASSERT_TRUE(w.Load(members)) << name;
  ASSERT_NE(w.Tree(), nullptr) << name;
  std::vector<NavMark*> marks;
  for (CPList* n = w.m_Marks; n; n = n->next)
    if (n->mark) marks.push_back(n->mark);
  const BoundBox box{{-0.25f, 0.1875f, -0.25f}, {0.25f, 1.8f, 0.25f}};
  struct Leg {
    Vec3 from, to;
    const CollideTri* walls[RouteWalls::kCount];
    bool met;
  };
  std::vector<Leg> legs;
  std::mt19937 rng(4);
  std::uniform_int_distribution<std::size_t> pick(0, marks.size() - 1);
  for (int run = 0; run < 24; ++run) {
    const Vec3 from = marks[pick(rng)]->ApproachPoint(0.9f);
    RouteWalls walls;
    for (NavMark* q : marks) {
      const Vec3 to = q->ApproachPoint(0.9f);
      const Vec3 v = to - from;
      if (v.x * v.x + v.z * v.z < 100 || v.x * v.x + v.z * v.z > 10000) continue;
      Leg leg{from, to, {}, false};
      std::copy(std::begin(walls.tri), std::end(walls.tri), leg.walls);
      leg.met = w.SweepMeets(from, to, box.min, box.max, leg.walls, RouteWalls::kCount);
      legs.push_back(leg);
      RouteSegmentCostPast(from, to, box, walls, &w);
    }
  }
  w.DropSegmentTree();
  int met = 0;
  for (const Leg& leg : legs) {
    ASSERT_EQ(leg.met, w.SweepMeets(leg.from, leg.to, box.min, box.max, leg.walls, RouteWalls::kCount))
        << name << " leg from " << leg.from.x << ", " << leg.from.z << " to " << leg.to.x << ", " << leg.to.z;
    met += leg.met ? 1 : 0;
  }
  EXPECT_GT(met, 0) << name;
}

TEST(RouteWallsTest, WallTestFindsWhatTheListsHold) {
  CompareWallTests(DemoMembers(), "DEMO");
  CompareWallTests(BakeOutpostForLegs(), "OUTPOST");
}

TEST(RouteWallsTest, DemoLegsAnswerAsWithoutTheWalls) { CompareRuns(DemoMembers(), "DEMO"); }

TEST(RouteWallsTest, OutpostLegsAnswerAsWithoutTheWalls) { CompareRuns(BakeOutpostForLegs(), "OUTPOST"); }

}  // namespace
