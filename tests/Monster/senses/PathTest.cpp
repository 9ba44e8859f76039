// Path building on the baked test level: arrival, the direct route and the
// ground under it, the graph, doors (locked or not), ladders and standing
// actors in the way.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "Monster/senses/SenseFixture.h"
#include "MultiPlayer/Manager.h"
#include "collision/NavGraph.h"
#include "core/Maths.h"
#include "support/DemoLevel.h"

namespace {

using sensetest::SenseWorld;

const QueuedAction* Last(const QueuedAction* list) {
  while (list && list->next) list = list->next;
  return list;
}

bool Has(const QueuedAction* list, ActionKind kind) {
  for (const QueuedAction* a = list; a; a = a->next)
    if (a->WType == kind) return true;
  return false;
}

// Owns a built list.
struct Built {
  QueuedAction* list = nullptr;
  ~Built() { FreeActionList(&list); }
};

struct Paths : ::testing::Test {
  SenseWorld w;
  int computer = 0;
  void SetUp() override {
    w.Level();
    computer = w.AddSide(true, atHostile);
  }
  int GraphCount() const { return w.level->m_Graph ? w.level->m_Graph->m_Count : -1; }
};

TEST_F(Paths, ArrivingGivesNoActions) {
  struct Case {
    float away;
    bool counted, arrives;
  } cases[] = {{0.003f, false, true}, {0.05f, false, false}, {0.05f, true, true}, {0.2f, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.away << " counted " << c.counted);
    ZMonster* a = w.Make("Walker", c.counted ? computer : 0, {-5, 0, -5});
    Built b;
    b.list = a->m_Path.BuildPath({-5 + c.away, 0, -5}, 0, true, 0, nullptr);
    EXPECT_EQ(b.list == nullptr, c.arrives);
    if (c.arrives) {
      EXPECT_FLOAT_EQ(a->m_Position.x, -5 + c.away);
    }
  }
}

TEST_F(Paths, ADirectRouteIsATurnAndSteps) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -5});
  Built b;
  b.list = a->m_Path.BuildPath({-10, 0, 5}, 0, true, 0, nullptr);
  ASSERT_NE(b.list, nullptr);
  EXPECT_EQ(b.list->WType, ActionKind::akTurn);
  EXPECT_EQ(Last(b.list)->WType, ActionKind::akStep);
  EXPECT_EQ(Last(b.list)->Destination, Vec3(-10, 0, 5));
  // The action code times the steps from the walk's speed.
  const QueuedAction* step = b.list->next;
  EXPECT_NE(step->Time, kTimeFromAnimation);
  EXPECT_GT(step->Time, 0);
  EXPECT_FLOAT_EQ(step->Time, EstimateActionDuration(a, step));
  EXPECT_FLOAT_EQ(step->InitTime, step->Time);
}

TEST_F(Paths, GroundIsProbedAlongLongRoutes) {
  const BoundBox box = MakePathBox(2);
  EXPECT_FALSE(HasGroundAlong({0, 0, 0}, {25, 0, 0}, box));  // the probe at 5 is over the hole
  EXPECT_TRUE(HasGroundAlong({0, 0, 6}, {25, 0, 6}, box));
  EXPECT_TRUE(HasGroundAlong({-2, 0, 0}, {23, 0, 0}, box));  // probes at 3, 8, ...: none over it
  EXPECT_TRUE(HasGroundAlong({-3, 0, 6}, {-3, 0, 6}, box));  // one probe, no 0 / 0
  EXPECT_FALSE(HasGroundAlong({5, 0, 0}, {5, 0, 0}, box));

  // The build goes to the graph and walks around the hole.
  ZMonster* a = w.Make("Hale", 0, {0, 0, 0.5f});
  const int nodes = GraphCount();
  ASSERT_GT(nodes, 2);
  Built b;
  b.list = a->m_Path.BuildPath({25, 0, 0.5f}, 0, true, 0, nullptr);
  ASSERT_NE(b.list, nullptr);
  EXPECT_EQ(GraphCount(), nodes);
  EXPECT_GT(CountActions(b.list), 2);  // not the one straight step
  for (const QueuedAction* s = b.list; s; s = s->next) {
    if (s->WType != ActionKind::akStep) continue;
    const Vec3 mid = (s->Origin + s->Destination) * 0.5f;
    EXPECT_FALSE(mid.x > 4.6f && mid.x < 5.4f && mid.z > -3.9f && mid.z < 3.9f) << mid.x << " " << mid.z;
  }
  // A destination nothing reaches leaves the graph as it was.
  Built none;
  none.list = a->m_Path.BuildPath({5.0f, -20, 0}, 0, true, 0, nullptr);
  EXPECT_EQ(none.list, nullptr);
  EXPECT_EQ(GraphCount(), nodes);
}

