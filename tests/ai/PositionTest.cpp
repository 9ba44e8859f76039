// The position queries over the senses tests' baked yard (marks a unit
// apart): cover away from danger, routes over the marks, danger channels
// and unit references.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/PositionQueries.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiUnit.h"
#include "collision/CollisionObject.h"
#include "collision/HeadlessWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "collision/SweepBox.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

class Positions : public ::testing::Test {
 protected:
  Positions() {
    w.Level();
    bots = w.AddSide(true, atHostile);
  }
  ~Positions() override { FreeTacticalAi(); }
  sensetest::SenseWorld w;
  int bots = 1;
};

float Dist(const Vec3& a, const Vec3& b) { return std::sqrt(LengthSq(a - b)); }

TEST_F(Positions, CoverLiesAwayFromTheDangerWithinReach) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(0, 0, -5));
  struct Case {
    const char* what;
    Vec3 danger;
    Vec3 hostile;
  } cases[] = {
      {"danger north", Vec3(0, 0, 5), Vec3(-25, 0, 25)},
      {"danger east", Vec3(8, 0, -5), Vec3(25, 0, -25)},
      // A hostile standing on the unit itself gives no direction.
      {"hostile on the unit", Vec3(-3, 0, -5), Vec3(0, 0, -5)},
  };
  for (const Case& c : cases) {
    ZMonster* h = w.Make("Hostile", 0, c.hostile);
    NavMark* m = FindCoverMark(c.danger, unit);
    ASSERT_NE(m, nullptr) << c.what;
    const float d = Dist(m->position, unit->m_Position);
    EXPECT_GE(d, 10.0f) << c.what;
    EXPECT_LE(d, 100.0f) << c.what;
    EXPECT_LE(Dot(m->position - unit->m_Position, c.danger - unit->m_Position), 0.0f) << c.what;
    EXPECT_TRUE(std::isfinite(m->position.x)) << c.what;
    w.actors.mp.RemoveMember(h->SideIndex, h);
  }
}

// The search as written: every mark in range scored by every hostile and
// the danger, then route-tested; nothing cut short.
NavMark* WrittenCoverMark(const Vec3& danger, ZMonster* actor, const std::vector<ZMonster*>& hostiles) {
  CollisionWorld* level = CurrentCollisionWorld();
  const BoundBox box = StraightRouteBox(actor);
  const Vec3 from = actor->m_Position;
  auto score = [&](const Vec3& t, const Vec3& u, const Vec3& v, float weight, float& away, float& threat) {
    const Vec3 d = t - from;
    const float len = std::sqrt(Dot(d, d));
    if (!(len > 0)) return;
    const float c = Dot(d * (1.0f / len), u);
    if (c > 0) {
      const float dist = PointSegmentDistSq(t, from, v, nullptr);
      threat += dist >= 100 ? c * c : std::sqrt(100 - dist) + 5;
    } else {
      away += -c * weight;
    }
  };
  float bestAway = -1e6f, bestThreat = 1e6f;
  NavMark* result = nullptr;
  for (CPList* n = level->m_Marks; n; n = n->next) {
    NavMark* q = n->mark;
    const Vec3 v = q->position - from;
    const float lenSq = LengthSq(v);
    if (lenSq < 100 || lenSq > 10000) continue;
    const Vec3 u = v * (1.0f / std::sqrt(lenSq));
    float away = 0, threat = 0;
    for (ZMonster* h : hostiles) score(h->m_Position, u, v, 1.0f, away, threat);
    score(danger, u, v, 5.0f, away, threat);
    if (away < bestAway || threat > bestThreat) continue;
    if (RouteSegmentCost(from, MarkAnchorPoint(q, actor), box, level) < 1e6f) {
      result = q;
      bestAway = away;
      bestThreat = threat;
    }
  }
  return result;
}

// The game's search stops scoring a mark once it is more threatened than the
// best: it must pick what the whole search picks, wherever the threats stand.
TEST_F(Positions, CoverSearchCutShortPicksWhatTheWholeSearchPicks) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(0, 0, -5));
  std::vector<ZMonster*> hostiles;
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return float(seed >> 8) / float(1u << 24) * 60.0f - 30.0f;
  };
  for (int i = 0; i < 5; ++i) hostiles.push_back(w.Make("Hostile", 0, Vec3(next(), 0, next())));
  int found = 0;
  for (int i = 0; i < 24; ++i) {
    const Vec3 danger(next(), 0, next());
    NavMark* written = WrittenCoverMark(danger, unit, hostiles);
    EXPECT_EQ(FindCoverMark(danger, unit), written) << "danger " << danger.x << " " << danger.z;
    found += written ? 1 : 0;
  }
  EXPECT_GT(found, 12);
}

