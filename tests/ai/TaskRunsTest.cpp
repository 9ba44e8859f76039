// The movement, stepping, cover, holding and watch tasks on the senses
// tests' yard: when each finishes, what it queues, and what it draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "Monster/actions/ActionQueue.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/Emergency.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/MoveTasks.h"
#include "ai/tasks/StepTasks.h"
#include "ai/tasks/WatchTasks.h"
#include "core/Random.h"

namespace {

// Builds single tasks, runs each one once on a placed actor and judges it by the returned keep
// flag and by what the run left in the actor's queue; the side step is judged when it is built.
// The fixture puts in its own removal upcall, which captures nothing and so reports through this
// static list. The list outlives every fixture, so the constructor empties it for each test. The
// destructor frees the plans and the AI state, then sets empty upcalls.
std::vector<ZMonster*>& Removed() {
  static std::vector<ZMonster*> removed;
  return removed;
}

class TaskRuns : public ::testing::Test {
 protected:
  TaskRuns() {
    w.Level();
    // Starts from the regular upcalls and replaces one, so the tasks under test still reach the
    // rest of the AI.
    AiTaskUpcalls up = TacticalAiUpcalls();
    up.removeFromLevel = [](ZMonster* a) { Removed().push_back(a); };
    SetAiTaskUpcalls(up);
    ResetTacticalAi();
    Removed().clear();
    bots = w.AddSide(true, atHostile);
  }
  ~TaskRuns() override {
    // The body of a destructor runs before the members go, so the actors in w still exist while
    // their plans are freed.
    for (ZMonster* a : w.actors.actors) FreeEmergencyPlan(a);
    FreeTacticalAi();
    SetAiTaskUpcalls(AiTaskUpcalls{});
  }
  // One run of a lone task; true when it keeps.
  static bool RunOnce(ZMonster* a, AiTask* t) {
    // A task with no Run function counts as finished, the same result as a Run that returns false.
    const bool keep = t->Run && t->Run(a, t, 0);
    return keep;
  }
  sensetest::SenseWorld w;
  // Overwritten by the constructor with the side AddSide returns; the tests put enemies on side 0.
  int bots = 1;
};

TEST_F(TaskRuns, WalkingToAPointFinishesNearItAndHoldsWhenNoPathLeadsThere) {
  ZMonster* a = w.Make("Walker", bots, Vec3(-5, 0, -5));
  struct Case {
    const char* what;
    Vec3 offset;
    bool keeps;
    bool placed;
    bool holds;  // a 2..5 s idle hold instead of a path
  } cases[] = {
      {"0.05 away: stood on it", Vec3(0.05f, 0, 0), false, true, false},
      {"0.3 away: close enough", Vec3(0.3f, 0, 0), false, false, false},
      {"8 away across the yard", Vec3(8, 0, 0), true, false, false},
      {"off the level", Vec3(400, 0, 400), true, false, true},
  };
  for (int type : {int(utGoTo), int(utRunTo), int(utGoToAvoiding)}) {
    for (const Case& c : cases) {
      // The 0.05 case moves the actor onto its goal, so each case starts again from the same spot
      // with an empty queue; otherwise a leftover action could pass for the new task's.
      sensetest::SenseWorld::Place(a, Vec3(-5, 0, -5));
      a->m_Queue.ClearActions(true);
      const Vec3 goal = a->m_Position + c.offset;
      AiTask* t = NewAiTask(type, &goal, 0, nullptr);
      EXPECT_EQ(RunOnce(a, t), c.keeps) << type << " " << c.what;
      // Exact equality: the actor must stand on the goal itself, not merely within 0.05 of it.
      if (c.placed) EXPECT_EQ(a->m_Position, goal) << type << " " << c.what;
      if (!c.keeps && !c.placed) EXPECT_EQ(a->m_Queue.Actions, nullptr) << type << " " << c.what;
      if (c.keeps) {
        ASSERT_NE(a->m_Queue.Actions, nullptr) << type << " " << c.what;
        const QueuedAction* head = a->m_Queue.Actions;
        // Checked both ways: the 8 away case must not start with such a hold, and the goal at
        // (395, 0, 395) must.
        EXPECT_EQ(head->WType == ActionKind::akHold && head->Time >= 2 && head->Time <= 5, c.holds)
            << type << " " << c.what;
      }
      ReleaseAiTask(t);
    }
  }
}

TEST_F(TaskRuns, LeavingTheSectorInsideTheZoneTakesTheActorOffOnce) {
  ZMonster* a = w.Make("Leaver", bots, Vec3(0, 0, -5));
  // A 4 by 4 square around (0, 0, -5), where the actor starts, so the first run is well inside it.
  const Vec3 zone[4] = {Vec3(-2, 0, -7), Vec3(2, 0, -7), Vec3(2, 0, -3), Vec3(-2, 0, -3)};
  AiTask* inside = NewLeaveSectorTask(zone);
  EXPECT_FALSE(RunOnce(a, inside));
  // Comparing the whole list also catches a second removal or the wrong actor.
  EXPECT_EQ(Removed(), (std::vector<ZMonster*>{a}));
  ReleaseAiTask(inside);

  // Outside: it runs to the zone's middle and stays.
  Removed().clear();
  sensetest::SenseWorld::Place(a, Vec3(-8, 0, -8));
  AiTask* outside = NewLeaveSectorTask(zone);
  EXPECT_TRUE(RunOnce(a, outside));
  EXPECT_TRUE(Removed().empty());
  EXPECT_NE(a->m_Queue.Actions, nullptr);
  ReleaseAiTask(outside);
  // No zone: finished.
  AiTask* none = NewAiTask(utLeaveSector, nullptr, 0, nullptr);
  EXPECT_FALSE(RunOnce(a, none));
  ReleaseAiTask(none);
}

TEST_F(TaskRuns, HoldingUnderFireLastsWhileAnEnemyShootsNearTheWatchedPoint) {
  ZMonster* a = w.Make("Holder", bots, Vec3(0, 0, -20));
  ZMonster* shooter = w.Make("Shooter", 0, Vec3(0, 0, 25));
  const Vec3 watched(0, 0, -5);
  // 30 away from the point; its aim 0.5 degree off the line to it.
  const float off = 30.0f * std::tan(0.5f * 0.017453292f);
  // The shooter is 30 from the point, so the aims pass it about 0.26 and 2.62 to the side; the
  // accepted angle lies somewhere between 0.5 and 5 degrees.
  struct Case {
    const char* what;
    bool shooting;
    Vec3 aim;
    bool keeps;
  } cases[] = {
      {"shot 0.5 degree off", true, Vec3(off, 0, -5), true},
      {"shot 5 degrees off", true, Vec3(30.0f * std::tan(0.0872665f), 0, -5), false},
      {"no shot", false, Vec3(), false},
  };
  for (const Case& c : cases) {
    // Takes off the previous case's shot, so the last case really has none and a new shot can be
    // set as the head without losing an old one.
    shooter->m_Queue.ClearActions(true);
    a->m_Queue.ClearActions(true);
    if (c.shooting) {
      QueuedAction* shot = NewQueuedAction(ActionKind::akShot);
      shot->Origin = c.aim;
      shot->Destination = c.aim;
      shot->Time = shot->InitTime = 1;
      shooter->m_Queue.Actions = shot;
    }
    AiTask* t = NewHoldUnderFireTask(watched.x, watched.y, watched.z, nullptr);
    EXPECT_EQ(RunOnce(a, t), c.keeps) << c.what;
    if (c.keeps) {
      ASSERT_NE(a->m_Queue.Actions, nullptr);
      EXPECT_EQ(a->m_Queue.Actions->WType, ActionKind::akHold);
      EXPECT_GE(a->m_Queue.Actions->Time, 0.2f);
      EXPECT_LE(a->m_Queue.Actions->Time, 0.7f);
    }
    ReleaseAiTask(t);
  }
  shooter->m_Queue.ClearActions(true);
}

TEST_F(TaskRuns, ASideStepWithAClearLineIsNoneAndDrawsNothing) {
  ZMonster* a = w.Make("Stepper", bots, Vec3(-5, 0, -5));
  ZMonster* enemy = w.Make("Target", 0, Vec3(-5, 0, 5));
  SeededRandomScope scope(9);
  // Any draw would change the generator's state, so equal states before and after show that none
  // was made, whatever the numbers would have been.
  const std::uint32_t before = RandomState();
  EXPECT_EQ(BuildSideStepTask(a, enemy), nullptr);
  EXPECT_EQ(RandomState(), before);
}

TEST_F(TaskRuns, AimingAlreadyAtThePointWithTheKindFinishesAtOnce) {
  ZMonster* a = w.Make("Aimer", bots, Vec3(0, 0, 0));
  const Vec3 point(0, 0, 8);
  a->m_Aim.m_AimedInfo = 1;
  a->m_Aim.m_Aiming.aimKind = 3;
  // Off by 0.01, so the match has to allow a small tolerance rather than need equal points.
  a->m_Aim.m_Aiming.targetPoint = point + Vec3(0.01f, 0, 0);
  AiTask* same = NewAimAtTask(point, 3);
  EXPECT_FALSE(RunOnce(a, same));
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  ReleaseAiTask(same);
  // Another kind: it turns and aims.
  AiTask* other = NewAimAtTask(point, 2);
  EXPECT_TRUE(RunOnce(a, other));
  EXPECT_NE(a->m_Queue.Actions, nullptr);
  ReleaseAiTask(other);
}

TEST_F(TaskRuns, AWatchSettlesOnTheQuickestLookAndGivesUpPast15Seconds) {
  ZMonster* a = w.Make("Watcher", bots, Vec3(0, 0, 0));
  const Vec3 near(0, 0, 6);
  // The test asks for the choice itself, before the task runs, and derives the expected result
  // from its time instead of fixing one.
  const WatchChoice c = ChooseWayOfLooking(a, near);
  EXPECT_TRUE(c.aimKind == 0 || c.aimKind == 3 || c.aimKind == 4);
  AiTask* t = NewWatchPointTask(near);
  const bool keeps = RunOnce(a, t);
  // The first run queues nothing; it keeps exactly when the look takes under 14 s.
  EXPECT_EQ(a->m_Queue.Actions, nullptr);
  // The task adds one second to the look: a look of 13.5 s gives 14.5 and keeps, while one of 14 s
  // gives 15 and finishes, as the limit is strict.
  EXPECT_EQ(keeps, c.time + 1 < 15.0f);
  if (keeps) EXPECT_FLOAT_EQ(WatchTaskTime(t), c.time + 1);
  ReleaseAiTask(t);
}

}  // namespace
