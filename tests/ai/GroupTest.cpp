// Groups: making them from actors with their roles, slots, ratings, the
// default plan, and the upkeep of the side tick.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ai/AiFixture.h"
#include "ai/AiGroup.h"
#include "ai/GroupMaintenance.h"
#include "ai/Plan.h"
#include "ai/PlanClasses.h"
#include "ai/ZoneTree.h"
#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "rules/GameComplexity.h"

namespace {

using aitest::AiTest;

using Groups = AiTest;

// Walks the group's unit list from its head. New units go in at the head, so the last actor to
// join comes first in the result.
std::vector<int> Roles(const AiGroup* g) {
  std::vector<int> out;
  for (AiUnit* u = g->m_Units; u; u = u->m_Next) out.push_back(u->m_Role);
  return out;
}

// Read from the right, each expected list shows the order of joining. With seven actors the first
// three get role 1, the next two role 0, and the remaining two role 1 again. Smaller groups stop
// partway through that sequence, so four actors give three of role 1 and a single role 0.
TEST_F(Groups, RolesAreFilledFromTheBestScorersThenTheRestJoin) {
  struct Case {
    int actors;
    std::vector<int> roles;  // newest first
  } cases[] = {
      {1, {1}},
      {4, {0, 1, 1, 1}},
      {5, {0, 0, 1, 1, 1}},
      {7, {1, 1, 0, 0, 1, 1, 1}},
  };
  for (const Case& c : cases) {
    // Dropping the whole AI state gives each case a side without groups, so units of an earlier
    // case cannot affect the roles or the group number.
    FreeTacticalAi();
    ResetTacticalAi();
    std::vector<ZMonster*> list;
    for (int i = 0; i < c.actors; ++i) list.push_back(Bot("R"));
    // AddAiGroup empties the vector it is given, so a copy is needed to check the actors
    // afterwards.
    const std::vector<ZMonster*> all = list;
    RateAiUnits(list);
    const int index = AddAiGroup(bots, list, 3, 0);
    EXPECT_TRUE(list.empty());
    AiGroup* g = FindAiGroup(bots, index);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(Roles(g), c.roles) << c.actors << " actors";
    for (ZMonster* a : all) {
      EXPECT_EQ(a->m_Identity.AssignedToGroup, index);
      EXPECT_TRUE(world.mp.Side(bots)->HasMember(a));
    }
    // Role 0 is first handed out to the fourth actor, so a smaller group has 1 as its lowest role.
    EXPECT_EQ(g->LowestRoleUnit()->m_Role, c.actors >= 4 ? 0 : 1);
  }
}

// Group numbers are slot indices that actors store. A slot may be given out again once its group
// has no units, except while the side still names it as a special group.
TEST_F(Groups, ASlotOfALostGroupIsReusedUnlessItIsSpecial) {
  std::vector<ZMonster*> first{Bot("A")}, second{Bot("B")}, third{Bot("C")};
  EXPECT_EQ(AddAiGroup(bots, first, 3, 0), 0);
  ZMonster* b = second.front();
  EXPECT_EQ(AddAiGroup(bots, second, 3, 0), 1);
  EXPECT_EQ(AddAiGroup(bots, third, 3, 0), 2);
  // Group 1 loses its only unit.
  FindAiGroup(bots, 1)->RemoveUnit(b);
  // Three kinds of dead group are covered: one that has lost its last unit, a number that was not
  // handed out, and a side number with no such group.
  EXPECT_TRUE(IsGroupDead(bots, 1));
  EXPECT_TRUE(IsGroupDead(bots, 7));
  EXPECT_TRUE(IsGroupDead(40, 0));
  // Slot 1 is empty but now named as the retreat group, so the next group has to open slot 3. Once
  // the mark is back at -1, the following group takes slot 1 and the slot count stays at 4.
  AiSide(bots)->m_RetreatGroup = 1;
  std::vector<ZMonster*> more{Bot("D")};
  EXPECT_EQ(AddAiGroup(bots, more, 3, 0), 3) << "the retreat group's slot was taken";
  AiSide(bots)->m_RetreatGroup = -1;
  std::vector<ZMonster*> last{Bot("E")};
  EXPECT_EQ(AddAiGroup(bots, last, 3, 0), 1);
  EXPECT_EQ(AiSide(bots)->GroupCount(), 4);
}

TEST_F(Groups, RatingsAreRelativeToTheBestAndNeverDivideByZero) {
  ZMonster* a = Bot("A");
  RateAiUnits({a});
  EXPECT_FLOAT_EQ(a->m_Identity.Value, 1);
  EXPECT_FLOAT_EQ(a->m_Identity.Experience, 1);
  ZMonster* b = Bot("B");
  ZMonster* c = Bot("C");
  b->SkillInfo.Set(skExperience, 9);
  c->SkillInfo.Set(skExperience, 4);
  // The lead in reaction, on top of the higher experience, puts b clearly ahead, so c's value must
  // come out below 1.
  b->SkillInfo.Set(skReaction, c->SkillInfo.Get(skReaction) + 10);
  RateAiUnits({b, c});
  EXPECT_FLOAT_EQ(b->m_Identity.Value, 1);
  EXPECT_LT(c->m_Identity.Value, 1);
  // The plain ratio 4 / 9 would give about 0.44. The expected 0.5 agrees with (4 + 1) / (9 + 1), a
  // ratio with one added to both sides.
  EXPECT_FLOAT_EQ(c->m_Identity.Experience, 0.5f);
  // Nobody rated above 0: each counts as 1 (no 0/0 in a save).
  for (ZMonster* z : {b, c})
    for (int s = 0; s < 26; ++s) z->SkillInfo.Set(s, 0);
  // Health is cleared along with the skills, so that neither can lift a rating above 0.
  b->BodyInfo.HP = c->BodyInfo.HP = 0;
  RateAiUnits({b, c});
  EXPECT_FLOAT_EQ(b->m_Identity.Value, 1);
  EXPECT_FLOAT_EQ(c->m_Identity.Value, 1);
}

// Removing a side's AI normally resets its actors' group number to -1. With m_EnteringSector set,
// the number must survive the removal.
TEST_F(Groups, AGroupDestroyedWhileASectorIsEnteredLeavesTheActorsGroupNumbers) {
  for (bool entering : {false, true}) {
    std::vector<ZMonster*> list{Bot("A")};
    ZMonster* a = list.front();
    const int index = AddAiGroup(bots, list, 3, 0);
    TheTacticalAi().m_EnteringSector = entering;
    RemoveSideAi(bots);
    // The flag belongs to the shared AI state, so it is cleared before anything else runs with it.
    TheTacticalAi().m_EnteringSector = false;
    EXPECT_EQ(a->m_Identity.AssignedToGroup, entering ? index : -1) << entering;
  }
}

// Each row changes a few inputs from a neighbouring one. Behaviour 3 in mode 2 gives plan 5 with
// two units but falls back to plan 4 with one; mode 1 drops from plan 4 to plan 3 when the easier
// flag is set; without enemies, mode 0 gives 16 instead of 3.
TEST_F(Groups, TheDefaultPlanFollowsBehaviourModeAndEnemies) {
  struct Case {
    int behaviour, mode;
    bool enemies, easier, indoors;
    int units;
    int plan;  // 0: none
  } cases[] = {
      {3, 0, true, false, false, 1, 3},   {3, 1, true, false, false, 1, 4},  {3, 2, true, false, false, 2, 5},
      {3, 2, true, false, false, 1, 4},   {3, 5, true, false, false, 1, 0},  {3, 1, true, true, false, 1, 3},
      {3, 0, false, false, false, 1, 16}, {6, 1, false, false, false, 1, 4}, {7, 0, false, false, false, 1, 16},
      {3, 0, true, false, true, 1, 1},    {3, 0, false, false, true, 1, 16}, {2, 1, true, false, false, 1, 2},
      {2, 4, true, false, false, 1, 0},   {2, 4, true, true, false, 1, 2},   {0, 0, false, false, false, 1, 1},
      {1, 0, true, false, false, 1, 1},
  };
  // ComplexityFlags is global and outlives this test, so its entry is saved here and put back
  // after the loop. The checks inside are EXPECTs, which do not return early, so the restoring
  // line is reached even when a case fails.
  const int savedFlag = ComplexityFlags[9];
  Player("P", Vec3(50, 0, 0));
  for (const Case& c : cases) {
    // The same player stays in the world for all cases; the attitude alone decides whether he
    // counts as an enemy.
    world.mp.SetAttitude(bots, local, c.enemies ? atHostile : atNeutral);
    ComplexityFlags[9] = c.easier ? 1 : 0;
    AiGroup g(0, 1, c.mode, new BehInfo(c.behaviour));
    for (int i = 0; i < c.units; ++i) {
      ZMonster* a = Bot("U");
      a->m_Perception.m_Building = c.indoors ? 2 : -1;
      // Units are linked in by hand, each new record becoming the list head, so the group has no
      // plan until ChooseDefaultPlan runs.
      g.m_Units = NewAiUnit(1, a, g.m_Units);
    }
    ChooseDefaultPlan(&g, nullptr, 1);
    EXPECT_EQ(g.m_Plans ? g.m_Plans->m_Type : 0, c.plan)
        << "behaviour " << c.behaviour << " mode " << c.mode << " enemies " << c.enemies << " easier " << c.easier
        << " indoors " << c.indoors;
  }
  ComplexityFlags[9] = savedFlag;
}

TEST_F(Groups, MovingActorsKeepsOrMakesGroups) {
  std::vector<ZMonster*> a{Bot("A1"), Bot("A2")}, b{Bot("B1")};
  const std::vector<ZMonster*> firsts = a;
  ZMonster* lone = b.front();
  // Behaviour 4 and mode 1 differ from the 3 and 0 of the other group, so the later checks can
  // tell inherited values from those.
  const int ga = AddAiGroup(bots, a, 4, 1);
  const int gb = AddAiGroup(bots, b, 3, 0);
  // Into a group: role 1.
  EXPECT_EQ(MoveUnitToGroup(lone, FindAiGroup(bots, ga)), ga);
  EXPECT_EQ(lone->m_Identity.AssignedToGroup, ga);
  EXPECT_TRUE(IsGroupDead(bots, gb));
  // Out into a new group that keeps the old group's behaviour and mode.
  const int made = MoveUnitToGroup(firsts[0], nullptr);
  ASSERT_GE(made, 0);
  AiGroup* g = FindAiGroup(bots, made);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->BehType(), 4);
  EXPECT_EQ(g->m_Mode, 1);
  EXPECT_EQ(firsts[0]->m_Identity.AssignedToGroup, made);
  EXPECT_TRUE(world.mp.Side(bots)->HasMember(firsts[0]));
}

