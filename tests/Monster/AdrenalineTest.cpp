// Adrenaline and its stun, and breath: what events and time do to the
// level, the pause a stun puts in the queue, the gait an actor short of
// breath drops to.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "rules/Cheats.h"
#include "support/QueuedKinds.h"

namespace {

class Adrenaline : public ::testing::Test {
 protected:
  // An enemy (side 1) with experience 20: a change counts in full.
  ZMonster* Enemy() {
    ZMonster* a = world.Make("Raider", 1);
    a->SkillInfo.Set(skExperience, 20);
    return a;
  }
  static QueuedAction* Node(ActionKind kind, float time, bool breakable) {
    QueuedAction* n = NewQueuedAction(kind);
    n->Time = n->InitTime = time;
    n->Breakable = breakable ? 1 : 0;
    n->Deletable = 1;
    return n;
  }

  actortest::ActorWorld world;
};

TEST_F(Adrenaline, EventsRaiseTheLevelAndAHighLevelStuns) {
  struct Case {
    int cause;
    float start, amount, level;
    bool stunned;
  } cases[] = {
      {3, 0, 5, 5, true},                              // a hit: 5 x ((120 - 20) / 100)^2
      {1, 0, 100, 6, true},                            // capped at 6
      {1, 0, 2, 2, false},                             // below 4: no stun
      {4, 3.6f, 3, 3.6f, false},                       // a near miss does nothing above 3.5
      {4, 3.4f, 3, 6, true},     {0, 0, 1, 0, false},  // time alone at rest
  };
  for (const Case& c : cases) {
    ZMonster* a = Enemy();
    a->m_Vitals.Adrenaline[0] = c.start;
    a->m_Vitals.ChangeAdrenaline(c.cause, c.amount);
    EXPECT_NEAR(a->m_Vitals.Adrenaline[0], c.level, 1e-4f) << c.cause << " " << c.amount;
    EXPECT_EQ(a->m_Queue.Actions && a->m_Queue.Actions->WType == ActionKind::akHitReaction, c.stunned)
        << c.cause << " " << c.amount;
  }
}

TEST_F(Adrenaline, TimeSwingsTheLevelBackThroughOneReversal) {
  ZMonster* a = Enemy();
  a->m_Vitals.ChangeAdrenaline(1, 100);
  a->m_Queue.ClearActions(true);
  struct Sample {
    float at, level, tolerance;
  } samples[] = {{10, 5.25f, 0.05f}, {19.9f, 0.09f, 0.05f}, {22.5f, -3, 0.05f}, {30, 0, 0.05f}, {40, 0, 1e-6f}};
  float t = 0;
  for (const Sample& s : samples) {
    for (; t < s.at - 1e-3f; t += 0.05f) a->m_Vitals.ChangeAdrenaline(0, 0.05f);
    EXPECT_NEAR(a->m_Vitals.Adrenaline[0], s.level, s.tolerance) << "at " << s.at << " s";
    EXPECT_TRUE(std::isfinite(a->m_Vitals.Adrenaline[0]));
  }
}

// The next seconds of the plan are locked (neither broken nor deleted); a
// pause fills what the queue leaves of the stun, or holds the actor before
// an action that cannot be broken and outlasts it.
TEST_F(Adrenaline, AStunLocksThePlanAndPausesTheRest) {
  struct Case {
    const char* what;
    std::vector<std::pair<float, bool>> queue;  // time, breakable
    std::vector<ActionKind> kinds;
    float pause;  // the hit reaction's time
  } cases[] = {
      {"empty queue", {}, {ActionKind::akHitReaction}, 1.5f},
      {"a short turn", {{0.5f, true}}, {ActionKind::akStep, ActionKind::akHitReaction}, 1.0f},
      {"running unbreakable move longer than the stun",
       {{3, false}},
       {ActionKind::akHitReaction, ActionKind::akStep},
       1.5f},
      {"breakable walk", {{3, true}, {2, true}}, {ActionKind::akStep, ActionKind::akStep, ActionKind::akStep}, -1},
  };
  for (const Case& c : cases) {
    ZMonster* a = Enemy();
    for (auto [time, breakable] : c.queue)
      a->m_Queue.Actions = AppendActionList(a->m_Queue.Actions, Node(ActionKind::akStep, time, breakable));
    if (a->m_Queue.Actions) a->m_Queue.Actions->InitTime += 1;  // the head has run a second
    a->m_Vitals.StunLocal(1.5f, false);
    EXPECT_EQ(QueuedKinds(a), c.kinds) << c.what;
    float pause = -1;
    for (const QueuedAction* n = a->m_Queue.Actions; n; n = n->next)
      if (n->WType == ActionKind::akHitReaction) pause = n->Time;
    EXPECT_FLOAT_EQ(pause, c.pause) << c.what;
    // What runs within the stun is locked.
    ASSERT_NE(a->m_Queue.Actions, nullptr);
    EXPECT_EQ(a->m_Queue.Actions->Breakable, 0) << c.what;
    EXPECT_EQ(a->m_Queue.Actions->Deletable, 0) << c.what;
  }
}

TEST_F(Adrenaline, ImmortalPlayersAreNotStunned) {
  Cheats().immortal = 1;
  ZMonster* mine = world.Make("Hale", 0);
  mine->m_Vitals.Stun(2, false);
  EXPECT_EQ(mine->m_Queue.Actions, nullptr);
  ZMonster* enemy = Enemy();
  enemy->m_Vitals.Stun(2, false);
  EXPECT_NE(enemy->m_Queue.Actions, nullptr);
  Cheats().immortal = 0;
}

TEST_F(Adrenaline, HistorySamplesMoveDownAndStayFinite) {
  ZMonster* a = Enemy();
  ASSERT_EQ(a->m_Vitals.PulseSamples.size(), std::size_t(a->m_Vitals.PulseSampleCount) + 1);
  ASSERT_GT(a->m_Vitals.PulseSampleInterval, 0);
  a->m_Vitals.Adrenaline[0] = 2;
  a->m_Vitals.UpdateAdrenalineHistory(a->m_Vitals.PulseSampleInterval * 3.5f);
  const float last = a->m_Vitals.PulseSamples[a->m_Vitals.PulseSampleCount];
  EXPECT_NEAR(last, 2, 0.4f + 1e-5f);
  a->m_Vitals.UpdateAdrenalineHistory(a->m_Vitals.PulseSampleInterval * 1.01f);
  EXPECT_FLOAT_EQ(a->m_Vitals.PulseSamples[a->m_Vitals.PulseSampleCount - 1], last);
}

TEST_F(Adrenaline, ShortOfBreathTheGaitDropsAndOutOfItTheActorCollapses) {
  struct Case {
    int walk;
    float phOverR;  // PH in units of the gait's cost factor
    int walkAfter;
    bool collapsed;
  } cases[] = {
      {1, 3.0f, 1, false},                                           // at 3 x r nothing drops
      {1, 2.9f, 0, false},                                           // a run drops to a walk
      {2, 2.9f, 1, false},                                           // a fast run to a run
      {7, 2.9f, 1, false},                                           // a running creep stands up
      {6, 2.9f, 0, false}, {0, 2.9f, 0, false}, {1, 0.0f, 0, true},  // out of strength
  };
  for (const Case& c : cases) {
    ZMonster* a = world.Make("Hale", 0);
    a->m_CurWalkType = c.walk;
    const float r = a->SkillInfo.GetActionFactor(0, c.walk, a->CurrentPose);
    a->BodyInfo.PH = c.phOverR * r;
    a->m_Vitals.UpdateBreath();
    EXPECT_EQ(a->m_CurWalkType, c.walkAfter) << c.walk << " at " << c.phOverR;
    EXPECT_EQ(a->m_Queue.Actions && a->m_Queue.Actions->WType == ActionKind::akHitReaction &&
                  a->m_Queue.Actions->Options.Int() == 1,
              c.collapsed)
        << c.walk << " at " << c.phOverR;
    if (c.collapsed) {
      // Already down: not knocked down again.
      QueuedAction* down = a->m_Queue.Actions;
      a->m_Vitals.UpdateBreath();
      EXPECT_EQ(a->m_Queue.Actions, down);
      EXPECT_EQ(a->m_Queue.Actions->next, nullptr);
    }
  }
}

// A dead man's strength is gone too: he is not knocked down again, and
// what his queue holds stays (a collapse would clear it for a node that
// never runs), on the machine that owns him as on any other.
TEST_F(Adrenaline, ADeadManOutOfStrengthGetsNoCollapse) {
  ZMonster* a = world.Make("Hale", 0);
  a->m_CurWalkType = 1;
  a->BodyInfo.HP = 0;
  a->BodyInfo.PH = -1;
  ASSERT_TRUE(a->IsDead());
  QueuedAction* held = Node(ActionKind::akWait, 5.0f, true);
  a->m_Queue.Actions = held;
  a->m_Vitals.UpdateBreath();
  EXPECT_EQ(a->m_Queue.Actions, held);
  EXPECT_EQ(held->next, nullptr);
  EXPECT_EQ(a->m_CurWalkType, 0);
}

TEST_F(Adrenaline, CreepingSwitchesBetweenItsGaits) {
  struct Case {
    int walk;
    bool on;
    int after;
  } cases[] = {{0, true, 6},  {1, true, 7},  {2, true, 7},  {4, true, 6}, {6, true, 6},
               {6, false, 0}, {7, false, 1}, {1, false, 1}, {9, true, 9}};
  ZMonster* a = world.Make("Hale", 0);
  for (const Case& c : cases) {
    a->m_CurWalkType = c.walk;
    a->SetCreeping(c.on, false);
    EXPECT_EQ(a->m_CurWalkType, c.after) << c.walk << (c.on ? " on" : " off");
  }
}

}  // namespace
