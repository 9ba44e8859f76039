// The calm actor's idle task and the calm plan: aimed at for 5 s it turns
// hostile (unless scripts took the reaction away), it picks the next mark
// among the linked ones, and the calm plan ends once one unit's calm is over,
// takes cover by the side's kind and answers noises away from the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Monster/actors/ActorSelection.h"
#include "Monster/senses/SenseFixture.h"
#include "MultiPlayer/Manager.h"
#include "ai/AiGroup.h"
#include "ai/RoutinePlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/CalmIdleTask.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "core/Random.h"

namespace {

class CalmIdle : public ::testing::Test {
 protected:
  CalmIdle() {
    SetAiTaskUpcalls(TacticalAiUpcalls());
    w.Level();
    ResetTacticalAi();
    bots = w.AddSide(true, atHostile);
  }
  ~CalmIdle() override {
    SetMainSelected(nullptr);
    FreeTacticalAi();
  }
  // A calm actor of the bot side at the point, its re-think far off.
  ZMonster* Calm(const char* name, const Vec3& at) {
    ZMonster* a = w.Make(name, bots, at);
    a->m_Identity.SideType = 2;
    a->m_Queue.PerformIdleChecks = 1000;
    return a;
  }
  static void Face(ZMonster* a, const ZMonster* target) {
    a->m_Angles.y = Vec3YawTo(a->m_Position, target->m_Position);
  }
  int Calls(const char* name) const { return w.actors.actions.Count(name) + w.actors.neighbours.Count(name); }