// A fighting plan that only knows its enemies.
class FightingPlan : public Plan {
 public:
  // Each plan builds its own record for the enemy. Two groups fighting the same actor therefore
  // hold different records, and a merge has to match them by actor and not by record address.
  FightingPlan(AiGroup* group, ZMonster* enemy) : Plan(group) {
    m_Level = plReaction;
    enemies = NewAiUnit(0, enemy, nullptr);
  }
  // The plan owns its enemy list and frees it here; GetEnemyList lends out the head without giving
  // it up.
  ~FightingPlan() override { FreeUnitList(&enemies); }
  AiUnit* GetEnemyList() override { return enemies; }
  AiUnit* enemies = nullptr;
};

// Groups fighting one enemy become one; the retreat group, which knows the
// same enemy, never merges back into the group its units left.
TEST_F(Groups, GroupsFightingOneEnemyMergeButTheRetreatGroupStaysApart) {
  world.mp.SetAttitude(bots, local, atHostile);
  ZMonster* enemy = Player("P", Vec3(100, 0, 0));
  std::vector<ZMonster*> four{Bot("A"), Bot("B"), Bot("C"), Bot("D")}, three{Bot("E"), Bot("F"), Bot("G")};
  ZMonster* wounded = four.front();
  const int first = AddAiGroup(bots, four, 3, 0);
  const int second = AddAiGroup(bots, three, 3, 0);
  for (int index : {first, second}) {
    AiGroup* g = FindAiGroup(bots, index);
    // The default plan is dropped first, so that the fighting plan is the group's sole plan.
    g->FreePlans();
    g->PushPlan(new FightingPlan(g, enemy));
  }
  // 25 of 100 leaves the unit at a quarter of its health, low enough to be sent to the retreat
  // group.
  wounded->BodyInfo.InitHP = 100;
  wounded->BodyInfo.HP = 25;
  // One pass does both jobs: the wounded unit leaves the first group, 4 - 1 = 3, and the second
  // group's three units join it, 3 + 3 = 6.
  MaintainGroups(bots);
  SideAi* s = AiSide(bots);
  ASSERT_GE(s->m_RetreatGroup, 0);
  AiGroup* retreat = s->Group(s->m_RetreatGroup);
  ASSERT_NE(retreat, nullptr);
  EXPECT_EQ(CountUnits(FindAiGroup(bots, first)->m_Units), 6) << "3 able units joined the 3 left";
  EXPECT_EQ(CountUnits(FindAiGroup(bots, second)->m_Units), 0);
  // The retreat plan hears of the same enemy.
  ASSERT_TRUE(retreat->m_Plans->OnEnemyReports(NewAiUnit(0, enemy, nullptr)));
  // The second pass runs with the retreat plan knowing the shared enemy, the situation in which a
  // merge could pull the wounded unit back. The counts must stay at 1 and 6.
  MaintainGroups(bots);
  EXPECT_EQ(wounded->m_Identity.AssignedToGroup, s->m_RetreatGroup);
  EXPECT_EQ(CountUnits(retreat->m_Units), 1);
  EXPECT_EQ(CountUnits(FindAiGroup(bots, first)->m_Units), 6);
}

