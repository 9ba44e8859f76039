// The special groups' plans on the senses tests' yard: the wounded leave by
// an exit in a single game and fall back to a mark in a match, enemies out
// of sight are forgotten, routes near an enemy are dangerous, and an armed
// calm unit of the no-weapon group rejoins an ordinary group.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Monster/ActorFakes.h"
#include "Monster/actions/ActionHooks.h"
#include "Monster/senses/SenseFixture.h"
#include "ai/AiGroup.h"
#include "ai/PlanClasses.h"
#include "ai/RetreatPlans.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/AiUnit.h"
#include "collision/NavMark.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "world/SectorZones.h"

namespace {

// Runs the retreat and no-weapon plans on actors in a small level. A test equips actors with
// Armed, groups them with GroupOf, which replaces the group's plans by the one under test, and can
// pass enemies to it as a list made by Reports. It then calls Update or a single decision method
// and looks at tasks, queued actions or group membership. AI state, exit zones and game type are
// global, so the constructor resets the AI before adding the bot side and the destructor undoes
// what the tests changed.
class RetreatPlans : public ::testing::Test {
 protected:
  RetreatPlans() {
    w.Level();
    SetAiTaskUpcalls(TacticalAiUpcalls());
    ResetTacticalAi();
    bots = w.AddSide(true, atHostile);
  }
  ~RetreatPlans() override {
    FreeTacticalAi();
    SectorZonesOf(CurrentLevelSector()).clear();
    SetGameType(kind);
    // The actors belong to the member w, which is destroyed after this body, so they are still
    // valid here.
    for (ZMonster* a : w.actors.actors) a->m_Queue.ClearActions(true);
  }
  // Passing null for the item gives an actor with a pocket set but empty hands.
  ZMonster* Armed(const char* name, int side, const Vec3& at, const char* item = "Rifle") {
    ZMonster* a = w.Make(name, side, at);
    // A timer this long does not run out during a test, so no idle check interferes with what the
    // plan does.
    a->m_Queue.PerformIdleChecks = 1000;
    a->Inventory = w.actors.neighbours.CreateDollPocketSet(a);
    if (item) {
      Item* i = actortest::NewItem(item);
      if (i->Weapon()) i->SetRounds(30);
      actortest::AsFakeSet(a->Inventory)->pockets[kHandsPocket] = i;
    }
    return a;
  }
  AiGroup* GroupOf(std::vector<ZMonster*> actors, int planType) {
    AiGroup* g = FindAiGroup(bots, AddAiGroup(bots, actors, 3, 0));
    // Creating a group may give it plans and queued actions; both are cleared so that the plan
    // pushed below is the only one and later actions are its own.
    g->FreePlans();
    for (AiUnit* u = g->m_Units; u; u = u->m_Next) u->Actor()->m_Queue.ClearActions(true);
    g->PushPlan(NewPlanOfType(planType, g));
    return g;
  }
  static AiUnit* Reports(std::initializer_list<ZMonster*> enemies) {
    AiUnit* list = nullptr;
    // Each record is put in front, so {seen, lost} becomes a list starting with lost.
    for (ZMonster* e : enemies) list = NewAiUnit(0, e, list);
    return list;
  }

