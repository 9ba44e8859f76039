// Warnings and emergency plans on the senses tests' yard: who reacts to a
// burst's line of fire or a grenade's point, how long the plans last, and
// which reactions draw from the game's generator.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/Emergency.h"
#include "ai/RoutinePlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "core/Random.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"

namespace {

class Emergencies : public ::testing::Test {
 protected:
  Emergencies() {
    w.Level();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    ResetTacticalAi();
    bots = w.AddSide(true, atHostile);
    bots2 = w.AddSide(true, atHostile);
  }
  ~Emergencies() override {
    for (ZMonster* a : w.actors.actors) FreeEmergencyPlan(a);
    FreeTacticalAi();
  }
  sensetest::SenseWorld w;
  int bots = 1, bots2 = 2;
};

std::vector<int> PlanTypes(const ZMonster* a) {
  std::vector<int> out;
  if (a->m_Path.m_EmergencyPlan)
    for (const AiTask* t = a->m_Path.m_EmergencyPlan->m_Tasks; t; t = t->Next) out.push_back(t->Type);
  return out;
}

// The generator's state after n draws from the seed.
std::uint32_t StateAfterDraws(std::uint32_t seed, int n) {
  SeededRandomScope scope(seed);
  for (int i = 0; i < n; ++i) RandomFloat();
  return RandomState();
}

// Fire at a point is worth it when nothing is in the way, or when what is in
// the way stands by the point rather than by the eye (the yard wall, 0.4
// thick at z 10, 2.5 high).
TEST_F(Emergencies, AnAimPointIsClearUnlessSomethingNearTheEyeOrFarFromItBlocks) {
  struct Case {
    const char* what;
    Vec3 at, point;
    bool clear;
  } cases[] = {
      {"open ground", Vec3(0, 0, 0), Vec3(0, 0, 6), true},
      {"the wall far before the point", Vec3(0, 0, 0), Vec3(0, 0, 30), false},
      {"the wall just before the point", Vec3(0, 0, 0), Vec3(0, 0, 11), true},
      {"the wall just before the eye", Vec3(0, 0, 9.2f), Vec3(0, 0, 11.5f), false},
  };
  for (const Case& c : cases) {
    ZMonster* unit = w.Make("Unit", bots, c.at);
    EXPECT_EQ(IsAimPointClear(unit, c.point), c.clear) << c.what;
    w.actors.mp.RemoveMember(unit->SideIndex, unit);
  }
}

TEST_F(Emergencies, ABurstsLineOfFireSendsUnitsBetweenItsLinesToTheGround) {
  // The local side (0) fires from the south-west along +z.
  const Vec3 shooter(-20, 0, -25), aim(-20, 0, 25), outer(-10, 0, 25);
  struct Case {
    const char* what;
    Vec3 at;
    bool lies;
  } cases[] = {
      {"25 away between the lines", Vec3(-17, 0, 0), true},
      {"near the aim line", Vec3(-22, 0, 0), true},
      {"15 away", Vec3(-17, 0, -10), false},
      {"far off both lines", Vec3(15, 0, 0), false},
  };
  for (const Case& c : cases) {
    FreeGlobalWarnings();
    ZMonster* unit = w.Make("Unit", bots, c.at);
    AddGlobalWarning(wkLineOfFire, 0, shooter, aim, outer, 1.0f);
    CheckWarnings(unit);
    EXPECT_EQ(unit->m_Path.m_EmergencyPlan != nullptr, c.lies) << c.what;
    if (c.lies) {
      EXPECT_EQ(PlanTypes(unit), (std::vector<int>{utSetPose, utStayDown})) << c.what;
      EXPECT_FLOAT_EQ(unit->m_Path.m_EmergencyPlan->m_TimeLeft, 3.0f) << c.what;
      EXPECT_FALSE(unit->m_Path.m_EmergencyPlan->m_EndWhenDone);
    }
    FreeEmergencyPlan(unit);
    w.actors.mp.RemoveMember(unit->SideIndex, unit);
  }
}

TEST_F(Emergencies, HittingTheGroundEndsOnlyByTimeAndRestoresTheLegs) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(-17, 0, 0));
  unit->m_Queue.PerformIdleChecks = 100;
  HitTheGround(unit, Vec3(-20, 0, -25), 1.0f);
  ASSERT_NE(unit->m_Path.m_EmergencyPlan, nullptr);
  for (int i = 0; i < 20; ++i) {
    unit->m_Queue.ClearActions(true);  // the pose change played at once
    unit->CurrentPose = 0;
    StepEmergencyPlan(unit, 0.1f);
  }
  ASSERT_NE(unit->m_Path.m_EmergencyPlan, nullptr) << "ended before its time";
  EXPECT_TRUE(unit->BodyInfo.m_LegsDamaged) << "the stay-down task keeps it down";
  for (int i = 0; i < 12; ++i) StepEmergencyPlan(unit, 0.1f);
  EXPECT_EQ(unit->m_Path.m_EmergencyPlan, nullptr);
  EXPECT_FALSE(unit->BodyInfo.m_LegsDamaged);
  EXPECT_TRUE(unit->BodyInfo.m_LegsHold);
}

