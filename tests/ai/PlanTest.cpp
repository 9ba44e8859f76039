// Plans and sub-plans: the factories' defaults, the saved stack, the
// sub-plan's units and their step, and noises.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "ai/AiFixture.h"
#include "ai/AiGroup.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/tasks/AiTask.h"
#include "core/Random.h"

namespace {

using aitest::AiTest;
using aitest::Written;

using Plans = AiTest;

// Checks how plans are made, stacked, saved and loaded, and how a plan reaches its units through
// its sub-plans. A plan holds a list of sub-plans, a sub-plan a list of units, and a unit its list
// of tasks; a step runs those tasks and hands units with nothing left to do back to the caller.
// Noises travel the same way down, ending as a watch task on units that hear them. Several tests
// build the unit lists by hand, so that adding a unit does not queue an aim first. Random results
// are pinned by seeds or checked against ranges.
TEST_F(Plans, EachTypeStartsWithItsLevelAndFlags) {
  struct Case {
    int type, level;
    bool levelGraph, flag, managerReacts, takesReports;
  } cases[] = {
      {0, 0, true, true, true, false},    {1, 0, true, true, true, false},    {5, 0, true, true, true, false},
      {7, 0, true, true, true, false},    {9, 1, false, true, false, true},   {10, 2, false, false, false, true},
      {12, 2, false, false, false, true}, {13, 1, true, true, false, true},   {14, 1, true, true, false, true},
      {16, 0, true, true, true, false},   {17, 3, true, false, false, false}, {18, 3, true, false, true, false},
      {99, 0, true, true, true, false},
  };
  for (const Case& c : cases) {
    Plan* p = NewPlanOfType(c.type, nullptr);
    ASSERT_NE(p, nullptr) << c.type;
    EXPECT_EQ(p->m_Type, c.type);
    EXPECT_EQ(p->m_Level, c.level) << c.type;
    EXPECT_EQ(p->m_UseLevelGraph, c.levelGraph) << c.type;
    EXPECT_EQ(p->m_Flag, c.flag) << c.type;
    EXPECT_EQ(p->m_ManagerReacts, c.managerReacts) << c.type;
    EXPECT_EQ(p->m_TakesReports, c.takesReports) << c.type;
    delete p;
  }
  // Type 99 above still gets a plan, with the same values as type 0, but type 15 gives null, so a
  // caller has to check the result.
  EXPECT_EQ(NewPlanOfType(15, nullptr), nullptr);
}

TEST_F(Plans, AStackReadsBackInSavedOrderAndDropsTypeFifteen) {
  std::vector<ZMonster*> raiders{Bot("R1"), Bot("R2")};
  const int index = AddAiGroup(bots, raiders, 3, 0);
  AiGroup* g = FindAiGroup(bots, index);
  ASSERT_NE(g, nullptr);
  // A new group comes with a plan of its own; it is freed so that the stack holds just the three
  // pushed below.
  g->FreePlans();
  Plan* bottom = NewPlanOfType(1, g);
  Plan* middle = NewPlanOfType(9, g);
  Plan* top = NewPlanOfType(17, g);
  // Type 9 starts with this flag true, as the table above shows. Turning it off proves that
  // loading reads the saved value instead of keeping the default.
  middle->m_Flag = false;
  auto* sub = NewSubPlanOfType(2, top);
  top->AppendSubPlan(sub);
  // Each push goes on top, so pushing 1, 9 and 17 makes a list that reads 17, 9, 1 from its head.
  g->PushPlan(bottom);
  g->PushPlan(middle);
  g->PushPlan(top);
  std::string text = Written([&](TextWriter& w) { SavePlanStack(w, g->m_Plans); });
  // A record of type 15 between them is read and dropped.
  const std::size_t second = text.find("\nPlan ", text.find("\nPlan ") + 1);
  ASSERT_NE(second, std::string::npos);
  text.insert(second, "\nPlan 15 1 NoGroup 1 1 0 1");
  TextReader r(text.data(), text.size(), false);
  Plan* loaded = LoadPlanStack(r);
  std::vector<int> types;
  for (Plan* p = loaded; p; p = p->m_Next) types.push_back(p->m_Type);
  EXPECT_EQ(types, (std::vector<int>{17, 9, 1}));
  ASSERT_NE(loaded, nullptr);
  EXPECT_EQ(loaded->m_Group, g);
  ASSERT_NE(loaded->m_SubPlans, nullptr);
  EXPECT_EQ(loaded->m_SubPlans->m_Type, 2);
  EXPECT_FALSE(loaded->m_Next->m_Flag);
  const std::string again = Written([&](TextWriter& w) { SavePlanStack(w, loaded); });
  // Comparing the two texts also covers the saved fields that have no check of their own above.
  EXPECT_EQ(again, Written([&](TextWriter& w) { SavePlanStack(w, g->m_Plans); }));
  FreePlanStack(&loaded);
}

TEST_F(Plans, AGroupReferenceOutsideTheTablesLoadsAsNoGroup) {
  std::vector<ZMonster*> raiders{Bot("R1")};
  AddAiGroup(bots, raiders, 3, 0);
  // After the type and level comes the group, as two numbers or the single word NoGroup, then four
  // flags, which here equal type 1's defaults.
  for (const char* text : {"Plan 1 0 1 5 1 1 1 0", "Plan 1 0 40 0 1 1 1 0", "Plan 1 0 -3 0 1 1 1 0",
                           "Plan 1 0 NoGroup 1 1 1 0", "Plan 1 0 0 0 1 1 1 0"}) {
    TextReader r(text, std::strlen(text), false);
    Plan* p = LoadPlanStack(r);
    // A bad group reference costs the plan its group, not its place: the record is still read and
    // a plan comes back.
    ASSERT_NE(p, nullptr) << text;
    EXPECT_EQ(p->m_Group, nullptr) << text;
    FreePlanStack(&p);
  }
  // A plan whose group has no units writes NoGroup.
  Plan lone(nullptr);
  EXPECT_NE(Written([&](TextWriter& w) { lone.Save(w); }).find("NoGroup"), std::string::npos);
}

TEST_F(Plans, AddingAUnitTwiceKeepsOneAndAimsOnce) {
  ZMonster* a = Bot("A");
  Plan p(nullptr);
  // The plan takes over a sub-plan that is appended to it, so this one comes from the heap and is
  // not deleted here.
  auto* s = new SubPlan(&p);
  p.AppendSubPlan(s);
  s->AddUnit(a);
  ASSERT_EQ(CountUnits(s->m_Units), 1);
  const float timer = s->m_Units->m_Timer;
  EXPECT_GE(timer, 2.0f);
  EXPECT_LT(timer, 4.0f);
  const std::vector<ActionKind> once = QueuedKinds(a);
  ASSERT_FALSE(once.empty());
  // The aim does not have to begin with a hold. When it does, the hold lasts exactly as long as
  // the unit's timer, which is drawn from 2 up to but not including 4.
  if (once.front() == ActionKind::akHold) {
    EXPECT_FLOAT_EQ(a->m_Queue.Actions->Time, timer);
  }
  s->AddUnit(a);
  EXPECT_EQ(CountUnits(s->m_Units), 1);
  // An unchanged queue shows that the second call neither aimed again nor added to the actions of
  // the first.
  EXPECT_EQ(QueuedKinds(a), once);
  s->RemoveUnit(a);
  EXPECT_EQ(s->m_Units, nullptr);
}

TEST_F(Plans, AStepFreesUnitsWhoseActorsAreIdle) {
  ZMonster* idle = Bot("Idle");
  ZMonster* busy = Bot("Busy");
  idle->m_Queue.PerformIdleChecks = busy->m_Queue.PerformIdleChecks = 10;
  Plan p(nullptr);
  auto* s = new SubPlan(&p);
  p.AppendSubPlan(s);
  s->m_Units = NewAiUnit(0, idle, NewAiUnit(0, busy, nullptr));
  // The idle unit's task finishes at once and queues nothing.
  s->m_Units->m_Tasks = NewStayDownTask(idle);
  // The hold of 5 outlasts the step of 0.5, so this actor is still busy afterwards and its unit
  // stays in the sub-plan.
  QueueIdleHold(busy, 5, 0);
  AiUnit* freed = nullptr;
  EXPECT_TRUE(s->Step(0.5f, &freed));
  ASSERT_EQ(CountUnits(freed), 1);
  EXPECT_EQ(freed->Actor(), idle);
  ASSERT_EQ(CountUnits(s->m_Units), 1);
  EXPECT_EQ(s->m_Units->Actor(), busy);
  // The timer loses the step's time and is not stopped at zero: 0 - 0.5 = -0.5.
  EXPECT_FLOAT_EQ(s->m_Units->m_Timer, -0.5f);
  FreeUnitList(&freed);
  // A unit whose tasks queue new actions has them replace the old ones.
  s->m_Units->m_Tasks = NewWaitTask(1);
  EXPECT_TRUE(s->Step(0, &freed));
  const std::vector<ActionKind> kinds = QueuedKinds(busy);
  // The old hold has to be gone and not merely pushed back, and the two pick-up actions come from
  // the wait task.
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ActionKind::akHold), 0);
  EXPECT_EQ(std::count(kinds.begin(), kinds.end(), ActionKind::akPickUp), 2);
  EXPECT_EQ(freed, nullptr);
}

