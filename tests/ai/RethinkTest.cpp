// The unit re-think and the equipment queries the tasks and plans share:
// weapon values by role, rounds carried, the ground scores, the side-wide
// task search.
#include <gtest/gtest.h>

#include <vector>

#include "Monster/ActorFakes.h"
#include "ai/AiFixture.h"
#include "ai/AiGroup.h"
#include "ai/Rethink.h"
#include "ai/TacticalAi.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/Equipment.h"
#include "ai/tasks/MoveTasks.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using aitest::AiTest;
using Rethink = AiTest;

// Checks how AI units value, count, load and look for weapons. The value test works on a hand-made
// WeaponInfo; the inventory tests put items into an actor's fake pocket set, then query it or call
// RethinkUnitWeapon and read the result from the hands, the magazine or the idle timer. Each test
// that re-thinks first sets the shared m_SideHasEnemies flag, as the outcome depends on it. Ground
// items live on the stack, so lists and tasks that refer to them are cleared before the test ends.
TEST(WeaponValueTable, ClassFactorTimesRoleWeight) {
  // EffectiveRange x RangeCurvature x 0.01 / 70 = 1 makes the value c x w.
  WeaponInfo w;
  w.EffectiveRange = 70;
  w.RangeCurvature = 100;
  // With the range part at 1, a close pistol in role 0 is worth 0.5 x 0.5 = 0.25 and a distant one
  // 0.2 x 0.5 = 0.1, while the sniper gives 2 x 3 = 6 either way. Roles -1 and 4 lie just outside
  // the weights and must give 0.
  struct Case {
    int cls, role;
    bool close;
    float value;
  } cases[] = {
      {wcPistol, 0, true, 0.5f * 0.5f}, {wcPistol, 0, false, 0.2f * 0.5f},
      {wcSMG, 0, true, 1.0f * 0.5f},    {wcSniper, 2, false, 2.0f * 3.0f},
      {wcSniper, 2, true, 2.0f * 3.0f}, {wcShotgun, 1, true, 0.7f * 1.0f},
      {wcRifle, 1, false, 2.0f * 1.0f}, {wcMachinegun, 3, true, 2.0f * 0.5f},
      {wcGrenade, 1, true, 0.0f},       {wcLauncher, 0, true, 0.0f},
      {wcRifle, -1, true, 0.0f},        {wcRifle, 4, true, 0.0f},
  };
  for (const Case& c : cases) {
    w.Class = c.cls;
    EXPECT_FLOAT_EQ(WeaponValue(&w, c.role, c.close), c.value) << "class " << c.cls << " role " << c.role;
  }
  EXPECT_EQ(WeaponValue(nullptr, 1, true), 0.0f);
}

TEST_F(Rethink, GroundWeaponCountsByDistanceAndNothingPast20) {
  Item* rifle = actortest::NewItem("Rifle");
  GroundItem ground(Vec3(), nullptr, rifle, true);
  const int role = 1;
  const float v = WeaponValue(rifle->WeaponInfoOf(), role, true);
  // If v were 0, every row below would compare 0 with 0 and pass without testing the distance
  // factor.
  ASSERT_GT(v, 0.0f);
  // Factor by distance: 1.1 at 1 and 1.5, 1 at 5 and 8, a third at 10. The rows leave open where
  // exactly the steps between them fall.
  struct Case {
    float d, score;
  } cases[] = {{1.0f, v * 1.1f}, {1.5f, v * 1.1f}, {5.0f, v}, {8.0f, v}, {10.0f, v / 3.0f}};
  for (const Case& c : cases) EXPECT_FLOAT_EQ(GroundWeaponScore(&ground, &role, c.d), c.score) << c.d;

  // The search never routes an item 30 away.
  ZMonster* a = Bot("A");
  SafeList list;
  GroundItem far(Vec3(30, 0, 0), nullptr, actortest::NewItem("Rifle"), true);
  list.PushBack(static_cast<WorldObject*>(&far));
  SetLevelObjectLists(nullptr, &list, nullptr);
  // The floor of -1e6 rules out a low score as the reason for the null result.
  EXPECT_EQ(FindBestGroundItem(a, &GroundWeaponScore, &role, -1e6f), nullptr);
  // The level's object lists are global and this one is local, so the pointer is withdrawn before
  // the list goes.
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  list.Remove(static_cast<WorldObject*>(&far));
}

TEST_F(Rethink, RoundsCarriedForAWeaponCountEveryFittingMagazine) {
  ZMonster* a = Bot("A");
  Item* rifle = actortest::NewItem("Rifle");
  Item* mg = actortest::NewItem("MG");
  Item* loose = actortest::NewItem("Mag");
  ASSERT_TRUE(rifle && mg && loose);
  // The rifle itself is empty, so the total below can come only from the other two items.
  rifle->SetRounds(0);
  mg->SetRounds(12);
  // A loose magazine holds rounds put into it one by one.
  for (int i = 0; i < 25; ++i) loose->AddRound(FindItemDef("Ball"));
  auto* set = actortest::AsFakeSet(a->Inventory);
  set->pockets[3] = rifle;
  set->pockets[1] = mg;
  set->backpack.push_back(loose);
  // The MG's magazine fits the rifle too: 12 + 25.
  ASSERT_EQ(loose->GetRounds(), 25);
  ASSERT_EQ(mg->GetRounds(), 12);
  EXPECT_EQ(CountAmmoFor(a->Inventory, rifle), 37);
  EXPECT_TRUE(HasAmmoFor(a->Inventory, rifle));
  loose->SetRounds(0);
  mg->SetRounds(0);
  EXPECT_EQ(CountAmmoFor(a->Inventory, rifle), 0);
  EXPECT_FALSE(HasAmmoFor(a->Inventory, rifle));
  EXPECT_EQ(CountAmmoFor(a->Inventory, loose), 0);  // not a weapon
}

