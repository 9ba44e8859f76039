// Computer squads reaching a player's squad: a Defend arriving at a sector
// the player holds or stands in (it watches, falls on the squad, or takes a
// sector nobody stands in), and a chase catching a squad that stands still
// as well as one on the road: the encounter starts once, not at every step
// the chasers stand on the squad, and ends with the squad setting out.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ThreeSectorWorld.h"
#include "core/TextReader.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicHooks.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "ui/MessageBox.h"

namespace {

std::vector<std::string> g_meetingQuestions;
int Record(const std::string& text, int) {
  g_meetingQuestions.push_back(text);
  return mbOk;
}

struct EnterRecorder : StrategicHooks {
  std::vector<int> entered;
  void PostEnterSector(int sector, bool) override { entered.push_back(sector); }
};

class PlayerSquadMeetings : public ::testing::Test {
 protected:
  void SetUp() override {
    SetStrategicHooks(&shell);
    SetStratQuestion(&Record);
    g_meetingQuestions.clear();
    ASSERT_TRUE(strattest::MakeThreeSectorWorld());
    for (const char* name : {"Camp", "Road", "Fort"}) Sector(name)->z = 100;
    Sector("Camp")->x = 100;
    Sector("Road")->x = 400;
    Sector("Fort")->x = 700;
    const std::string sides =
        "TIME_RND_FIGHT 10 MOVING_COEF 1 SIDE 0 \"P0\" HintStr \"\" SIDE 1 \"G1\" HintStr \"\" "
        "SIDE 3 \"R3\" HintStr \"\" END";
    TextReader s(sides.data(), sides.size(), false);
    ASSERT_TRUE(manager.ReadSides(s));
    SetQuestSideRelation(1007, 1001, 1);  // the raiders are the player's enemies
    SetQuestSideRelation(1005, 1001, 2);  // the garrison stands aside
    SetQuestSideRelation(1005, 1007, 1);
    OrderCoefs()[otChase] = {4, 100, 1, 24, 2};
  }
  void TearDown() override {
    TheQuestFlags().WarStarted = false;
    FreeStratSquads();
    FreeSides();
    ResetOrderCoefs();
    ResetQuestSides();
    FreeStrategicWorld();
    SetStratQuestion(nullptr);
    SetStrategicHooks(nullptr);
  }
  static SectorInfo* Sector(const char* name) { return TheStrategicWorld()->FindSectorByName(name); }
  // A player's squad standing in the sector (its shadow made and placed).
  static StratSquad& StandingIn(const char* name) {
    StratSquads().push_back(std::make_unique<StratSquad>(Sector(name)->x, Sector(name)->z));
    StratSquad& q = *StratSquads().back();
    q.sector = Sector(name)->index;
    q.state = ssInSector;
    SyncPlayerShadows();
    return q;
  }
  // A squad of the side a unit from the sector's point, on the order: one
  // step brings it there.
  static AISquad* Arriving(int slot, const char* name, AIOrder* order) {
    AISquad* q = SideInSlot(slot)->AddSquad(Sector(name)->x, Sector(name)->z + 1, 8);
    q->SetOrder(order);
    q->Move(0.01f);
    return q;
  }
  bool Attacked() const {
    return !g_meetingQuestions.empty() && g_meetingQuestions.back() == "The squad was attacked!";
  }

