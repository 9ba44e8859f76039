// The plans that carry a group in quiet times: when the idle plan gives
// way, who hears a noise, and the scripted hold and follow plans.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ai/AiFixture.h"
#include "ai/AiGroup.h"
#include "ai/FoundBodyPlan.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/RoutinePlans.h"
#include "ai/tasks/AiTask.h"
#include "core/Random.h"

namespace {

using aitest::AiTest;

// Tests how the plans of quiet times run or end a group, answer noises and come back from a save.
// The fixture groups bot actors and can give each unit a pose task: a queued pose change then
// shows that a plan ran its units, and the task order shows what a reaction put in front. Plans
// are mostly built on the stack and not pushed onto the group, so the test itself calls Update and
// reads false as the end of the plan. Plans made by NewScriptedPlan or LoadPlanStack are freed by
// hand.
class RoutinePlans : public AiTest {
 protected:
  // A group of the bot side with the actors, its behaviour type given.
  AiGroup* GroupOf(std::vector<ZMonster*> actors, int behaviour) {
    for (ZMonster* a : actors) a->m_Queue.PerformIdleChecks = 100;  // no re-think due
    // AddAiGroup returns an index within the side; FindAiGroup turns it into the group.
    return FindAiGroup(bots, AddAiGroup(bots, actors, behaviour, 0));
  }
  // A pose task that running the unit turns into a queued pose change.
  static void GivePoseTask(AiGroup* g) {
    // The task is set as the head, not appended, so each unit is left with just this one.
    for (AiUnit* u = g->m_Units; u; u = u->m_Next) u->m_Tasks = NewAiTask(utSetPose, nullptr, 1, nullptr);
  }
};

TEST_F(RoutinePlans, TheIdlePlanGivesWayToBehavioursWithPlansOfTheirOwn) {
  const struct {
    int behaviour;
    bool goesOn;
  } cases[] = {{0, true}, {1, true}, {2, false}, {3, false}, {4, true}, {5, true}, {6, false}, {7, false}};
  for (const auto& c : cases) {
    // A new unit and group per row, so a pose change queued in an earlier row cannot be taken for
    // this one's.
    ZMonster* unit = Bot("U");
    AiGroup* g = GroupOf({unit}, c.behaviour);
    ASSERT_TRUE(g);
    GivePoseTask(g);
    IdlePlan plan(g);
    EXPECT_EQ(plan.Update(0.03f), c.goesOn) << c.behaviour;
    // Going on, the units ran: the pose task queued its pose change.
    EXPECT_EQ(QueuedKinds(unit).empty(), !c.goesOn) << c.behaviour;
  }
}

TEST_F(RoutinePlans, OnlyUnitsWithinEarshotWatchTheNoiseFirst) {
  ZMonster* maker = Player("Maker", Vec3(0, 0, 0));
  ZMonster* near = Bot("Near", Vec3(2, 0, 0));
  ZMonster* far = Bot("Far", Vec3(20, 0, 0));
  AiGroup* g = GroupOf({near, far}, 0);
  ASSERT_TRUE(g);
  GivePoseTask(g);
  IdlePlan plan(g);
  SeedRandom(12);
  plan.OnNoise(maker, 10);
  // Units are told apart by actor, so the test does not depend on their order in the group.
  for (AiUnit* u = g->m_Units; u; u = u->m_Next) {
    ASSERT_TRUE(u->m_Tasks);
    if (u->Is(near)) {
      EXPECT_EQ(u->m_Tasks->Type, utWatchPoint) << "2 m off a noise of 10: always heard";
      EXPECT_EQ(u->m_Tasks->Point, maker->m_Position);
      ASSERT_TRUE(u->m_Tasks->Next);
      EXPECT_EQ(u->m_Tasks->Next->Type, utSetPose) << "the old queue follows";
    } else {
      EXPECT_EQ(u->m_Tasks->Type, utSetPose) << "20 m off: never";
    }
  }
  // Two draws from seed 12 give the state to expect. OnNoise from the same seed must end in that
  // state, so the far unit uses up a draw too although it cannot hear. Skipping it would shift the
  // random numbers that follow.
  SeededRandomScope count(12);
  RandomFloat();
  RandomFloat();
  const std::uint32_t twoDraws = RandomState();
  SeedRandom(12);
  plan.OnNoise(maker, 10);
  EXPECT_EQ(RandomState(), twoDraws) << "one draw per unit";
}

TEST_F(RoutinePlans, AScriptedHoldKeepsTheUnitsStillAndNeverEnds) {
  ZMonster* unit = Bot("U");
  AiGroup* g = GroupOf({unit}, 0);
  GivePoseTask(g);
  ScriptedHoldPlan plan(g);
  EXPECT_EQ(plan.m_Level, plScripted);
  EXPECT_FALSE(plan.m_ManagerReacts);
  // Three frames in a row return true while the pose task given above stays unrun.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(plan.Update(0.03f));
  EXPECT_TRUE(QueuedKinds(unit).empty()) << "the units are not run";
}

TEST_F(RoutinePlans, AScriptedFollowEndsWithItsLeaderAndKeepsItThroughASave) {
  ZMonster* leader = Bot("Leader", Vec3(5, 0, 0));
  AiGroup* g = GroupOf({Bot("U")}, 0);
  // The leader is passed by GUMID, not by pointer.
  Plan* plan = NewScriptedPlan(g, leader->GUMID);
  ASSERT_TRUE(plan);
  const std::string saved = aitest::Written([&](TextWriter& w) { SavePlanStack(w, plan); });
  TextReader r(saved.data(), saved.size(), false);
  Plan* loaded = LoadPlanStack(r);
  auto* follow = dynamic_cast<ScriptedFollowPlan*>(loaded);
  ASSERT_TRUE(follow) << saved;
  EXPECT_EQ(follow->Leader(), leader);
  // The type number is part of a plan's saved record, so changing it would make existing saves
  // load as something else.
  EXPECT_EQ(follow->m_Type, 18);
  // Frees only the loaded copy; the original is still needed below.
  FreePlanStack(&loaded);
  // The leader down: the plan ends and the units keep their tasks.
  GivePoseTask(g);
  leader->BodyInfo.HP = 0;
  EXPECT_FALSE(plan->Update(0.03f));
  EXPECT_TRUE(g->m_Units->m_Tasks);
  // This plan was not put on the group's stack, so the test has to delete it.
  delete plan;
}

// ---- the found body ----

TEST_F(RoutinePlans, TheFinderWaitsAtTheBodyWhileTheOthersFollowThenThePlanEnds) {
  // Body at (5, 0, 5), finder at (5, 0, 4): the finder is already close enough to wait, while the
  // mate at the origin still has about 7 to go.
  ZMonster* dead = Bot("Dead", Vec3(5, 0, 5));
  dead->BodyInfo.HP = 0;
  ZMonster* finder = Bot("Finder", Vec3(5, 0, 4));
  ZMonster* mate = Bot("Mate", Vec3(0, 0, 0));
  AiGroup* g = GroupOf({finder, mate}, 0);
  FoundBodyPlan plan(g, dead->m_Position, dead, finder);
  EXPECT_EQ(plan.m_Level, plReaction);
  EXPECT_TRUE(plan.m_TakesReports);
  EXPECT_FALSE(plan.m_ManagerReacts);
  // The mate busy with a hold: its new tasks wait to run.
  QueueIdleHold(mate, 5, -1);
  // Fixes the random length of the finder's wait.
  SeedRandom(3);
  EXPECT_TRUE(plan.Update(0.03f));
  // Once the wait has been given, a finder without tasks means that it is over, not that it has
  // yet to start.
  EXPECT_TRUE(plan.Waited());
  for (AiUnit* u = g->m_Units; u; u = u->m_Next) {
    ASSERT_TRUE(u->m_Tasks);
    if (u->Is(finder)) {
      EXPECT_EQ(u->m_Tasks->Type, utWait) << "1 m off the body: the finder waits";
      // The wait is stored as negative milliseconds, so the longest, 3 s, is the lower bound.
      EXPECT_GE(u->m_Tasks->Data, -3000);
      EXPECT_LE(u->m_Tasks->Data, -1000) << "1 to 3 s";
    } else {
      EXPECT_TRUE(HasUnitTask(u->m_Tasks, utFollowActor));
    }
  }
  // The wait over: the plan ends and every unit's tasks go.
  FindUnitRecord(g->m_Units, finder)->ClearTasks();
  // The finder's tasks were cleared by hand in place of letting the time run out, and that alone
  // ends the plan.
  EXPECT_FALSE(plan.Update(0.03f));
  // Clearing covers the mate as well, whose follow task would otherwise outlast the plan.
  for (AiUnit* u = g->m_Units; u; u = u->m_Next) EXPECT_FALSE(u->m_Tasks);
}

TEST_F(RoutinePlans, ANoiseALossOrAReportEndsTheBodyPlanAtTheNextFrame) {
  // Each event gets its own units and plan, so no event can hide behind another.
  for (int event = 0; event < 3; ++event) {
    ZMonster* finder = Bot("Finder", Vec3(0, 0, 0));
    ZMonster* mate = Bot("Mate", Vec3(1, 0, 0));
    AiGroup* g = GroupOf({finder, mate}, 0);
    // The point is 20 from the finder and no body is given, so the first frame does not finish the
    // plan and the event must be what ends it.
    FoundBodyPlan plan(g, Vec3(20, 0, 0), nullptr, finder);
    EXPECT_TRUE(plan.Update(0.03f)) << event;
    // A noise of 40 made 30 away reaches the group.
    if (event == 0) plan.OnNoise(Player("Shooter", Vec3(30, 0, 0)), 40);
    if (event == 1) plan.OnUnitDown(mate);
    if (event == 2) {
      EXPECT_FALSE(plan.OnEnemyReports(nullptr)) << "the batch stays with the side";
    }
    // The handlers do not end the plan themselves; it is the Update after them that returns false.
    EXPECT_FALSE(plan.Update(0.03f)) << event;
  }
}

TEST_F(RoutinePlans, ASavedBodyIsFoundAgainOnlyAsADeadActorAtItsPlace) {
  // The live actor stands exactly on the saved point and the dead one 0.05 off it. A search for
  // the nearest actor alone would return the wrong one, so the reader must check for death as
  // well.
  ZMonster* standing = Bot("Standing", Vec3(5, 0, 5));
  ZMonster* dead = Bot("Dead", Vec3(5, 0, 5.05f));
  dead->BodyInfo.HP = 0;
  ZMonster* finder = Bot("Finder", Vec3(0, 0, 0));
  AiGroup* g = GroupOf({finder}, 0);
  struct Case {
    const char* what;
    ZMonster* body;
    ZMonster* found;
  } cases[] = {{"a dead actor", dead, dead}, {"no dead actor: null", nullptr, nullptr}};
  for (const Case& c : cases) {
    FoundBodyPlan plan(g, Vec3(5, 0, 5), c.body, finder);
    const std::string saved = aitest::Written([&](TextWriter& w) { SavePlanStack(w, &plan); });
    // A missing body is written as the word null, which must not appear when there is one.
    EXPECT_EQ(saved.find("null") != std::string::npos, c.body == nullptr) << c.what << saved;
    TextReader r(saved.data(), saved.size(), false);
    Plan* loaded = LoadPlanStack(r);
    auto* back = dynamic_cast<FoundBodyPlan*>(loaded);
    ASSERT_TRUE(back) << c.what;
    EXPECT_EQ(back->Dead(), c.found) << c.what << ": never the live actor standing nearer";
    EXPECT_EQ(back->Finder(), finder) << c.what;
    EXPECT_EQ(back->BodyPoint(), Vec3(5, 0, 5)) << c.what;
    // The loaded plan is a separate object and is freed in each round; the original is on the
    // stack.
    FreePlanStack(&loaded);
  }
  (void)standing;
}

}  // namespace