TEST_F(Rethink, WithoutEnemiesNineInTenOnlyRestartTheTimer) {
  ZMonster* a = Bot("A");
  TheTacticalAi().m_SideHasEnemies = false;
  int went = 0;
  // A fixed seed per round makes the count the same on each run.
  for (std::uint32_t seed = 1; seed <= 1000; ++seed) {
    SeededRandomScope scope(seed);
    AiTask* q = nullptr;
    RethinkUnitWeapon(a, &q);
    // Going on without a loaded weapon cuts the 3..11 s timer to 0.3 of it.
    if (a->m_Queue.PerformIdleChecks < 3.0f) ++went;
    EXPECT_EQ(q, nullptr);
  }
  // One in ten of 1000 is about 100. A cut timer stays under 3 s only if it was drawn below 10 s,
  // as 10 x 0.3 = 3, so an even draw would have about 7 in 8 of them counted, near 88. The wide
  // bounds leave room for that.
  EXPECT_GT(went, 50);
  EXPECT_LT(went, 150);
}

TEST_F(Rethink, EmptyWeaponOfAnAlertingGroupIsFilledAtOnce) {
  ZMonster* a = Bot("A");
  Item* rifle = actortest::NewItem("Rifle");
  ASSERT_TRUE(rifle);
  rifle->SetRounds(0);
  actortest::AsFakeSet(a->Inventory)->pockets[1] = rifle;
  struct Case {
    int behaviour;
    bool filled;
  } cases[] = {{4, true}, {3, false}};
  for (const Case& c : cases) {
    std::vector<ZMonster*> members{a};
    const int g = AddAiGroup(bots, members, c.behaviour, 0);
    ASSERT_GE(g, 0);
    TheTacticalAi().m_SideHasEnemies = true;
    // Both rows share the rifle and the first one fills it, so it has to be emptied again.
    rifle->SetRounds(0);
    AiTask* q = nullptr;
    // Makes sure the actor is in this row's group; -1 stands for no group at all.
    ASSERT_EQ(GroupOfActor(a) ? GroupOfActor(a)->BehType() : -1, c.behaviour);
    RethinkUnitWeapon(a, &q);
    EXPECT_EQ(rifle->GetRounds() == rifle->GetCapacity(), c.filled)
        << c.behaviour << " " << rifle->GetRounds() << "/" << rifle->GetCapacity();
    FreeUnitTasks(&q);
    // An actor taken out here can join the next row's group with another behaviour.
    RemoveFromAiGroup(a);
  }
}

TEST_F(Rethink, LoadedWeaponOfTheRoleGoesToTheHands) {
  ZMonster* a = Bot("A");
  Item* rifle = actortest::NewItem("Rifle");
  Item* mg = actortest::NewItem("MG");
  ASSERT_TRUE(rifle && mg);
  // Equal rounds in both weapons leave the role as the thing that decides.
  rifle->SetRounds(10);
  mg->SetRounds(10);
  auto* set = actortest::AsFakeSet(a->Inventory);
  set->pockets[1] = rifle;
  set->pockets[2] = mg;
  std::vector<ZMonster*> members{a};
  AddAiGroup(bots, members, 3, 0);
  AiGroup* g = GroupOfActor(a);
  ASSERT_NE(g, nullptr);
  TheTacticalAi().m_SideHasEnemies = true;
  // Role 3 weighs the machinegun above the rifle, role 1 the other way.
  struct Case {
    int role;
    Item* held;
  } cases[] = {{3, mg}, {1, rifle}};
  for (const Case& c : cases) {
    // The group has one member, so the head of its unit list is this actor's record.
    g->m_Units->m_Role = c.role;
    AiTask* q = nullptr;
    RethinkUnitWeapon(a, &q);
    // The second row starts with the machinegun still in the hands from the first, so it also
    // checks that a better weapon replaces a loaded one.
    EXPECT_EQ(a->BodyInfo.GetItemInHands(), c.held) << c.role;
    FreeUnitTasks(&q);
  }
}

TEST_F(Rethink, SideSearchForATaskAsksGroupsOnlyOnBotSides) {
  ZMonster* a = Bot("A");
  std::vector<ZMonster*> members{a};
  AddAiGroup(bots, members, 3, 0);
  AiGroup* g = GroupOfActor(a);
  ASSERT_NE(g, nullptr);
  g->FreePlans();
  EXPECT_EQ(FindSideUnitWithTask(utPickUpItem, bots), nullptr);
  Item* rifle = actortest::NewItem("Rifle");
  GroundItem item(Vec3(2, 0, 0), nullptr, rifle, true);
  g->m_Units->m_Tasks = NewPickUpItemTask(&item);
  EXPECT_EQ(FindSideUnitWithTask(utPickUpItem, bots), g->m_Units);
  EXPECT_EQ(FindSideUnitWithTask(utPickUpItem, local), nullptr);
  // The task was made from the ground item on the stack, and the group outlives this function, so
  // the task goes first.
  FreeUnitTasks(&g->m_Units->m_Tasks);
}

}  // namespace