TEST_F(Emergencies, TwoLinesOfFireFromOnePlaceAreOneWarning) {
  const Vec3 o(1, 0, 1), a(5, 0, 5);
  AddGlobalWarning(wkLineOfFire, 0, o, a, a, 0.5f);
  AddGlobalWarning(wkLineOfFire, 0, o, a, a, 1.0f);
  AddGlobalWarning(wkLineOfFire, 0, o, a, a, 0.7f);
  ASSERT_NE(GlobalWarnings(), nullptr);
  EXPECT_EQ(GlobalWarnings()->m_Next, nullptr);
  EXPECT_FLOAT_EQ(GlobalWarnings()->m_TimeLeft, 1.0f);
  // Points are never merged; ageing drops what ran out.
  AddPointWarning(wkDangerPoint, 0, o, a, 0.2f);
  AddPointWarning(wkDangerPoint, 0, o, a, 0.2f);
  AgeGlobalWarnings(0.5f);
  ASSERT_NE(GlobalWarnings(), nullptr);
  EXPECT_EQ(GlobalWarnings()->m_Kind, wkLineOfFire);
  EXPECT_EQ(GlobalWarnings()->m_Next, nullptr);
}

TEST_F(Emergencies, AGrenadeSeenSendsTheUnitToCoverAfterADelayForThePlayersThrow) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(0, 0, -10));
  // Facing +z (the yard's centre) from the south.
  const Vec3 thrower(0, 0, 5), point(0, 0, -4);
  struct Case {
    const char* what;
    int side;
    int draws;
    bool delayed;
  } cases[] = {
      {"from another computer side", 2, 0, false},
      {"from the player's side", 0, 1, true},
  };
  for (const Case& c : cases) {
    FreeEmergencyPlan(unit);
    GlobalWarning warning;
    warning.m_Kind = wkDangerPoint;
    warning.m_Side = std::uint8_t(c.side);
    warning.m_Origin = thrower;
    warning.m_End = warning.m_Dest2 = point;
    warning.m_TimeLeft = 4;
    const std::uint32_t seed = 77;
    {
      SeededRandomScope scope(seed);
      DodgeDanger(unit, warning);
      EXPECT_EQ(RandomState(), StateAfterDraws(seed, c.draws)) << c.what;
    }
    ASSERT_NE(unit->m_Path.m_EmergencyPlan, nullptr) << c.what;
    const std::vector<int> types = PlanTypes(unit);
    ASSERT_FALSE(types.empty());
    EXPECT_EQ(types.back(), utGoToAvoiding) << c.what;
    EXPECT_EQ(types.front() == utTimeLimit, c.delayed) << c.what;
    if (c.delayed) {
      EXPECT_LE(unit->m_Path.m_EmergencyPlan->m_Tasks->Point.x, 2.0f) << "a seen thrower waits at most 2 s";
    }
  }
}

TEST_F(Emergencies, AGrenadeOutOfSightOrRangeIsIgnored) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(0, 0, 20));
  // Behind the yard wall, 10 away.
  AddPointWarning(wkDangerPoint, 0, Vec3(0, 0, -5), Vec3(0, 0, 8), 3);
  // 13 away in the open.
  AddPointWarning(wkDangerPoint, 0, Vec3(0, 0, 40), Vec3(13, 0, 20), 3);
  CheckWarnings(unit);
  EXPECT_EQ(unit->m_Path.m_EmergencyPlan, nullptr);
}