TEST_F(Groups, BadlyWoundedUnitsGatherInOneRetreatGroup) {
  world.mp.SetAttitude(bots, local, atHostile);
  Player("P", Vec3(100, 0, 0));
  std::vector<ZMonster*> list{Bot("A"), Bot("B"), Bot("C")};
  const std::vector<ZMonster*> all = list;
  const int index = AddAiGroup(bots, list, 3, 0);
  // Two of the three are wounded, so the test shows both that they share one group and that the
  // healthy one stays behind.
  for (ZMonster* a : {all[0], all[1]}) {
    a->BodyInfo.InitHP = 100;
    a->BodyInfo.HP = 25;
  }
  MaintainGroups(bots);
  SideAi* s = AiSide(bots);
  ASSERT_GE(s->m_RetreatGroup, 0);
  AiGroup* retreat = s->Group(s->m_RetreatGroup);
  ASSERT_NE(retreat, nullptr);
  EXPECT_EQ(CountUnits(retreat->m_Units), 2);
  ASSERT_NE(retreat->m_Plans, nullptr);
  EXPECT_EQ(retreat->m_Plans->m_Type, 10);
  EXPECT_EQ(all[2]->m_Identity.AssignedToGroup, index);
  // Behaviour 0 never gives units away.
  std::vector<ZMonster*> calm{Bot("D")};
  ZMonster* d = calm.front();
  const int calmGroup = AddAiGroup(bots, calm, 0, 0);
  d->BodyInfo.InitHP = 100;
  d->BodyInfo.HP = 25;
  MaintainGroups(bots);
  EXPECT_EQ(d->m_Identity.AssignedToGroup, calmGroup);
}