// A crowd of hostiles on every side, some far, some above or below the
// unit, many of them nearly square to some mark's way, or a side standing
// together across the yard (most marks' away scores are then ruled out
// without their sums): the marks the search passes over without their
// scores are never the whole search's pick.
TEST_F(Positions, CoverAmongACrowdIsTheWholeSearchsCover) {
  struct Case {
    const char* what;
    int hostiles;
    float rise;
    Vec3 at;
    float arc;  // of the ring the hostiles stand on, from its start
  } cases[] = {
      {"a ring on the ground", 48, 0, Vec3(0, 0, -5), 6.2831853f},
      {"a ring above and below", 48, 6, Vec3(4, 0, 6), 6.2831853f},
      {"a few far off", 7, 3, Vec3(-8, 0, 10), 6.2831853f},
      {"a side across the yard", 64, 0, Vec3(-6, 0, 2), 0.9f},
      {"a side across and above", 32, 4, Vec3(5, 0, -3), 1.6f},
  };
  int found = 0;
  for (const Case& c : cases) {
    ZMonster* unit = w.Make("Unit", bots, c.at);
    std::vector<ZMonster*> hostiles;
    for (int i = 0; i < c.hostiles; ++i) {
      const float a = float(i) * c.arc / float(c.hostiles), r = 12.0f + float(i % 5) * 9.0f;
      const Vec3 p = c.at + Vec3(std::cos(a) * r, c.rise * float(i % 3 - 1), std::sin(a) * r);
      hostiles.push_back(w.Make("Hostile", 0, p));
    }
    for (const Vec3& danger : {c.at + Vec3(2, 0, 1), c.at + Vec3(0, 0, -4), Vec3(30, 0, 30)}) {
      NavMark* written = WrittenCoverMark(danger, unit, hostiles);
      EXPECT_EQ(FindCoverMark(danger, unit), written) << c.what << ", danger " << danger.x << " " << danger.z;
      found += written ? 1 : 0;
    }
    for (ZMonster* h : hostiles) w.actors.mp.RemoveMember(h->SideIndex, h);
    w.actors.mp.RemoveMember(unit->SideIndex, unit);
  }
  EXPECT_GE(found, 5);
}

// A mark put in front of the level's list with the next id, as objects add
// theirs: wide sides move its centre (the grid's key) off its corner.
NavMark* AddLevelMark(CollisionWorld* level, const Vec3& at, const Vec3& side1, const Vec3& side2) {
  int id = -1;
  for (CPList* n = level->m_Marks; n; n = n->next) {
    id = std::max(id, n->mark->id);
    for (CPList* c = n->mark->children; c; c = c->next) id = std::max(id, c->mark->id);
  }
  auto* m = new NavMark;
  m->id = id + 1;
  m->position = at;
  m->side1 = side1;
  m->side2 = side2;
  level->m_Marks = PoolNew<CPList>(m, level->m_Marks);
  level->InsertMark(m);
  return m;
}

