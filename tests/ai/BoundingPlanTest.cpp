// The bounding advance on the senses tests' yard: two units take turns
// moving and covering, a level without marks gives no target, a guard's
// free cover point falls back to the leg start, and a bound in progress is
// saved with its mover.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/AiGroup.h"
#include "ai/PatrolPlans.h"
#include "ai/PlanClasses.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"

namespace {

class Bounding : public ::testing::Test {
 protected:
  Bounding() {
    w.Level();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    ResetTacticalAi();
    bots = w.AddSide(true, atHostile);
  }
  ~Bounding() override {
    FreeTacticalAi();
    for (ZMonster* a : w.actors.actors) a->m_Queue.ClearActions(true);
  }
  AiGroup* GroupOf(std::vector<ZMonster*> actors) {
    for (ZMonster* a : actors) a->m_Queue.PerformIdleChecks = 1000;
    AiGroup* g = FindAiGroup(bots, AddAiGroup(bots, actors, 3, 2));
    g->FreePlans();
    for (AiUnit* u = g->m_Units; u; u = u->m_Next) u->Actor()->m_Queue.ClearActions(true);
    return g;
  }
  // Lets the busy unit arrive: it stands at its run's point, done.
  static void Arrive(BoundingPlan* p, AiGroup* g) {
    for (AiUnit* u = g->m_Units; u; u = u->m_Next)
      if (u->m_ActorId == p->m_BusyId) {
        for (const AiTask* t = u->m_Tasks; t; t = t->Next)
          if (t->Type == utRunTo) sensetest::SenseWorld::Place(u->Actor(), t->Point);
        FreeUnitTasks(&u->m_Tasks);
        u->Actor()->m_Queue.ClearActions(true);
      }
  }

  // Two bots two metres apart, bounding towards the target.
  BoundingPlan* StartPair(AiGroup** group) {
    ZMonster* a = w.Make("A", bots, Vec3(-20, 0, -5));
    ZMonster* b = w.Make("B", bots, Vec3(-18, 0, -5));
    *group = GroupOf({a, b});
    auto* plan = static_cast<BoundingPlan*>(NewZonePlan(5, *group, nullptr, -1));
    (*group)->PushPlan(plan);
    return plan;
  }