// A unit that cannot fire goes over to the side's no-weapon group unless
// it carries something to fight with, an enemy is at arm's length or none
// can fire; a dazzled unit goes whatever it holds.
TEST_F(Groups, UnarmedUnitsGatherInTheNoWeaponGroupUnlessSomethingKeepsThem) {
  // Most rows differ from "empty rifle and nothing else" in one condition, which shows what that
  // condition does. With idleChecks at -1 instead of 5 the same unit stays, and an enemy at 1.5
  // keeps it while one at 2.5 does not, so the arm's length limit lies between the two.
  struct Case {
    const char* what;
    const char* hands;
    int handRounds;
    const char* carried;  // in a pocket
    int carriedRounds;
    float vision, idleChecks, enemyDistance;
    bool enemyArmed, bayonetFitted, moved;
  } cases[] = {
      {"loaded rifle in hands", "Rifle", 30, nullptr, 0, 1, 5, 50, true, false, false},
      {"empty, the re-think due", "Rifle", 0, nullptr, 0, 1, -1, 50, true, false, false},
      {"loaded but dazzled", "Rifle", 30, nullptr, 0, 0.3f, 5, 50, true, false, true},
      {"empty rifle and nothing else", "Rifle", 0, nullptr, 0, 1, 5, 50, true, false, true},
      {"empty hands", nullptr, 0, nullptr, 0, 1, 5, 50, true, false, true},
      {"empty rifle, a full magazine", "Rifle", 0, "Mag", 30, 1, 5, 50, true, false, false},
      {"empty rifle, an empty magazine", "Rifle", 0, "Mag", 0, 1, 5, 50, true, false, true},
      {"empty rifle, a loaded MG", "Rifle", 0, "MG", 12, 1, 5, 50, true, false, false},
      {"only a loaded launcher", nullptr, 0, "Launcher", 12, 1, 5, 50, true, false, true},
      {"empty hands, a loaded MG", nullptr, 0, "MG", 12, 1, 5, 50, true, false, false},
      {"empty rifle, a loose bayonet", "Rifle", 0, "Bayonet", 0, 1, 5, 50, true, false, false},
      {"empty rifle with its bayonet", "Rifle", 0, nullptr, 0, 1, 5, 50, true, true, false},
      {"empty, the enemy at arm's length", "Rifle", 0, nullptr, 0, 1, 5, 1.5f, true, false, false},
      {"empty, the enemy 2.5 away", "Rifle", 0, nullptr, 0, 1, 5, 2.5f, true, false, true},
      {"empty, the enemy unarmed", "Rifle", 0, nullptr, 0, 1, 5, 50, false, false, false},
  };
  world.mp.SetAttitude(bots, local, atHostile);
  ZMonster* enemy = Player("P");
  Item* enemyRifle = actortest::NewItem("Rifle");
  actortest::AsFakeSet(enemy->Inventory)->pockets[kHandsPocket] = enemyRifle;
  // The launcher is the MG's definition seen as class 8 for the table.
  WeaponInfo* mgInfo = const_cast<WeaponInfo*>(FindItemDef("MG")->Weapon());
  // The definition is shared by every MG item, so its class is remembered here and put back after
  // each case's upkeep; otherwise a launcher row would change the MG rows after it.
  const int mgClass = mgInfo->Class;
  for (const Case& c : cases) {
    ZMonster* unit = Bot("U", Vec3(0, 0, 0));
    enemy->m_Position = Vec3(c.enemyDistance, 0, 0);
    enemyRifle->SetRounds(c.enemyArmed ? 30 : 0);
    auto* set = actortest::AsFakeSet(unit->Inventory);
    if (c.hands) {
      Item* held = actortest::NewItem(c.hands);
      held->SetRounds(c.handRounds);
      if (c.bayonetFitted) ASSERT_TRUE(held->AttachNewAddon(FindItemDef("Bayonet"), 0));
      set->pockets[kHandsPocket] = held;
    }
    if (c.carried) {
      const bool launcher = std::string(c.carried) == "Launcher";
      Item* item = actortest::NewItem(launcher ? "MG" : c.carried);
      if (item->Family() == ifWeapon) item->SetRounds(c.carriedRounds);
      // A magazine is filled round by round with a given ammunition, while a weapon has its count
      // set directly. For other items, such as the bayonet, the loop ends at once.
      for (int i = 0; i < c.carriedRounds && item->Family() == ifClip; ++i) item->AddRound(FindItemDef("Ball"));
      set->pockets[1] = item;
      mgInfo->Class = launcher ? wcLauncher : mgClass;
    }
    unit->m_Perception.HearVisCam[2] = c.vision;
    unit->m_Queue.PerformIdleChecks = c.idleChecks;
    std::vector<ZMonster*> one{unit};
    AddAiGroup(bots, one, 3, 0);
    MaintainGroups(bots);
    mgInfo->Class = mgClass;
    SideAi* s = AiSide(bots);
    // The test for >= 0 matters because -1 stands for no group on both sides of the comparison.
    // Without it, a unit in no group would seem moved whenever the side has no such group.
    EXPECT_EQ(unit->m_Identity.AssignedToGroup >= 0 && unit->m_Identity.AssignedToGroup == s->m_NoWeaponGroup, c.moved)
        << c.what;
    if (c.moved && s->Group(s->m_NoWeaponGroup)) {
      ASSERT_NE(s->Group(s->m_NoWeaponGroup)->m_Plans, nullptr);
      EXPECT_EQ(s->Group(s->m_NoWeaponGroup)->m_Plans->m_Type, 11) << c.what;
    }
    // The unit goes before the next case, while the enemy and the side's AI carry on through the
    // whole table.
    Delete(unit);
  }
}