  EnterRecorder shell;
  AIManager manager{AIManager::Empty{}};
};

TEST_F(PlayerSquadMeetings, ADefendArrivingTakesOnlyASectorNobodyStandsIn) {
  struct Case {
    const char* what;
    int owner;  // the Fort's before
    bool playerThere, garrisonThere, war;
    int arriving;  // slot of the arriving squad
    int ownerAfter;
    int orderAfter;  // the arriving squad's order type
    bool encounter;
  };
  const int none = kNoSectorOwner;
  const Case cases[] = {
      {"nobody's, empty", none, false, false, false, 3, 3, otDefend, false},
      {"the player's, empty", 0, false, false, false, 3, 3, otDefend, false},
      {"the player's, his squad in it", 0, true, false, false, 3, 0, otPatrol, false},
      {"the player's, his squad in it, the war on", 0, true, false, true, 3, 0, otPatrol, false},
      {"nobody's, his squad in it, before the war", none, true, false, false, 3, none, otPatrol, false},
      {"nobody's, his squad in it, the war on", none, true, false, true, 3, none, otDefend, true},
      {"nobody's, his squad in it, a side that is no enemy", none, true, false, true, 1, none, otPatrol, false},
      {"the garrison's with its squad there", 1, false, true, false, 3, 1, otDefend, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeStratSquads();
    for (int slot : {0, 1, 3}) {
      SideInSlot(slot)->squads.clear();
      SideInSlot(slot)->orders.clear();
    }
    SquadEncounters().clear();
    g_meetingQuestions.clear();
    shell.entered.clear();
    TheQuestFlags().WarStarted = c.war;
    const int fort = Sector("Fort")->index;
    Sector("Fort")->OwnerSideId = c.owner;
    StratSquad* player = c.playerThere ? &StandingIn("Fort") : nullptr;
    AISquad* holder = nullptr;
    if (c.garrisonThere) {
      holder = SideInSlot(1)->AddSquad(Sector("Fort")->x, Sector("Fort")->z, 5);
      holder->sector = fort;
    }
    AISquad* q = Arriving(c.arriving, "Fort", SideInSlot(c.arriving)->CreateOrder(otDefend, fort, 0, 0));
    EXPECT_TRUE(q->arrived);
    // A new order takes the squad out of the sector until it arrives again.
    EXPECT_EQ(q->sector, c.orderAfter == otDefend ? fort : -1);
    EXPECT_EQ(Sector("Fort")->OwnerSideId, c.ownerAfter);
    ASSERT_NE(q->order, nullptr);
    EXPECT_EQ(q->order->type, c.orderAfter);
    EXPECT_EQ(Attacked(), c.encounter);
    EXPECT_EQ(shell.entered, c.encounter ? std::vector<int>{fort} : std::vector<int>{});
    if (player) {
      EXPECT_EQ(InSquadEncounter(q->Code(), player->ID), c.encounter);
    }
    EXPECT_EQ(q->state, c.encounter ? sqCombat : sqNormal);
    if (holder) {
      int chases = 0;
      for (const auto& o : SideInSlot(3)->orders)
        chases += (o->type == otChase || o->type == otRetreat) && o->Target() == holder->Code();
      EXPECT_EQ(chases, 2);
    }
  }
}

TEST_F(PlayerSquadMeetings, AChaseCatchesAStandingSquadWhereTheRoadWouldToo) {
  struct Case {
    const char* what;
    bool battleLocation, war, struckFirst;
    bool encounter;
  };
  const Case cases[] = {
      {"in a sector, before the war", false, false, false, false},
      {"in a battle location", true, false, false, true},
      {"in a sector, the war on", false, true, false, true},
      {"in a sector, the player struck first", false, false, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FreeStratSquads();
    SideInSlot(3)->squads.clear();
    SideInSlot(3)->orders.clear();
    SideInSlot(0)->squads.clear();
    SquadEncounters().clear();
    g_meetingQuestions.clear();
    shell.entered.clear();
    Sector("Road")->RandomLocation = c.battleLocation;
    TheQuestFlags().WarStarted = c.war;
    StratSquad& player = StandingIn("Road");
    AISquad* chaser = SideInSlot(3)->AddSquad(Sector("Road")->x, Sector("Road")->z + 1, 8);
    chaser->AttackedByPlayer = c.struckFirst;
    chaser->SetOrder(SideInSlot(3)->CreateOrder(otChase, player.aiCode, 0, 0));
    chaser->Move(0.01f);
    EXPECT_EQ(chaser->order, nullptr);
    EXPECT_EQ(chaser->state, sqCombat);
    EXPECT_EQ(FindAISquad(player.aiCode)->state, sqCombat);
    EXPECT_EQ(Attacked(), c.encounter);
    EXPECT_EQ(shell.entered.size(), c.encounter ? 1u : 0u);
    EXPECT_EQ(player.sector, Sector("Road")->index);
    EXPECT_EQ(InSquadEncounter(chaser->Code(), player.ID), c.encounter);
  }
}

TEST_F(PlayerSquadMeetings, AnEncounterStartsOnceAndEndsWithTheSquadSettingOut) {
  Sector("Road")->RandomLocation = true;
  StratSquad& player = StandingIn("Road");
  AISquad* chaser = SideInSlot(3)->AddSquad(Sector("Road")->x, Sector("Road")->z + 1, 8);
  const int code = chaser->Code();
  auto catchUp = [&] {
    chaser->state = sqNormal;
    chaser->pos = {Sector("Road")->x, Sector("Road")->z + 1};
    chaser->SetOrder(SideInSlot(3)->CreateOrder(otChase, player.aiCode, 0, 0));
    chaser->Move(0.01f);
  };
  catchUp();
  ASSERT_EQ(g_meetingQuestions.size(), 1u);
  ASSERT_EQ(shell.entered.size(), 1u);
  // Standing on the squad step after step: the same encounter goes on.
  for (int i = 0; i < 5; ++i) catchUp();
  EXPECT_EQ(g_meetingQuestions.size(), 1u);
  EXPECT_EQ(shell.entered.size(), 1u);
  EXPECT_TRUE(InSquadEncounter(code, player.ID));
  // Another squad of the raiders catching it starts its own.
  AISquad* second = SideInSlot(3)->AddSquad(Sector("Road")->x + 1, Sector("Road")->z, 4);
  second->SetOrder(SideInSlot(3)->CreateOrder(otChase, player.aiCode, 0, 0));
  second->Move(0.01f);
  EXPECT_EQ(g_meetingQuestions.size(), 2u);
  // The squad sets out: the record goes, and a chase catching it on the
  // road is a new encounter.
  player.state = ssTravelling;
  player.sector = -1;
  SyncPlayerShadows();
  EXPECT_FALSE(InSquadEncounter(code, player.ID));
  EXPECT_TRUE(SquadEncounters().empty());
  // The attacker gone, its record goes with it.
  player.state = ssInSector;
  player.sector = Sector("Road")->index;
  SquadEncounters().push_back({code, player.ID, player.sector});
  chaser->destroyed = true;
  SideInSlot(3)->Cleanup();
  PruneSquadEncounters();
  EXPECT_TRUE(SquadEncounters().empty());
}

}  // namespace