  sensetest::SenseWorld w;
  int bots = 1;
};

// A player's actor aims at a calm actor from 8 m: the line at 0.5 s, hostile
// at 5 s; lowering the weapon restarts the count; a cleared reaction flag
// keeps the actor calm.
TEST_F(CalmIdle, AimingAtACalmActorMakesItHostileAfterFiveSeconds) {
  struct Case {
    const char* what;
    bool reaction;
    float lowerAt;  // the weapon goes down for 0.5 s at this time (0 never)
    bool hostileBy6;
  } cases[] = {
      {"aimed throughout", true, 0, true},
      {"lowered at 3 s", true, 3, false},
      {"reaction cleared by a script", false, 0, false},
  };
  float x = 0;
  for (const Case& c : cases) {
    // Each case far from the last one's actors.
    x += 100;
    ZMonster* calm = Calm("Docker", Vec3(x, 0, 0));
    ZMonster* hale = w.Make("Hale", 0, Vec3(x, 0, 8));
    Face(calm, hale);
    Face(hale, calm);
    calm->m_Aim.m_AttackReaction = c.reaction ? 1 : 0;
    hale->m_Aim.m_AimKind = WeaponAim::Aimed;
    const int phrases = Calls("ShowLastPhrase"), relations = Calls("SetSideRelation");
    AiTask* queue = NewCalmIdleTask();
    float warnedAt = -1;
    for (int step = 0; step <= 60 && queue; ++step) {
      const float t = step * 0.1f;
      const bool lowered = c.lowerAt > 0 && t >= c.lowerAt && t < c.lowerAt + 0.5f;
      hale->m_Aim.m_AimKind = lowered ? WeaponAim::None : WeaponAim::Aimed;
      RunUnitTasks(calm, &queue, 0, 0.1f);
      EXPECT_EQ(calm->m_Queue.Actions, nullptr) << c.what << ": facing already, nothing queued";
      if (warnedAt < 0 && Calls("ShowLastPhrase") > phrases) warnedAt = t;
    }
    EXPECT_EQ(calm->m_Identity.SideType == 1, c.hostileBy6) << c.what;
    EXPECT_EQ(queue == nullptr, c.hostileBy6) << c.what << ": provoked, the task is over";
    EXPECT_EQ(Calls("SetSideRelation") - relations, c.hostileBy6 ? 1 : 0) << c.what;
    if (c.reaction) {
      // Run 0 makes the payload, run 1 finds the suspect, the count starts at run 2.
      EXPECT_NEAR(warnedAt, 0.65f, 0.06f) << c.what << ": warned once 0.5 s has gone";
      EXPECT_EQ(Calls("ShowLastPhrase") - phrases, c.lowerAt > 0 ? 2 : 1) << c.what << ": once per suspicion";
    } else {
      EXPECT_LT(warnedAt, 0) << c.what;
    }
    FreeUnitTasks(&queue);
  }
}

// With the run flag clear the actor only turns toward the player's actor
// near it; it never walks.
TEST_F(CalmIdle, WithoutTheWanderFlagTheActorOnlyTurnsTowardThePlayer) {
  ZMonster* calm = Calm("Docker", Vec3(0, 0, 0));
  ZMonster* hale = w.Make("Hale", 0, Vec3(5, 0, 0));
  calm->m_Angles.y = Vec3YawTo(calm->m_Position, hale->m_Position) + 0.7f;  // 40 degrees aside
  AiTask* queue = NewCalmIdleTask();
  RunUnitTasks(calm, &queue, 0, 0.1f);
  ASSERT_TRUE(queue);
  EXPECT_EQ(calm->m_Queue.Actions, nullptr) << "the first run only makes the record";
  RunUnitTasks(calm, &queue, 0, 0.1f);
  ASSERT_TRUE(calm->m_Queue.Actions);
  EXPECT_EQ(calm->m_Queue.Actions->WType, ActionKind::akTurn) << "a turn toward Hale";
  EXPECT_FALSE(calm->m_Queue.HasMoveQueued()) << "and no walk";
  FreeUnitTasks(&queue);
}

// The next mark: free linked marks first, all of them when every one is
// taken; a mark without links gives none and draws nothing.
TEST_F(CalmIdle, TheNextMarkIsALinkedOnePreferringFreeOnes) {
  NavGraph* graph = CurrentCollisionWorld()->m_Graph.get();
  ASSERT_TRUE(graph);
  NavNode* node = nullptr;
  for (int i = 0; i < graph->m_Count - 2 && !node; ++i)
    if (NavNode* n = graph->Node(i); n && n->edges && n->edges->next) node = n;
  ASSERT_TRUE(node) << "the test level has a mark with two links";
  std::vector<NavMark*> linked;
  for (NavEdge* e = node->edges; e; e = e->next) linked.push_back(e->target->mark);
  auto isLinked = [&](NavMark* m) { return std::find(linked.begin(), linked.end(), m) != linked.end(); };

  // Every linked mark taken: still one of them.
  for (NavMark* m : linked) m->occupancy = 1;
  for (std::uint32_t seed = 1; seed < 20; ++seed) {
    SeedRandom(seed);
    EXPECT_TRUE(isLinked(PickLinkedMark(node->mark))) << seed;
  }
  // Only the second free: always that one.
  linked[1]->occupancy = 0;
  for (std::uint32_t seed = 1; seed < 20; ++seed) {
    SeedRandom(seed);
    EXPECT_EQ(PickLinkedMark(node->mark), linked[1]) << seed;
  }
  for (NavMark* m : linked) m->occupancy = 0;
  // No links: nothing, and the generator untouched.
  NavEdge* edges = node->edges;
  node->edges = nullptr;
  SeedRandom(7);
  const std::uint32_t before = RandomState();
  EXPECT_EQ(PickLinkedMark(node->mark), nullptr);
  EXPECT_EQ(RandomState(), before);
  node->edges = edges;
}

TEST_F(CalmIdle, AResetTimerMakesTheRecordAndAsksForAWalk) {
  AiTask* task = NewCalmIdleTask();
  ResetCalmIdleTimer(task);
  auto* p = task->BlockAs<CalmIdlePayload>();
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->wanderNow);
  EXPECT_EQ(p->timer, -1);
  EXPECT_EQ(p->alarm, 5.0f);
  ReleaseAiTask(task);
}

// ---- the calm plan ----

class CalmPlans : public CalmIdle {
 protected:
  AiGroup* GroupOf(std::vector<ZMonster*> actors) { return FindAiGroup(bots, AddAiGroup(bots, actors, 3, 0)); }
};