// A group of behaviour 0 keeps its unarmed units.
TEST_F(Groups, AGroupOfBehaviourZeroKeepsItsUnarmedUnits) {
  world.mp.SetAttitude(bots, local, atHostile);
  ZMonster* enemy = Player("P", Vec3(50, 0, 0));
  Item* rifle = actortest::NewItem("Rifle");
  actortest::AsFakeSet(enemy->Inventory)->pockets[kHandsPocket] = rifle;
  ZMonster* unit = Bot("U");
  // The value 5 keeps the re-think from being due, which would by itself hold an unarmed unit in
  // its group.
  unit->m_Queue.PerformIdleChecks = 5;
  std::vector<ZMonster*> one{unit};
  const int index = AddAiGroup(bots, one, 0, 0);
  MaintainGroups(bots);
  EXPECT_EQ(unit->m_Identity.AssignedToGroup, index);
  // Still -1: no no-weapon group was even opened for the side.
  EXPECT_EQ(AiSide(bots)->m_NoWeaponGroup, -1);
}

// The player's nearest member as hold groups measure it: an actor inside a
// building counts only members of that building; one outdoors counts all;
// members more than 4 below never count.
TEST_F(Groups, NearestPlayerCountsTheSameBuildingOnlyFromInside) {
  // The player stands at 3, 4 on the ground plane, so the squared distance is 9 + 16 = 25, and 3
  // below adds 9 for 34. A result of 1000000 means no member counted. Buildings 0 and -1 both act
  // as outdoors for the bot.
  struct Case {
    const char* what;
    int botBuilding, playerBuilding;
    float playerY, distSq;
  } cases[] = {
      {"both outdoors", 0, 0, 0, 25},
      {"outdoors, the player inside", 0, 2, 0, 25},
      {"floor not known yet, the player inside", -1, 2, 0, 25},
      {"inside, the player in the same building", 2, 2, 0, 25},
      {"inside, the player in another", 2, 3, 0, 1000000},
      {"inside, the player outdoors", 2, 0, 0, 1000000},
      {"the player 5 below", 0, 0, -5, 1000000},
      {"the player 3 below", 0, 0, -3, 34},
  };
  ZMonster* bot = Bot("B", Vec3(0, 0, 0));
  ZMonster* player = Player("P");
  for (const Case& c : cases) {
    bot->m_Perception.m_Building = c.botBuilding;
    player->m_Perception.m_Building = c.playerBuilding;
    player->m_Position = Vec3(3, c.playerY, 4);
    EXPECT_FLOAT_EQ(NearestPlayerDistSq(bot), c.distSq) << c.what;
  }
}