  sensetest::SenseWorld w;
  int bots = 1;
};

TEST_F(Bounding, TwoUnitsTakeTurnsAndPlaceNoGuard) {
  SeededRandomScope seed(7);
  AiGroup* g = nullptr;
  BoundingPlan* plan = StartPair(&g);
  ASSERT_EQ(plan->m_State, BoundingPlan::kBound) << "a route to the target";
  std::vector<int> movers;
  for (int frame = 0; frame < 40 && plan->m_State != BoundingPlan::kNoRoute && movers.size() < 4; ++frame) {
    const int busyBefore = plan->m_BusyId;
    if (!g->m_Plans->Update(0.1f)) break;
    EXPECT_EQ(plan->m_GuardId, -1) << "no third unit to place";
    if (plan->m_BusyId >= 0 && plan->m_BusyId != busyBefore) movers.push_back(plan->m_BusyId);
    Arrive(plan, g);
  }
  ASSERT_GE(movers.size(), 2u);
  for (std::size_t i = 1; i < movers.size(); ++i) EXPECT_NE(movers[i], movers[i - 1]) << "the two take turns";
}

// The runner's next step may be taken by his covering mate (where the route's
// steps lie a metre apart along a wall): he goes past it to the step after;
// when the taken step ends the route, the bound is made and the roles swap.
struct TakenStepCase {
  const char* name;
  std::vector<Vec3> steps;
  bool scoutOnFirst;
  bool runs;  // the leader is sent, to runTo
  Vec3 runTo;
};

void PrintTo(const TakenStepCase& c, std::ostream* os) { *os << c.name; }

class BoundingTakenStep : public Bounding, public ::testing::WithParamInterface<TakenStepCase> {};

TEST_P(BoundingTakenStep, TheRunnerGoesPastAStepHisMateStandsOn) {
  const TakenStepCase& c = GetParam();
  SeededRandomScope seed(7);
  AiGroup* g = nullptr;
  BoundingPlan* plan = StartPair(&g);
  ASSERT_EQ(plan->m_State, BoundingPlan::kBound);
  ZMonster* leader = plan->GetLeader();
  AiUnit *runner = nullptr, *scout = nullptr;
  for (AiUnit* u = g->m_Units; u; u = u->m_Next) {
    if (u->Actor() == leader) runner = u;
    if (u->m_ActorId == plan->m_ScoutId) scout = u;
  }
  ASSERT_TRUE(runner && scout);
  FreeActionList(&plan->m_Route);
  QueuedAction** tail = &plan->m_Route;
  for (const Vec3& p : c.steps) {
    *tail = NewQueuedAction(ActionKind::akStep);
    (*tail)->Destination = p;
    tail = &(*tail)->next;
  }
  sensetest::SenseWorld::Place(scout->Actor(), c.scoutOnFirst ? c.steps[0] + Vec3(0.3f, 0, 0) : Vec3(-16, 0, -5));
  const int leaderId = runner->m_ActorId;
  ASSERT_TRUE(plan->Update(0.1f));
  if (c.runs) {
    ASSERT_EQ(plan->m_BusyId, leaderId);
    const AiTask* run = runner->m_Tasks;
    while (run && run->Type != utRunTo) run = run->Next;
    ASSERT_TRUE(run);
    EXPECT_EQ(run->Point, c.runTo);
  } else {
    EXPECT_NE(plan->m_BusyId, leaderId) << "sent to a step he cannot reach";
    EXPECT_EQ(plan->m_ScoutId, leaderId) << "the roles swap";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Steps, BoundingTakenStep,
    ::testing::Values(TakenStepCase{"FreeStep", {Vec3(-20, 0, -3), Vec3(-20, 0, -2)}, false, true, Vec3(-20, 0, -3)},
                      TakenStepCase{"TakenStep", {Vec3(-20, 0, -3), Vec3(-20, 0, -2)}, true, true, Vec3(-20, 0, -2)},
                      TakenStepCase{"TakenLastStep", {Vec3(-20, 0, -3)}, true, false, Vec3()}),
    [](const ::testing::TestParamInfo<TakenStepCase>& info) { return std::string(info.param.name); });

TEST_F(Bounding, ALevelWithoutMarksGivesNoTargetAndTheAdvanceEnds) {
  ZMonster* a = w.Make("A", bots, Vec3(-20, 0, -5));
  ZMonster* b = w.Make("B", bots, Vec3(-18, 0, -5));
  AiGroup* g = GroupOf({a, b});
  NavGraph* graph = CurrentCollisionWorld()->m_Graph.get();
  const int count = graph->m_Count;
  graph->m_Count = 2;  // the searches' two nodes only
  auto* plan = static_cast<BoundingPlan*>(NewZonePlan(5, g, nullptr, -1));
  graph->m_Count = count;
  g->PushPlan(plan);
  EXPECT_EQ(plan->m_Target, nullptr);
  EXPECT_EQ(plan->m_State, BoundingPlan::kNoRoute);
  EXPECT_FALSE(plan->Update(0.1f));
}

TEST_F(Bounding, AGuardWithNowhereToGoRunsToTheLegStart) {
  ZMonster* a = w.Make("A", bots, Vec3(-20, 0, -5));
  ZMonster* b = w.Make("B", bots, Vec3(-18, 0, -5));
  ZMonster* c = w.Make("C", bots, Vec3(-16, 0, -5));
  AiGroup* g = GroupOf({a, b, c});
  auto* plan = static_cast<BoundingPlan*>(NewZonePlan(5, g, nullptr, -1));
  g->PushPlan(plan);
  // A leg starting inside the yard wall: no free point beside it can be reached.
  plan->m_LegStart = Vec3(0, 0.5f, 10);
  plan->m_LegDir = Vec3(0, 0, -1);
  plan->m_LegNormal = Vec3(1, 0, 0);
  plan->m_LegLength = 10;
  const Vec3 got = plan->FindCoverPoint(c);
  EXPECT_EQ(got, plan->m_LegStart);
}

TEST_F(Bounding, ABoundSavedInProgressWaitsForTheSameMoverAfterLoading) {
  ZMonster* a = w.Make("A", bots, Vec3(-20, 0, -5));
  ZMonster* b = w.Make("B", bots, Vec3(-18, 0, -5));
  AiGroup* g = GroupOf({a, b});
  auto* plan = static_cast<BoundingPlan*>(NewZonePlan(5, g, nullptr, -1));
  g->PushPlan(plan);
  plan->Update(0.1f);
  ASSERT_GE(plan->m_BusyId, 0);
  std::string text;
  {
    TextWriter writer(&text);
    plan->Save(writer);
    writer.Close();
  }
  TextReader r(text.data(), text.size(), false);
  Plan* back = LoadPlanStack(r);
  auto* loaded = dynamic_cast<BoundingPlan*>(back);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->m_BusyId, plan->m_BusyId);
  EXPECT_EQ(loaded->m_State, plan->m_State);
  EXPECT_EQ(loaded->m_Target, plan->m_Target);
  int steps = 0, loadedSteps = 0;
  for (const QueuedAction* q = plan->m_Route; q; q = q->next) ++steps;
  for (const QueuedAction* q = loaded->m_Route; q; q = q->next) ++loadedSteps;
  EXPECT_EQ(loadedSteps, steps);
  FreePlanStack(&back);
}

}  // namespace