TEST_F(Paths, DoorsSplitTheirStep) {
  // The hut's door: 1 wide at 2..3 along its south wall (x -18..-17, z -20).
  ZMonster* a = w.Make("Hale", 0, {-17.5f, 0, -23});
  Built b;
  b.list = NewQueuedAction(ActionKind::akStep);
  b.list->Origin = {-17.5f, 0, -23};
  b.list->Destination = {-17.5f, 0, -19};
  ASSERT_TRUE(InsertDoorActions(&b.list, a, {0}));
  ASSERT_EQ(QueuedKinds(b.list), (std::vector<ActionKind>{ActionKind::akStep, ActionKind::akDoor, ActionKind::akStep}));
  EXPECT_NEAR(b.list->Destination.z, -20.5f, 1e-4f);  // 2.5 of the 4
  EXPECT_EQ(b.list->next->Options.Int(), 0);
  EXPECT_EQ(Last(b.list)->Destination, Vec3(-17.5f, 0, -19));

  // Locked: the split is made but reported.
  w.level->m_SwitchLocks[0] = 1;
  Built locked;
  locked.list = NewQueuedAction(ActionKind::akStep);
  locked.list->Origin = {-17.5f, 0, -23};
  locked.list->Destination = {-17.5f, 0, -19};
  EXPECT_FALSE(InsertDoorActions(&locked.list, a, {0}));
  // No walk step to split: the door is skipped, not counted as handled.
  Built turnOnly;
  turnOnly.list = NewQueuedAction(ActionKind::akTurn);
  EXPECT_TRUE(InsertDoorActions(&turnOnly.list, a, {0}));
  EXPECT_EQ(QueuedKinds(turnOnly.list), std::vector<ActionKind>{ActionKind::akTurn});
}

TEST_F(Paths, ALockedDoorStopsOnlyThePlayersSide) {
  const Vec3 outside{-17.5f, 0, -23}, inside{-17.5f, 0.15f, -17};
  ZMonster* mine = w.Make("Hale", 0, outside);
  ZMonster* theirs = w.Make("Raider", computer, outside + Vec3(0.7f, 0, 0));
  Built open;
  open.list = mine->m_Path.BuildPath(inside, 0, true, 0, nullptr);
  ASSERT_NE(open.list, nullptr);
  EXPECT_TRUE(Has(open.list, ActionKind::akDoor));
  w.level->m_SwitchLocks[0] = 1;
  Built refused, kept;
  refused.list = mine->m_Path.BuildPath(inside, 0, true, 0, nullptr);
  EXPECT_EQ(refused.list, nullptr);
  kept.list = theirs->m_Path.BuildPath(inside, 0, true, 0, nullptr);
  ASSERT_NE(kept.list, nullptr);
  EXPECT_TRUE(Has(kept.list, ActionKind::akDoor));
}

TEST_F(Paths, StandingActorsAreWalkedAround) {
  ZMonster* a = w.Make("Hale", 0, {-10, 0, -8});
  ZMonster* blocker = w.Make("Moss", 0, {-10, 0, -4});
  (void)blocker;
  Built b;
  b.list = a->m_Path.BuildPath({-10, 0, 0}, 0, true, 0, nullptr);
  ASSERT_NE(b.list, nullptr);
  // Some step leaves the straight line to pass the standing actor.
  bool aside = false;
  for (const QueuedAction* s = b.list; s; s = s->next)
    if (s->WType == ActionKind::akStep && std::fabs(s->Destination.x + 10) > 0.3f) aside = true;
  EXPECT_TRUE(aside);
}

TEST_F(Paths, AStartOnTheLadderClimbsUpAndStepsOff) {
  ASSERT_FALSE(w.level->m_Ladders.empty());
  ZMonster* a = w.Make("Hale", 0, {-13.7f, 1.5f, -16.6f});
  a->m_Path.OnLadderID = 0;
  Built b;
  b.list = a->m_Path.BuildPath({-17, 3.2f, -17}, 0, true, 0, nullptr);
  ASSERT_NE(b.list, nullptr);
  EXPECT_EQ(b.list->WType, ActionKind::akLadderClimb);
  ASSERT_NE(b.list->next, nullptr);
  EXPECT_EQ(b.list->next->WType, ActionKind::akLadderEnd);
}