// The grid's marks near a point: a run of the level's list in its order that
// holds every mark (and every anchor) within the radius, whatever the
// marks' sides; a list out of id order gives every mark.
TEST_F(Positions, MarksNearAPointAreTheListsOwnInItsOrder) {
  CollisionWorld* level = CurrentCollisionWorld();
  ASSERT_GT(level->m_MarkCellSize, 0.0f);
  const float cell = level->m_MarkCellSize;
  // Marks just inside and just outside 12 of the centre, their centres pushed
  // several cells away by long sides, in every direction.
  for (int i = 0; i < 16; ++i) {
    const float a = float(i) * 0.3926991f, r = i % 2 ? 11.98f : 12.03f;
    const float len = cell * float(1 + i % 4) * 2.0f;
    const Vec3 dir(std::cos(a), 0, std::sin(a));
    AddLevelMark(level, Vec3(3, 0.2f, 2) + dir * r, dir * len, Vec3(-dir.z, 0, dir.x) * len);
  }
  struct Case {
    Vec3 point;
    float radius, anchorScale;
  } cases[] = {{Vec3(3, 0, 2), 12, 0}, {Vec3(3, 0, 2), 12, 0.4f}, {Vec3(-7, 0, 9), 5, 0}, {Vec3(40, 0, 40), 30, 0.4f}};
  std::vector<NavMark*> all;
  for (CPList* n = level->m_Marks; n; n = n->next) all.push_back(n->mark);
  auto flat = [](const Vec3& v) { return std::sqrt(v.x * v.x + v.z * v.z); };
  for (const Case& c : cases) {
    const std::vector<NavMark*> near = LevelMarksNear(level, c.point, c.radius, c.anchorScale);
    EXPECT_LT(near.size(), all.size()) << "the grid narrowed nothing";
    std::size_t at = 0;
    for (NavMark* m : near) {
      while (at < all.size() && all[at] != m) ++at;
      ASSERT_LT(at, all.size()) << "out of the list's order";
      ++at;
    }
    for (NavMark* m : all) {
      const bool within =
          flat(m->position - c.point) <= c.radius || flat(m->ApproachPoint(2 * c.anchorScale) - c.point) <= c.radius;
      if (within) EXPECT_NE(std::find(near.begin(), near.end(), m), near.end()) << "a mark within reach was left out";
    }
  }
  // A mark with a lower id in front: the list is not the grid's order.
  NavMark* odd = AddLevelMark(level, Vec3(3, 0.2f, 2), Vec3(1, 0, 0), Vec3(0, 0, 1));
  odd->id = 0;
  EXPECT_EQ(LevelMarksNear(level, Vec3(3, 0, 2), 1, 0).size(), all.size() + 1);
}

// The list's order is read once per level; a read taken while the level had
// no grid is not kept once the grid is there (nor would a level made again
// at a freed one's address keep the old one's).
TEST_F(Positions, MarksNearAPointFollowTheGridOnceItIsBuilt) {
  CollisionWorld* level = CurrentCollisionWorld();
  std::size_t all = 0;
  for (CPList* n = level->m_Marks; n; n = n->next) ++all;
  auto grid = std::move(level->m_MarkGrid);
  EXPECT_EQ(LevelMarksNear(level, Vec3(3, 0, 2), 2, 0).size(), all) << "without a grid every mark is a candidate";
  level->m_MarkGrid = std::move(grid);
  EXPECT_LT(LevelMarksNear(level, Vec3(3, 0, 2), 2, 0).size(), all) << "the grid narrows the marks again";
}

// The search over the grid's marks against the whole list's, from places
// where the 10 to 100 ring cuts the yard, with hostiles about.
TEST_F(Positions, CoverFromTheGridIsTheWholeListsCover) {
  CollisionWorld* level = CurrentCollisionWorld();
  for (int i = 0; i < 8; ++i) {
    const float a = float(i) * 0.785398f;
    AddLevelMark(level, Vec3(std::cos(a) * 10.01f, 0.2f, -5 + std::sin(a) * 10.01f), Vec3(1.5f, 0, 0),
                 Vec3(0, 0, 1.5f));
  }
  std::vector<ZMonster*> hostiles{w.Make("H1", 0, Vec3(12, 0, 3)), w.Make("H2", 0, Vec3(-4, 0, 14))};
  const Vec3 places[] = {Vec3(0, 0, -5), Vec3(-8, 0, 10), Vec3(9, 0, -12), Vec3(4, 0, 6)};
  int found = 0;
  for (const Vec3& at : places) {
    ZMonster* unit = w.Make("Unit", bots, at);
    for (const Vec3& danger : {at + Vec3(2, 0, 1), at + Vec3(-3, 0, 0), Vec3(0, 0, 0)}) {
      NavMark* written = WrittenCoverMark(danger, unit, hostiles);
      EXPECT_EQ(FindCoverMark(danger, unit), written) << "unit " << at.x << " " << at.z;
      found += written ? 1 : 0;
    }
    w.actors.mp.RemoveMember(unit->SideIndex, unit);
  }
  EXPECT_GT(found, 6);
}

