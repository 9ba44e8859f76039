// The AI's event intake: reports per group, losses told to the plans, the
// undiscovered dead, and the gates.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "ai/AiFixture.h"
#include "ai/AiGroup.h"
#include "ai/Emergency.h"
#include "ai/EventIntake.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/tasks/AiTask.h"
#include "core/Maths.h"

namespace {

using aitest::AiTest;

class Intake : public AiTest {
 protected:
  // Three groups of one unit each on the bot side; the second one empty.
  void ThreeGroups() {
    for (int i = 0; i < 3; ++i) {
      std::vector<ZMonster*> one{Bot("U", Vec3(float(i) * 3, 0, 0))};
      units.push_back(one.front());
      AddAiGroup(bots, one, 3, 0);
    }
    FindAiGroup(bots, 1)->RemoveUnit(units[1]);
    units[1]->m_Identity.AssignedToGroup = -1;
  }
  std::multiset<int> ReportGroups() const {
    std::multiset<int> out;
    for (AiUnit* r = AiSide(bots)->m_Reports; r; r = r->m_Next) out.insert(r->m_Role);
    return out;
  }
  std::vector<ZMonster*> units;
};

// A plan that notes the losses it is told of.
class NotingPlan : public Plan {
 public:
  using Plan::Plan;
  void OnEnemyDown(ZMonster* enemy) override { enemiesDown.push_back(enemy); }
  void OnUnitDown(ZMonster* unit) override {
    unitsDown.push_back(unit);
    Plan::OnUnitDown(unit);
  }
  std::vector<ZMonster*> enemiesDown, unitsDown;
};

TEST_F(Intake, ASightingReportsToTheWatchersGroupAndEveryOtherGroupWithUnits) {
  ThreeGroups();
  ZMonster* enemy = Player("E", Vec3(0, 0, 20));
  enemy->m_Perception.LastTimeSinceIWasSeen[bots] = 0;
  NotifyAiEvent(bots, 0, tnEnemySeen, units[0], enemy);
  EXPECT_EQ(ReportGroups(), (std::multiset<int>{0, 2}));
  for (AiUnit* r = AiSide(bots)->m_Reports; r; r = r->m_Next) {
    EXPECT_EQ(r->Actor(), enemy);
    EXPECT_EQ(r->m_State, r->m_Role);
  }
  // Seen again while unanswered: nothing new.
  NotifyAiEvent(bots, 0, tnEnemySeen, units[0], enemy);
  EXPECT_EQ(ReportGroups(), (std::multiset<int>{0, 2}));
  // A report for no group is never kept.
  NotifyAiEvent(bots, -1, tnReport, nullptr, Player("F"));
  EXPECT_EQ(ReportGroups().size(), 2u);
}

TEST_F(Intake, NoticesAreIgnoredWithoutAGroupOrOnANetworkClient) {
  ThreeGroups();
  ZMonster* enemy = Player("E", Vec3(0, 0, 20));
  NotifyAiEvent(bots, -1, tnEnemySeen, units[1], enemy);
  for (int kind : {0, 3, 8, -1}) NotifyAiEvent(bots, 0, kind, units[0], enemy);
  NotifyAiEvent(40, 0, tnEnemySeen, units[0], enemy);
  EXPECT_TRUE(ReportGroups().empty());
  world.SetNetworkMode(NetworkRole::Client);
  NotifyAiEvent(bots, 0, tnEnemySeen, units[0], enemy);
  EXPECT_TRUE(ReportGroups().empty());
  world.SetNetworkMode(NetworkRole::None);
}

TEST_F(Intake, ALostMercReachesTheEnemyPlansWithoutAGroup) {
  ThreeGroups();
  auto* noting = new NotingPlan(FindAiGroup(bots, 0));
  FindAiGroup(bots, 0)->PushPlan(noting);
  ZMonster* merc = Player("Merc", Vec3(5, 0, 5));
  ASSERT_EQ(merc->m_Identity.AssignedToGroup, -1);
  NotifyAiEvent(local, -1, tnEnemyLost, merc, merc);
  EXPECT_EQ(noting->enemiesDown, (std::vector<ZMonster*>{merc}));
}

TEST_F(Intake, ALostUnitIsMournedUnlessItsGroupIsReacting) {
  for (int level : {plRoutine, plReaction}) {
    FreeTacticalAi();
    ResetTacticalAi();
    std::vector<ZMonster*> two{Bot("A"), Bot("B")};
    ZMonster* a = two.front();
    const int g = AddAiGroup(bots, two, 3, 0);
    AiGroup* group = FindAiGroup(bots, g);
    group->FreePlans();
    auto* noting = new NotingPlan(group);
    noting->m_Level = level;
    group->PushPlan(noting);
    NotifyAiEvent(bots, g, tnUnitLost, a, nullptr);
    EXPECT_EQ(noting->unitsDown, (std::vector<ZMonster*>{a})) << level;
    EXPECT_EQ(FindUnitRecord(group->m_Units, a), nullptr) << level;
    const bool mourned = TheTacticalAi().m_UnknownDeads && TheTacticalAi().m_UnknownDeads->Actor() == a;
    EXPECT_EQ(mourned, level == plRoutine) << level;
    if (mourned) {
      EXPECT_EQ(TheTacticalAi().m_UnknownDeads->m_Role, bots);
    }
  }
}

// Two computer sides tick each frame; the body lies on the second one's
// side, in view of a mate. The search for it runs about once a second on
// the turns of its own side, whatever the other side's turns: counted down
// by both, each second's search fell on the first side's turn (hostile to
// the body) and the mate never found him.
TEST_F(Intake, ABodyIsSearchedForOnItsOwnSidesTurns) {
  const int other = world.AddSide(true, atHostile);
  world.mp.SetAttitude(other, bots, atHostile);
  world.mp.SetAttitude(bots, other, atHostile);
  ZMonster* mate = world.Make("Mate", other);
  ZMonster* dead = world.Make("Dead", other);
  mate->m_Position = Vec3(0, 0, 0);
  dead->m_Position = Vec3(0, 0, 5);
  mate->m_Angles.y = Vec3YawTo(mate->m_Position, dead->m_Position);
  mate->UpdateTransform();
  std::vector<ZMonster*> one{mate};
  AddAiGroup(other, one, 3, 0);
  ASSERT_TRUE(mate->m_Perception.CanSeePoint(dead->m_Position, true, nullptr));
  TheTacticalAi().m_UnknownDeads = NewAiUnit(other, dead, nullptr);
  for (int i = 0; i < 12 && TheTacticalAi().m_UnknownDeads; ++i) {
    TickComputerSide(bots, 0.25f);
    TickComputerSide(other, 0.25f);
  }
  EXPECT_EQ(TheTacticalAi().m_UnknownDeads, nullptr) << "his own side never looked for him";
}

TEST_F(Intake, AUnitFiredAtByAnUnseenShooterAlertsItsMatesNearby) {
  std::vector<ZMonster*> group{Bot("Hit", Vec3(0, 0, 0)), Bot("Near", Vec3(20, 0, 0)), Bot("Far", Vec3(40, 0, 0))};
  const std::vector<ZMonster*> all = group;
  const int g = AddAiGroup(bots, group, 3, 0);
  ZMonster* shooter = Player("Shooter", Vec3(0, 0, -150));
  shooter->m_Perception.LastTimeSinceIWasSeen[bots] = 5;
  ASSERT_FALSE(all[0]->m_Perception.CanSee(shooter, true)) << "the fixture's shooter is in sight";
  NotifyAiEvent(bots, g, tnUnderFire, all[0], shooter);
  EXPECT_NE(all[0]->m_Path.m_EmergencyPlan, nullptr) << "the unit hit reacts";
  EXPECT_NE(all[1]->m_Path.m_EmergencyPlan, nullptr) << "a mate 20 away reacts";
  EXPECT_EQ(all[2]->m_Path.m_EmergencyPlan, nullptr) << "a mate 40 away does not";
  for (ZMonster* a : all) FreeEmergencyPlan(a);
  // A group that runs a reaction plan keeps its mates' plans.
  AiGroup* grp = FindAiGroup(bots, g);
  grp->PushPlan(NewPlanOfType(9, grp));
  NotifyAiEvent(bots, g, tnUnderFire, all[0], shooter);
  EXPECT_EQ(all[0]->m_Path.m_EmergencyPlan, nullptr);
  EXPECT_EQ(all[1]->m_Path.m_EmergencyPlan, nullptr);
}

TEST_F(Intake, AQuestTargetIsReportedOnceToEachGroupOfTheMembers) {
  ThreeGroups();
  ZMonster* target = Player("T");
  // Two members in group 0 (one named twice), one in group 2, one without a group.
  std::vector<ZMonster*> second{Bot("U0b")};
  MoveUnitsToGroup(second, FindAiGroup(bots, 0));
  SetAiGroupTarget(target, {units[0], FindAiGroup(bots, 0)->m_Units->Actor(), units[0], units[2], units[1]});
  EXPECT_EQ(ReportGroups(), (std::multiset<int>{0, 2}));
  SetAiGroupTarget(nullptr, {units[0]});
  EXPECT_EQ(ReportGroups().size(), 2u);
}

TEST_F(Intake, AScriptedUnitsFinishedTaskCallsTheNextTick) {
  ThreeGroups();
  AiUnit* unit = FindUnitRecord(FindAiGroup(bots, 0)->m_Units, units[0]);
  ASSERT_NE(unit, nullptr);
  EXPECT_FALSE(FinishScriptTask(units[0])) << "a computer side's unit is no scripted one";
  world.mp.Side(bots)->m_Kind = 2;
  EXPECT_FALSE(FinishScriptTask(units[0])) << "a unit without tasks";
  unit->m_Tasks = NewWaitTask(1);
  auto calm = std::make_unique<CalmIdlePayload>();
  calm->timer = 9;
  CalmIdlePayload* kept = calm.get();
  unit->m_Tasks->Next = NewAiTask(utCalmIdle, nullptr, 0, nullptr);
  unit->m_Tasks->Next->Block = std::move(calm);
  QueueIdleHold(units[0], 5, 0);
  EXPECT_TRUE(FinishScriptTask(units[0]));
  EXPECT_EQ(kept->timer, -1) << "the calm task walks on at once";
  EXPECT_TRUE(kept->wanderNow);
  EXPECT_EQ(units[0]->m_Queue.Actions, nullptr) << "the hold was cleared for the walk on";
  world.mp.Side(bots)->m_Kind = 1;
}

// A computer actor under orders from outside the AI (the console, a scene)
// sees its first enemy: the surprise clears the queue only when nobody gave
// the orders, and an attack that cannot be chosen takes nothing away; an
// attack chosen on sight takes the queue's place.
struct OrdersCase {
  const char* name;
  bool ordersKept;
  bool enemyInSight;  // of the watcher's side already
  bool queueStays;
  bool attackable = false;  // an attack can be chosen against the enemy
  bool attacks = false;     // the watcher gets the attack as his emergency plan
};

class OrdersOnSighting : public Intake, public ::testing::WithParamInterface<OrdersCase> {};

TEST_P(OrdersOnSighting, TheQueueStaysOrGoesAsTheCaseSays) {
  const OrdersCase& c = GetParam();
  ThreeGroups();
  ZMonster* watcher = units[0];
  ZMonster* enemy = Player("E", Vec3(0, 0, 20));
  enemy->m_Perception.LastTimeSinceIWasSeen[bots] = c.enemyInSight ? 0.0f : 30.0f;
  QueueIdleHold(watcher, 5, 0);
  QueueIdleHold(watcher, 5, 0);
  const std::vector<ActionKind> given = QueuedKinds(watcher);
  ASSERT_EQ(given.size(), 2u);
  if (c.ordersKept) KeepOrdersGiven(watcher);
  NotifyAiEvent(bots, 0, tnEnemySeen, watcher, enemy);
  // The watcher is the first of its side to see it (its mates here stand
  // where they see it too).
  if (c.enemyInSight) {
    if (!c.attackable) enemy->BodyInfo.HP = 0;
    AttackOnSight(watcher, enemy);
  }
  if (c.queueStays)
    EXPECT_EQ(QueuedKinds(watcher), given);
  else
    EXPECT_LT(QueuedKinds(watcher).size(), given.size());
  EXPECT_EQ(watcher->m_Path.m_EmergencyPlan != nullptr, c.attacks) << "an attack was chosen";
  FreeEmergencyPlan(watcher);
  // Once the queue has run empty the mark goes: the next orders meet the
  // surprise again.
  watcher->m_Queue.ClearActions(true);
  watcher->m_Perception.FreePendingList();
  if (c.ordersKept && !c.enemyInSight) {
    QueueIdleHold(watcher, 5, 0);
    QueueIdleHold(watcher, 5, 0);
    NotifyAiEvent(bots, 0, tnEnemySeen, watcher, Player("F", Vec3(0, 0, 25)));
    EXPECT_LT(QueuedKinds(watcher).size(), 2u) << "the kept orders' mark outlived their queue";
  }
}

const OrdersCase kOrdersCases[] = {
    {"NewEnemyClearsOrdersNobodyGave", false, false, false},
    {"NewEnemyLeavesOrdersGiven", true, false, true},
    // First seen while the side sees it: the attack on sight. One that
    // cannot be chosen (the enemy is down) leaves the queue as it was.
    {"AttackThatCannotBeChosenLeavesTheQueue", false, true, true},
    {"AttackThatCannotBeChosenLeavesOrdersGiven", true, true, true},
    {"AttackChosenTakesTheQueue", false, true, false, true, true},
    // Orders given from outside the AI are carried out first.
    {"AttackWaitsForOrdersGiven", true, true, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Intake, OrdersOnSighting, ::testing::ValuesIn(kOrdersCases),
                         [](const ::testing::TestParamInfo<OrdersCase>& i) { return std::string(i.param.name); });

}  // namespace