TEST_F(Plans, TakeUnitsKeepsTheirOrderInFrontOfTheList) {
  Plan p(nullptr);
  // This sub-plan is never appended to the plan, so it can live on the stack.
  SubPlan s(&p);
  ZMonster* a = Bot("A");
  ZMonster* b = Bot("B");
  ZMonster* c = Bot("C");
  s.m_Units = NewAiUnit(0, a, NewAiUnit(0, b, nullptr));
  AiUnit* list = NewAiUnit(0, c, nullptr);
  // The units a and b move in front of c and the sub-plan is left empty. Each unit then belongs to
  // one list only, and freeing that list below frees all three.
  s.TakeUnits(&list);
  EXPECT_EQ(s.m_Units, nullptr);
  std::vector<ZMonster*> order;
  for (AiUnit* u = list; u; u = u->m_Next) order.push_back(u->Actor());
  EXPECT_EQ(order, (std::vector<ZMonster*>{a, b, c}));
  FreeUnitList(&list);
}

// Loudness 10: within 5 always, beyond 10 never, at 7.5 about half the time.
TEST_F(Plans, NoiseReachesUnitsByDistance) {
  ZMonster* maker = Player("Maker");
  ZMonster* unit = Bot("Unit");
  struct Case {
    float distance;
    int low, high;
  } cases[] = {{4, 1000, 1000}, {5, 1000, 1000}, {7.5f, 420, 580}, {10, 0, 0}, {12, 0, 0}};
  // At 7.5, halfway between 5 and 10, the chance is one half, so about 500 of 1000 trials should
  // hear the noise. The spread is about 16, which puts the limits 420 and 580 some five spreads
  // away. The seeds are fixed, so the count is the same on every run.
  for (const Case& c : cases) {
    unit->m_Position = Vec3(c.distance, 0, 0);
    int heard = 0;
    for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
      SeededRandomScope scope(seed);
      // Every trial gets a fresh plan and unit, or a watch task from an earlier seed would be
      // counted again.
      Plan p(nullptr);
      auto* s = new SubPlan(&p);
      p.AppendSubPlan(s);
      s->m_Units = NewAiUnit(0, unit, nullptr);
      p.OnNoise(maker, 10);
      if (s->m_Units->m_Tasks) {
        EXPECT_EQ(s->m_Units->m_Tasks->Type, utWatchPoint);
        ++heard;
      }
    }
    EXPECT_GE(heard, c.low) << c.distance;
    EXPECT_LE(heard, c.high) << c.distance;
  }
}