// A crate that moves its box without linking itself again, as physics
// moves objects.
class SlidingCrate : public CollisionObject {
 public:
  explicit SlidingCrate(const Vec3& at) {
    m_Collidable = true;
    m_ClassMask = 2;
    Put(at);
  }
  void Put(const Vec3& at) {
    box.Build({-0.6f, 0, -0.3f}, {0.6f, 2.0f, 0.3f}, at, at);
    m_BoxMin = at + Vec3(-0.6f, 0, -0.3f);
    m_BoxMax = at + Vec3(0.6f, 2.0f, 0.3f);
  }
  const SweepBox* ObjectBox() const override { return &box; }
  SweepBox box;
};

// A unit in the hut, whose only way out to marks in reach is the door:
// asked again and again from one place, the search keeps to the whole
// search's answer while the door opens and shuts and while a crate that
// stands in the doorway slides aside without the level being told.
TEST_F(Positions, CoverFromOnePlaceFollowsTheDoorAndObjects) {
  HeadlessWorld& level = w.Level();
  ASSERT_GT(level.SwitchCount(), 0);
  Vec3 at;
  DropPointToGround(Vec3(-17.5f, 2.0f, -16.0f), at, &level);
  ZMonster* unit = w.Make("Unit", bots, at);
  std::vector<ZMonster*> hostiles{w.Make("Hostile", 0, Vec3(-17, 0, 5))};
  const Vec3 danger = at + Vec3(0, 0, 2);
  SlidingCrate crate(Vec3(-17.5f, at.y, -20.0f));
  bool crateLinked = false;
  struct Step {
    const char* what;
    bool switchDoor;
    int crate;  // 0 as it is, 1 linked into the doorway, 2 slid aside, 3 unlinked
    bool found;
  } steps[] = {
      {"door shut", false, 0, false},
      {"door shut, asked again", false, 0, false},
      {"door opened", true, 0, true},
      {"door shut again", true, 0, false},
      {"door opened again", true, 0, true},
      {"a crate in the doorway", false, 1, false},
      {"the crate asked about again", false, 0, false},
      {"the crate slid aside, the level not told", false, 2, true},
      {"the crate back in the doorway, the level not told", false, 3, false},
  };
  for (const Step& st : steps) {
    if (st.switchDoor) ASSERT_TRUE(level.SwitchDoor(0)) << st.what;
    if (st.crate == 1) {
      level.LinkModel(&crate);
      crateLinked = true;
    }
    if (st.crate == 2) crate.Put(Vec3(-11.0f, at.y, -24.0f));
    if (st.crate == 3) crate.Put(Vec3(-17.5f, at.y, -20.0f));
    NavMark* written = WrittenCoverMark(danger, unit, hostiles);
    EXPECT_EQ(written != nullptr, st.found) << st.what;
    EXPECT_EQ(FindCoverMark(danger, unit), written) << st.what;
  }
  if (crateLinked) level.UnlinkModel(&crate);
}

TEST_F(Positions, NoCoverWhenEveryMarkIsOutOfRange) {
  // Far outside the yard every mark lies more than 100 away.
  ZMonster* unit = w.Make("Unit", bots, Vec3(200, 0, 200));
  EXPECT_EQ(FindCoverMark(Vec3(210, 0, 200), unit), nullptr);
}

TEST_F(Positions, MarksForAnActorLieUnderIt) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(6.2f, 0, -12.3f));
  for (bool wide : {false, true}) {
    NavMark* m = FindMarkForActor(unit, wide);
    ASSERT_NE(m, nullptr) << wide;
    EXPECT_LT(Dist(MarkAnchorPoint(m, unit), unit->m_Position), 1.5f) << wide;
  }
  EXPECT_TRUE(IsStraightRouteClear(unit, Vec3(6, 0, -6)));
  EXPECT_FALSE(IsStraightRouteClear(unit, Vec3(6, 0, 16))) << "through the yard wall";
}