  sensetest::SenseWorld w;
  int bots = 1;
  // Read while the fixture is built, before a test can set another game type.
  GameKind kind = GameType();
};

TEST_F(RetreatPlans, TheWoundedLeaveByTheExitAloneAndFallBackInAMatch) {
  // The exit covers x 20 to 28 and z -28 to -20, so the unit at (16, 0, -24) stands 4 short of its
  // edge.
  const Vec3 corners[4] = {{20, 0, -28}, {28, 0, -28}, {28, 0, -20}, {20, 0, -20}};
  SectorZonesOf(CurrentLevelSector()).push_back(std::make_unique<SectorZone>(corners));
  struct Case {
    GameKind game;
    bool enemy;
    bool leaves, holds;
    const char* what;
  } const cases[] = {
      {GameKind::Skirmish, true, true, false, "beside the exit"},
      {GameKind::Multiplayer, true, false, false, "no exit in a match: away from the enemy"},
      {GameKind::Multiplayer, false, false, true, "nothing known: a short hold"},
  };
  for (const Case& c : cases) {
    SetGameType(c.game);
    // Beside the exit; the enemy unarmed and far, so no route is closed.
    ZMonster* hurt = Armed("Hurt", bots, Vec3(16, 0, -24));
    ZMonster* e = Armed("Enemy", 0, Vec3(-25, 0, 25), nullptr);
    AiGroup* g = GroupOf({hurt}, 10);
    // The checked cast proves that type 10 makes a RetreatPlan; the tests after this one rely on
    // it with a plain static_cast.
    auto* plan = dynamic_cast<RetreatPlan*>(g->m_Plans);
    ASSERT_TRUE(plan) << c.what;
    if (c.enemy) plan->OnEnemyReports(Reports({e}));
    NavMark* away = plan->FindRetreatMark(hurt);
    // A mark is found whenever an enemy is known, even in the first row, where the unit leaves by
    // the exit all the same: the exit comes before the mark.
    EXPECT_EQ(away != nullptr, c.enemy) << c.what;
    // The enemy lies at (-41, 0, 49) from the unit. A mark 8 further along x gives 8 x -41 = -328,
    // and below 0 means away from the enemy.
    if (away) EXPECT_LT(Dot(away->position - hurt->m_Position, e->m_Position - hurt->m_Position), 0) << c.what;
    plan->Update(0.01f);
    EXPECT_EQ(HasUnitTask(g->m_Units->m_Tasks, utLeaveSector), c.leaves) << c.what;
    // The hold goes straight into the action queue, not through a unit task, so the task list
    // stays empty.
    if (c.holds) {
      EXPECT_EQ(g->m_Units->m_Tasks, nullptr) << c.what;
      ASSERT_TRUE(hurt->m_Queue.Actions) << c.what;
      EXPECT_EQ(hurt->m_Queue.Actions->WType, ActionKind::akHold) << c.what;
      EXPECT_LE(hurt->m_Queue.Actions->Time, 3.0f) << c.what;
    }
    // Actors stay in the world between rows, so this one leaves its group and drops its actions
    // before the next is made.
    RemoveFromAiGroup(hurt);
    hurt->m_Queue.ClearActions(true);
  }
}

TEST_F(RetreatPlans, AnEnemyUnseenForMoreThanThreeSecondsIsForgotten) {
  ZMonster* hurt = Armed("Hurt", bots, Vec3(24, 0, -24));
  ZMonster* seen = Armed("Seen", 0, Vec3(10, 0, -24));
  ZMonster* lost = Armed("Lost", 0, Vec3(10, 0, -20));
  AiGroup* g = GroupOf({hurt}, 10);
  auto* plan = static_cast<RetreatPlan*>(g->m_Plans);
  plan->OnEnemyReports(Reports({seen, lost}));
  // The times are kept per watching side. 2 and 4 lie far enough from the limit of 3 that the 0.1
  // step cannot change the outcome.
  seen->m_Perception.LastTimeSinceIWasSeen[std::size_t(bots)] = 2;
  lost->m_Perception.LastTimeSinceIWasSeen[std::size_t(bots)] = 4;
  plan->DropStaleEnemies(0.1f);
  EXPECT_TRUE(FindUnitRecord(plan->m_Enemies, seen));
  EXPECT_FALSE(FindUnitRecord(plan->m_Enemies, lost));
}

TEST_F(RetreatPlans, AnEdgeNearAnEnemyAheadOfItsStartIsDangerous) {
  ZMonster* hurt = Armed("Hurt", bots, Vec3(24, 0, -24));
  // With a grenade in place of a rifle, the last row tests distance alone.
  ZMonster* e = Armed("Enemy", 0, Vec3(0, 0, 0), "Grenade");
  AiGroup* g = GroupOf({hurt}, 10);
  auto* plan = static_cast<RetreatPlan*>(g->m_Plans);
  plan->OnEnemyReports(Reports({e}));
  // The first two rows share their geometry and differ only in cost, 40 against 1.5. In the third
  // the enemy is 5 away but behind the direction of travel.
  struct Case {
    Vec3 from, to;
    float cost;
    bool dangerous;
    const char* what;
  } const cases[] = {
      {{-20, 0, 5}, {20, 0, 5}, 40, true, "passes 5 from the enemy"},
      {{-20, 0, 5}, {20, 0, 5}, 1.5f, false, "too short to count"},
      {{5, 0, 0}, {25, 0, 0}, 20, false, "starts beside the enemy and leads away"},
      {{-20, 0, 25}, {20, 0, 25}, 40, false, "25 off, no weapon that reaches"},
  };
  for (const Case& c : cases) {
    NavMark a, b;
    a.position = c.from;
    b.position = c.to;
    // The cost is passed in, not measured from the marks, which is how a 40 long edge can count as
    // short.
    EXPECT_EQ(plan->IsEdgeDangerous(&a, &b, c.cost), c.dangerous) << c.what;
  }
}

TEST_F(RetreatPlans, AnArmedCalmUnitRejoinsAnOrdinaryGroup) {
  ZMonster* other = Armed("Other", bots, Vec3(0, 0, -8));
  ZMonster* unarmed = Armed("Unarmed", bots, Vec3(3, 0, -8), nullptr);
  std::vector<ZMonster*> members{other};
  AiGroup* ordinary = FindAiGroup(bots, AddAiGroup(bots, members, 3, 0));
  AiGroup* g = GroupOf({unarmed}, 11);
  ASSERT_TRUE(dynamic_cast<NoWeaponPlan*>(g->m_Plans));
  unarmed->m_Perception.HearVisCam[2] = 1;
  // A first update without a weapon shows that the later move is due to the rifle.
  g->m_Plans->Update(0.1f);
  EXPECT_EQ(GroupOfActor(unarmed), g) << "no weapon yet";
  Item* rifle = actortest::NewItem("Rifle");
  rifle->SetRounds(30);
  actortest::AsFakeSet(unarmed->Inventory)->pockets[kHandsPocket] = rifle;
  g->m_Plans->Update(0.1f);
  // The group's only unit has left, so the actor is asked for its group and g is not touched
  // again.
  EXPECT_EQ(GroupOfActor(unarmed), ordinary);
}

}  // namespace