TEST_F(CalmPlans, TheFirstUnitsAlarmEndsThePlanBeforeTheOthersRun) {
  AiGroup* g = GroupOf({Calm("A", Vec3(0, 0, 0)), Calm("B", Vec3(30, 0, 0))});
  ASSERT_TRUE(g);
  AiUnit* u1 = g->m_Units;
  AiUnit* u2 = u1->m_Next;
  ZMonster* first = u1->Actor();
  ZMonster* second = u2->Actor();
  ZMonster* hale = w.Make("Hale", 0, first->m_Position + Vec3(0, 0, 8));
  Face(first, hale);
  Face(hale, first);
  hale->m_Aim.m_AimKind = WeaponAim::Aimed;
  CalmPlan plan(g);
  // The first unit's calm task: the alarm nearly out.
  u1->m_Tasks = NewCalmIdleTask();
  ResetCalmIdleTimer(u1->m_Tasks);
  auto* p = u1->m_Tasks->BlockAs<CalmIdlePayload>();
  p->suspectId = hale->GUMID;
  p->alarm = 0.01f;
  p->warned = true;
  u2->m_Tasks = NewAiTask(utSetPose, nullptr, 1, nullptr);
  // The bot side is hostile to the player: no fight rule here, a scripted side.
  w.actors.mp.SetAttitude(0, bots, atNeutral);
  w.actors.mp.SetAttitude(bots, 0, atNeutral);
  w.actors.mp.Side(bots)->m_Kind = 2;
  EXPECT_FALSE(plan.Update(0.1f));
  EXPECT_EQ(first->m_Identity.SideType, 1);
  EXPECT_EQ(second->m_Queue.Actions, nullptr) << "the second unit was not run";
  w.actors.mp.Side(bots)->m_Kind = 1;
}

// While the player's side fights: an idle side's calm units take cover from
// 10 m and never crouch, a scripted side's from 7 m; computer sides not.
TEST_F(CalmPlans, WhileThePlayerFightsCalmUnitsTakeCoverByTheirSidesKind) {
  struct Case {
    int kind;
    float playerAt;
    bool cover;
  } cases[] = {{3, 8, true}, {3, 11, false}, {2, 6.5f, true}, {2, 8, false}, {1, 5, false}};
  for (const Case& c : cases) {
    ZMonster* calm = Calm("Docker", Vec3(0, 0, 0));
    ZMonster* hale = w.Make("Hale", 0, Vec3(c.playerAt, 0, 0));
    AiGroup* g = GroupOf({calm});
    ASSERT_TRUE(g);
    w.actors.mp.Side(bots)->m_Kind = c.kind;
    ASSERT_TRUE(PlayerSideHasEnemies());
    CalmPlan plan(g);
    SeedRandom(5);
    plan.Update(0.1f);
    AiUnit* u = FindUnitRecord(g->m_Units, calm);
    ASSERT_TRUE(u);
    const AiTask* cover = nullptr;
    for (const AiTask* t = u->m_Tasks; t; t = t->Next)
      if (t->Type == utTakeCover) cover = t;
    EXPECT_EQ(cover != nullptr, c.cover) << c.kind << " at " << c.playerAt;
    w.actors.mp.Side(bots)->m_Kind = 1;
    RemoveFromAiGroup(calm);
    w.actors.mp.RemoveMember(calm->SideIndex, calm);
    w.actors.mp.RemoveMember(hale->SideIndex, hale);
  }
}

// A calm actor next to the main selected actor it sees ignores a noise; 11 m
// off it turns to watch it.
TEST_F(CalmPlans, ACalmActorBesideTheVisibleMainSelectedActorIgnoresNoises) {
  for (float off : {5.0f, 11.0f}) {
    ZMonster* calm = Calm("Docker", Vec3(0, 0, 0));
    ZMonster* hale = w.Make("Hale", 0, Vec3(0, 0, off));
    Face(calm, hale);
    SetMainSelected(hale);
    ASSERT_EQ(MainSelected(), hale);
    w.actors.mp.SetAttitude(0, bots, atNeutral);
    w.actors.mp.SetAttitude(bots, 0, atNeutral);
    AiGroup* g = GroupOf({calm});
    ASSERT_TRUE(g);
    CalmPlan plan(g);
    ZMonster* maker = w.Make("Maker", 0, Vec3(2, 0, 0));
    plan.OnNoise(maker, 100);
    AiUnit* u = FindUnitRecord(g->m_Units, calm);
    EXPECT_EQ(u->m_Tasks && u->m_Tasks->Type == utWatchPoint, off > 10) << off;
    SetMainSelected(nullptr);
    RemoveFromAiGroup(calm);
    w.actors.mp.RemoveMember(calm->SideIndex, calm);
    w.actors.mp.RemoveMember(hale->SideIndex, hale);
    w.actors.mp.RemoveMember(maker->SideIndex, maker);
    w.actors.mp.SetAttitude(0, bots, atHostile);
    w.actors.mp.SetAttitude(bots, 0, atHostile);
  }
}

}  // namespace