TEST_F(Paths, SearchLimits) {
  // Without a limit asked for, the way decides it; legs stop at 75.
  struct Limits {
    Vec3 dest;
    float asked;
    bool moveFreely;
    float limit, leg;
  } limits[] = {
      {{50.0f / 3, 0, 0}, 1000000, false, 40, 40},
      {{50, 0, 0}, 1000000, false, 90, 75},
      {{10, 2, 0}, 1000000, false, 1.5f * std::sqrt(104.0f) + 25, 1.5f * std::sqrt(104.0f) + 25},
      {{50, 0, 0}, 30, false, 30, 30},
      {{50, 0, 0}, 1000000, true, 1000000, 75},
  };
  for (const Limits& c : limits) {
    float limit = 0, leg = 0;
    PathSearchLimits({0, 0, 0}, c.dest, c.asked, c.moveFreely, &limit, &leg);
    EXPECT_NEAR(limit, c.limit, 1e-3f) << c.dest.x << " " << c.asked;
    EXPECT_NEAR(leg, c.leg, 1e-3f) << c.dest.x << " " << c.asked;
  }

  ZMonster* a = w.Make("Hale", 0, {-25, 0, 20});
  struct Case {
    float limit;
    bool found;
  } cases[] = {{5, false}, {1000000, true}};
  for (const Case& c : cases) {
    PathRequest request;
    request.limit = c.limit;
    Built b;
    b.list = a->m_Path.BuildPath({25, 0, 20}, 0, true, 0, &request);
    EXPECT_EQ(b.list != nullptr, c.found) << c.limit;
  }
}

}  // namespace

namespace {

// The demo level, with actors standing where the squad's walks meet them.
void UseDemoLevel(SenseWorld& w) {
  w.level = std::make_unique<HeadlessWorld>();
  ASSERT_TRUE(w.level->Load(DemoMembers()));
  w.level->m_SwitchLocks.assign(std::size_t(w.level->SwitchCount()), 0);
  SetCurrentCollisionWorld(w.level.get());
}

float Yaw(const Vec3& angles) { return angles.y; }

TEST(DemoPaths, DetoursJoinEndToStartAndTurnsStayWithinOneTurn) {
  // Walks past one or two standing actors, each making the path builder go
  // round them: a waypoint beside the leg, or one inside the mark at the leg's
  // start or end when the side is shut; and a walk about the shed whose turns
  // keep going one way round.
  const struct Case {
    const char* what;
    Vec3 from, to;
    std::vector<Vec3> standing;
  } cases[] = {
      {"beside the leg", {-9.87f, 0, -19.55f}, {8.45f, 0, -23.94f}, {{-6.79f, 0, -20.79f}, {0.21f, 0, -22.79f}}},
      {"inside the start mark", {-18.76f, 0, -8.84f}, {24.26f, 0, -4.38f}, {{-11.79f, 0, -8.79f}, {4.21f, 0, -6.79f}}},
      {"inside the end mark", {24.99f, 0, 12.42f}, {-2.06f, 0, 13.63f}, {{6.21f, 0, 13.21f}}},
      {"round Rey by the house", {2.58f, 0, 13.27f}, {22.41f, 0, 13.28f}, {{6.21f, 0, 13.21f}, {19.21f, 0, 13.21f}}},
      {"about the shed", {-19.8f, 0, 12.25f}, {-19.03f, 0, 11.46f}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SenseWorld w;
    UseDemoLevel(w);
    ZMonster* walker = w.Make("Hale", 0, c.from);
    for (const Vec3& at : c.standing) w.Make("Rey", 0, at);
    Built b;
    b.list = walker->m_Path.BuildPath(c.to, 0, true, 0, nullptr);
    ASSERT_NE(b.list, nullptr);
    bool round = false;
    Vec3 at = c.from;
    for (const QueuedAction* a = b.list; a; a = a->next) {
      if (a->WType == ActionKind::akTurn) {
        EXPECT_LE(std::fabs(Yaw(a->Origin)), kPi + 1e-4f) << "a turn starts past half a turn";
        EXPECT_LE(std::fabs(Yaw(a->Destination) - Yaw(a->Origin)), kPi + 1e-4f) << "a turn the long way round";
        continue;
      }
      EXPECT_LT(Vec3Distance(a->Origin, at), 0.01f) << "kind " << KindNumber(a->WType) << " starts at " << a->Origin.x
                                                    << " " << a->Origin.z << ", the walk is at " << at.x << " " << at.z;
      round = round || a->Options1.AsActor() != nullptr;
      at = a->Destination;
    }
    EXPECT_EQ(round, !c.standing.empty()) << "whether a step goes round a standing actor";
    EXPECT_LT(Vec3Distance(at, c.to), 0.3f);
  }
}

}  // namespace