TEST_F(Emergencies, ReactingToAnEnemyDrawsTwiceAndLastsEightSeconds) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(0, 0, -10));
  // Armed, so that the fire at the enemy's place needs no re-think (which
  // draws for itself).
  unit->Inventory = w.actors.neighbours.CreateDollPocketSet(unit);
  Item* rifle = actortest::NewItem("Rifle");
  rifle->SetRounds(30);
  actortest::AsFakeSet(unit->Inventory)->pockets[kHandsPocket] = rifle;
  ZMonster* enemy = w.Make("Enemy", 0, Vec3(0, 0, 8));
  const std::uint32_t seed = 5;
  {
    SeededRandomScope scope(seed);
    ReactToEnemy(unit, enemy);
    EXPECT_EQ(RandomState(), StateAfterDraws(seed, 2));
  }
  ASSERT_NE(unit->m_Path.m_EmergencyPlan, nullptr);
  EXPECT_FLOAT_EQ(unit->m_Path.m_EmergencyPlan->m_TimeLeft, 8.0f);
  // A unit that already has a plan keeps it and draws nothing.
  const std::vector<int> before = PlanTypes(unit);
  {
    SeededRandomScope scope(seed);
    ReactToEnemy(unit, enemy);
    EXPECT_EQ(RandomState(), StateAfterDraws(seed, 0));
  }
  EXPECT_EQ(PlanTypes(unit), before);
}

TEST_F(Emergencies, APlanSavedReadsBackWithItsTasks) {
  EmergencyPlan plan;
  plan.m_TimeLeft = 2.5f;
  plan.m_EndWhenDone = false;
  plan.m_Tasks = NewAiTask(utSetPose, nullptr, 0, NewStayDownTask(w.Make("U", bots, Vec3())));
  std::string text;
  {
    TextWriter out(&text);
    plan.Save(out);
    out.Close();
  }
  TextReader r(text.data(), text.size(), false);
  EmergencyPlan loaded;
  loaded.Load(r);
  EXPECT_FLOAT_EQ(loaded.m_TimeLeft, 2.5f);
  EXPECT_TRUE(loaded.m_EndWhenDone);
  EXPECT_EQ(CountUnitTasks(loaded.m_Tasks), 2);
}

}  // namespace

// A unit on an emergency plan (here the run from a grenade) answers to it
// alone: the group plan's clearing and task steps leave its actions and the
// plan's unit tasks be, or the run would be undone every frame.
TEST_F(Emergencies, GroupPlansLeaveAUnitOnAnEmergencyPlanBe) {
  ZMonster* unit = w.Make("Unit", bots, Vec3(0, 0, 0));
  auto queueTwoSteps = [unit] {
    for (int i = 0; i < 2; ++i) {
      QueuedAction* step = NewQueuedAction(ActionKind::akStep);
      step->Origin = unit->m_Position;
      step->Destination = unit->m_Position + Vec3(float(i + 1), 0, 0);
      unit->m_Queue.QueueActions(step);
    }
  };
  auto count = [unit] {
    int n = 0;
    for (const QueuedAction* q = unit->m_Queue.Actions; q; q = q->next) ++n;
    return n;
  };
  queueTwoSteps();
  GoToPlan(unit, Vec3(10, 0, 0));
  queueTwoSteps();
  const int queued = count();
  ASSERT_GE(queued, 2);
  ClearActionsUnlessOnOrders(unit);
  EXPECT_EQ(count(), queued) << "the group plan cleared the emergency run";
  AiTask* groupTasks = NewWatchPointTask(Vec3(0, 0, 5));
  EXPECT_TRUE(RunPlanUnitTasks(unit, &groupTasks, 0, 0.1f));
  EXPECT_EQ(count(), queued);
  ASSERT_NE(groupTasks, nullptr);
  EXPECT_EQ(groupTasks->Type, utWatchPoint);
  // Without the plan the group's clearing takes the steps not yet begun.
  FreeEmergencyPlan(unit);
  ClearActionsUnlessOnOrders(unit);
  EXPECT_LT(count(), queued);
  FreeUnitTasks(&groupTasks);
  unit->m_Queue.ClearActions(true);
}