TEST_F(Groups, ALargeRoutineGroupSplitsInHalves) {
  world.mp.SetAttitude(bots, local, atHostile);
  Player("P", Vec3(100, 0, 0));
  std::vector<ZMonster*> list;
  for (int i = 0; i < 8; ++i) list.push_back(Bot("R"));
  const int index = AddAiGroup(bots, list, 3, 0);
  AiGroup* g = FindAiGroup(bots, index);
  ASSERT_NE(g->m_Plans, nullptr);
  ASSERT_EQ(g->m_Plans->m_Level, plRoutine);
  MaintainGroups(bots);
  EXPECT_EQ(g->AbleUnitCount(), 4);
  int others = 0;
  // Which slot the new half takes is not fixed here, so the units of all groups but the original
  // are added up.
  for (int i = 0; i < AiSide(bots)->GroupCount(); ++i)
    if (i != index && FindAiGroup(bots, i)) others += CountUnits(FindAiGroup(bots, i)->m_Units);
  EXPECT_EQ(others, 4);
}

TEST_F(Groups, DeletedActorsLeaveNoUnits) {
  std::vector<ZMonster*> list{Bot("A"), Bot("B")};
  ZMonster* b = list.back();
  const int index = AddAiGroup(bots, list, 3, 0);
  AiGroup* g = FindAiGroup(bots, index);
  // Deleted without the side table's help (as a crashed script might).
  world.actors.erase(std::find(world.actors.begin(), world.actors.end(), b));
  // The members list is cleared by hand as well, so that the side keeps no pointer to the actor
  // about to be deleted.
  world.mp.Side(bots)->m_Members.Remove(b);
  delete b;
  // Deleting an actor leaves its unit record in the group, so the count stays at 2 until the next
  // upkeep removes the record.
  EXPECT_EQ(CountUnits(g->m_Units), 2);
  MaintainGroups(bots);
  EXPECT_EQ(CountUnits(g->m_Units), 1);
  EXPECT_EQ(g->AbleUnitCount(), 1);
}