// A noise of loudness 0 (or less) still draws once for each unit, as every
// noise does, and reaches nobody, even a unit on the maker's spot.
TEST_F(Plans, ASilentNoiseDrawsOnceAUnitAndReachesNobody) {
  ZMonster* maker = Player("Maker");
  for (float loudness : {0.0f, -3.0f}) {
    Plan p(nullptr);
    auto* s = new SubPlan(&p);
    p.AppendSubPlan(s);
    s->m_Units = NewAiUnit(0, Bot("Near"), NewAiUnit(0, Bot("Far", Vec3(30, 0, 0)), nullptr));
    std::uint32_t expected = 0;
    {
      SeededRandomScope scope(77);
      // Two units mean two draws. Comparing the generator's state after the same seed shows a
      // missing draw as well as an extra one.
      RandomFloat();
      RandomFloat();
      expected = RandomState();
    }
    SeededRandomScope scope(77);
    p.OnNoise(maker, loudness);
    EXPECT_EQ(RandomState(), expected) << loudness;
    for (AiUnit* u = s->m_Units; u; u = u->m_Next) EXPECT_EQ(u->m_Tasks, nullptr) << loudness;
  }
}

TEST_F(Plans, NotifyNoiseSkipsSidesThatSpotTheMaker) {
  ZMonster* maker = Player("Maker");
  std::vector<ZMonster*> raiders{Bot("R", Vec3(1, 0, 0))};
  const int index = AddAiGroup(bots, raiders, 3, 0);
  AiGroup* g = FindAiGroup(bots, index);
  ASSERT_NE(g, nullptr);
  ASSERT_NE(g->m_Plans, nullptr);
  // A plan that hands noises to its sub-plans (the calm plan answers them itself).
  g->FreePlans();
  g->PushPlan(new Plan(g));
  auto* s = new SubPlan(g->m_Plans);
  g->m_Plans->AppendSubPlan(s);
  s->m_Units = NewAiUnit(0, g->m_Units->Actor(), nullptr);
  // This slot names the bot that sees the maker on behalf of its side. Clearing it later is the
  // only change between the two noises, so it alone decides the result. At distance 1 and loudness
  // 10 hearing is certain, and no seed is needed.
  maker->m_Perception.SpotterSlots[bots] = s->m_Units->Actor();
  NotifyNoise(maker, 10);
  EXPECT_EQ(s->m_Units->m_Tasks, nullptr) << "a side that sees the maker heard it";
  maker->m_Perception.SpotterSlots[bots] = nullptr;
  NotifyNoise(maker, 10);
  EXPECT_NE(s->m_Units->m_Tasks, nullptr);
}