TEST_F(Positions, ARouteOverTheMarksRunsFromTheActorToTheGoal) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(-6, 0, 6));
  const Vec3 goal(6, 0, 16);
  QueuedAction* route = FindMarkRoute(unit, goal, 0);
  ASSERT_NE(route, nullptr);
  EXPECT_LT(Dist(route->Origin, unit->m_Position), 1.0f);
  const QueuedAction* last = route;
  int steps = 0;
  for (const QueuedAction* a = route; a; a = a->next, ++steps) {
    EXPECT_EQ(a->WType, ActionKind::akStep);
    if (a->next) {
      EXPECT_LT(Dist(a->Destination, a->next->Origin), 0.01f);
    }
    last = a;
  }
  EXPECT_LT(Dist(last->Destination, goal), 0.01f);
  EXPECT_GT(steps, 2);
  // Only the walk steps are kept.
  QueuedAction* hold = NewQueuedAction(ActionKind::akHold);
  hold->next = route->next;
  route->next = hold;
  KeepMoveSteps(&route);
  int after = 0;
  for (const QueuedAction* a = route; a; a = a->next, ++after) EXPECT_EQ(a->WType, ActionKind::akStep);
  EXPECT_EQ(after, steps);
  FreeActionList(&route);
  // The temporary nodes are gone again.
  NavGraph* g = CurrentCollisionWorld()->m_Graph.get();
  EXPECT_EQ(g->Node(g->StartSlot()), nullptr);
  EXPECT_EQ(g->Node(g->GoalSlot()), nullptr);
}

bool NoEdge(void*, const NavNode*, const NavEdge*) { return false; }

TEST_F(Positions, DangerChannelsAreHandedOutUntilThirteenAreTaken) {
  NavGraph* g = CurrentCollisionWorld()->m_Graph.get();
  ASSERT_NE(g, nullptr);
  ZMonster* a = w.Make("A", bots, Vec3(1, 0, 1));
  ZMonster* b = w.Make("B", bots, Vec3(2, 0, 1));
  AiUnit* units = NewAiUnit(0, a, NewAiUnit(0, b, nullptr));
  int context = 0;
  const int first = MarkDangerousEdges(units, &NoEdge, nullptr, &context);
  EXPECT_EQ(first, 1);
  EXPECT_EQ(a->m_Path.m_NavSlot, 1);
  EXPECT_EQ(b->m_Path.m_NavSlot, 1);
  EXPECT_EQ(g->m_SlotUsers[1], 2);
  EXPECT_EQ(a->m_Path.m_NavBlockTestData, &context);
  // Marking again moves them off their old channel first.
  EXPECT_EQ(MarkDangerousEdges(units, &NoEdge, nullptr, &context), 1);
  EXPECT_EQ(g->m_SlotUsers[1], 2);
  for (int i = 2; i <= 13; ++i) g->m_SlotUsers[i] = 1;
  AiUnit* others = NewAiUnit(0, w.Make("C", bots, Vec3(3, 0, 1)), nullptr);
  EXPECT_EQ(MarkDangerousEdges(others, &NoEdge, nullptr, &context), 0) << "every channel is taken";
  EXPECT_EQ(others->Actor()->m_Path.m_NavSlot, 0);
  EXPECT_EQ(others->Actor()->m_Path.m_NavBlockTest, nullptr);
  ClearDangerChannel(units);
  EXPECT_EQ(g->m_SlotUsers[1], 0);
  EXPECT_EQ(a->m_Path.m_NavBlockTest, nullptr);
  for (int i = 2; i <= 13; ++i) g->m_SlotUsers[i] = 0;
  FreeUnitList(&units);
  FreeUnitList(&others);
}

TEST_F(Positions, UnitReferencesAreTheirPlaceInTheList) {
  ZMonster* a = w.Make("A", bots, Vec3(1, 0, 1));
  AiUnit* list = NewAiUnit(0, a, NewAiUnit(0, a, NewAiUnit(0, a, nullptr)));
  AiUnit* third = list->m_Next->m_Next;
  std::string text;
  {
    TextWriter out(&text);
    WriteUnitRef(out, list, third);
    WriteUnitRef(out, list, nullptr);
    WriteUnitRef(out, list, list);
    out.Close();
  }
  text += " 3 -1 7";
  TextReader r(text.data(), text.size(), false);
  EXPECT_EQ(ReadUnitRef(r, list), third);
  EXPECT_EQ(ReadUnitRef(r, list), nullptr);
  EXPECT_EQ(ReadUnitRef(r, list), list);
  for (int beyond = 0; beyond < 3; ++beyond) EXPECT_EQ(ReadUnitRef(r, list), nullptr);
  float timer = 5;
  ZeroTimerWhenIdle(list, &timer);
  EXPECT_EQ(timer, 0) << "an idle able unit zeroes the timer";
  FreeUnitList(&list);
}

}  // namespace