// The marks' mean is about (4.67, 0, 2). The third mark is about 4.1 from it, the first 5.1 and
// the second 5.7, so the third becomes the centre. The count of 2 fits the marks left besides it.
TEST_F(Groups, ZoneTreeQuartersTheMarks) {
  std::vector<NavMark> marks(3);
  marks[0].position = Vec3(0, 0, 0);
  marks[1].position = Vec3(10, 0, 0);
  marks[2].position = Vec3(4, 0, 6);
  CPList* list = nullptr;
  for (NavMark& m : marks) list = new CPList(&m, list);
  CollisionWorld level;
  level.m_Marks = list;
  ZoneNode* root = BuildZoneTree(&level);
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->centre, &marks[2]) << "the mark nearest the mean";
  EXPECT_EQ(root->Count(), 2);
  for (ZoneNode* c : root->children) EXPECT_EQ(c, nullptr);
  // A root without children is itself the first leaf.
  EXPECT_EQ(FirstLeafZone(root), root);
  EXPECT_EQ(FindZoneById(root, 0), root);
  EXPECT_EQ(FindZoneById(root, 1), nullptr);
  FreeZoneTree(root);
  // The level outlives the list, so it lets go of the marks before the nodes are deleted.
  level.m_Marks = nullptr;
  while (list) {
    // The next pointer has to be read before its node is deleted.
    CPList* n = list->next;
    delete list;
    list = n;
  }
  // Without marks: no zone for anyone.
  CollisionWorld empty;
  // Even without marks a root node is returned, with a null centre. It still has to be freed, and
  // the searches must pass over it rather than offer it as a zone.
  ZoneNode* bare = BuildZoneTree(&empty);
  EXPECT_EQ(bare->centre, nullptr);
  EXPECT_EQ(FirstLeafZone(bare), nullptr);
  float best = 1000000;
  EXPECT_EQ(FindNearestZone(bare, Vec3(), &best, &empty), nullptr);
  FreeZoneTree(bare);
}

}  // namespace