// A quest script's hold: the scripted follow plan goes on top of a routine
// plan; a group already held keeps its scripted plan and gets nothing.
TEST_F(Plans, AScriptHoldsAGroupOnceAndKeepsItsPlan) {
  ZMonster* leader = Player("Leader");
  std::vector<ZMonster*> raiders{Bot("R1"), Bot("R2")};
  AiGroup* g = FindAiGroup(bots, AddAiGroup(bots, raiders, 3, 0));
  ASSERT_NE(g, nullptr);
  ASSERT_TRUE(g->m_Plans && g->m_Plans->m_Level != plScripted);
  // The type is noted before the push, to show afterwards that the routine plan still lies under
  // the scripted one.
  const int below = g->m_Plans->m_Type;
  EXPECT_TRUE(PushScriptedPlan(g, leader->GUMID));
  ASSERT_NE(g->m_Plans, nullptr);
  EXPECT_EQ(g->m_Plans->m_Type, 18);
  EXPECT_EQ(g->m_Plans->m_Level, plScripted);
  ASSERT_NE(g->m_Plans->m_Next, nullptr);
  EXPECT_EQ(g->m_Plans->m_Next->m_Type, below);
  Plan* held = g->m_Plans;
  EXPECT_FALSE(PushScriptedPlan(g, leader->GUMID));
  // The pointer is compared, not just the type: replacing the held plan with an equal new one
  // would fail here.
  EXPECT_EQ(g->m_Plans, held);
  EXPECT_FALSE(PushScriptedPlan(nullptr, leader->GUMID));
}

}  // namespace
