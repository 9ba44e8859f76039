// The quests in the game as "./run --level DEMO" starts it: the demo folder
// holds a quest program, so the level is played as a campaign and the program
// runs from the start; events raised by the game reach it and change its
// state. The lines run in order on one game.
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/GameState.h"
#include "core/HookTable.h"
#include "game/GameModes.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestEvents.h"
#include "quest/QuestSides.h"
#include "quest/script/Interpreter.h"

namespace {

using namespace e2e;

// The demo program's own variables (data/quests/QAll_Demo.qsa).
constexpr int kStage = 30, kEnemiesKilled = 33, kDockVisits = 34;

// The hooks the quests fill: none of them may have answered its default.
const char* const kQuestHooks[] = {
    "RaiseQuestEvent",  "RaiseTutorialEvent", "HoldQuestEvents",        "FlushQuestEvents", "QuestGroupAdd",
    "LeaveQuestGroups", "CurrentGameLevel",   "UpdateScriptSectorName", "FreeQuestScripts", "FreeQuestSides",
};

const Line kQuestLines[] = {
    {"TheDemoIsACampaignWithItsQuestProgramLoaded",
     [](Game&) {
       EXPECT_EQ(GameType(), GameKind::Campaign);
       QuestInterpreter& q = GameQuestScript();
       ASSERT_TRUE(q.IsLoaded());
       EXPECT_EQ(q.IntVariable(kStage), 1);
     }},

    {"AKillRaisesAnEventTheProgramCounts",
     [](Game& g) {
       QuestInterpreter& q = GameQuestScript();
       const int before = q.IntVariable(kEnemiesKilled);
       const std::vector<std::string> out = g.Say("dev_kill \"Raider Boss\"");
       ASSERT_TRUE(Has(out, "is dead")) << Joined(out);
       g.Frames(3);
       EXPECT_EQ(q.IntVariable(kEnemiesKilled), before + 1);
       EXPECT_EQ(QuestEventHolds(), 0);
     }},

    {"ThrowRaisesAQuestEventFromTheConsole",
     [](Game& g) {
       QuestInterpreter& q = GameQuestScript();
       const int before = q.IntVariable(kEnemiesKilled);
       g.Say("throw Killed enemy");
       EXPECT_EQ(q.IntVariable(kEnemiesKilled), before + 1);
     }},

    {"ARecomputeKeepsTheRaidersHostileAndTheSquadLocal",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ZMonster* pike = Actor("Raider Pike");
       ASSERT_NE(hale, nullptr);
       ASSERT_NE(pike, nullptr);
       EXPECT_EQ(hale->m_Identity.QuestSide, 1001);
       EXPECT_EQ(pike->m_Identity.QuestSide, 1007);
       g.Say("glb_relation 1005 1006");
       EXPECT_EQ(GetQuestSideRelation(1005, 1006), 1);
       g.Frames(2);
       EXPECT_EQ(hale->SideIndex, gMultiPlayer->LocalSideIndex());
       EXPECT_NE(pike->SideIndex, hale->SideIndex);
       EXPECT_EQ(gMultiPlayer->Attitude(pike->SideIndex, hale->SideIndex), 1);
       EXPECT_EQ(gMultiPlayer->Attitude(hale->SideIndex, pike->SideIndex), 1);
     }},

    {"TheDockIsAKeyPlaceWhoseReachingTheProgramHears",
     [](Game& g) {
       const KeyPlace* dock = FindKeyPlace("Dock");
       ASSERT_NE(dock, nullptr);
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       QuestInterpreter& q = GameQuestScript();
       const int before = q.IntVariable(kDockVisits);
       PutActorAt(hale, {23, GroundBelow({23, 3, -16}), -16});
       g.Frames(2);
       EXPECT_EQ(q.IntVariable(kDockVisits), before + 1);
       EXPECT_EQ(hale->m_Path.CurPlace, dock);
       g.Frames(2);
       EXPECT_EQ(q.IntVariable(kDockVisits), before + 1);
     }},

    // A variable by the name the program's symbol file gives it, as by number.
    {"AVariableByItsName",
     [](Game& g) {
       QuestInterpreter& q = GameQuestScript();
       std::vector<std::string> out = g.Say("dev_quest var DockVisits 7");
       EXPECT_TRUE(Has(out, "int " + std::to_string(kDockVisits) + " = 7")) << Joined(out);
       EXPECT_EQ(q.IntVariable(kDockVisits), 7);
       out = g.Say("dev_quest var dockvisits");
       EXPECT_TRUE(Has(out, "= 7")) << Joined(out);
       out = g.Say("dev_quest var NoSuchName");
       EXPECT_TRUE(Has(out, "Usage: dev_quest var")) << Joined(out);
     }},

    {"QuestHooksAreConnected",
     [](Game&) {
       for (const UnconnectedHook& h : UnconnectedHooks())
         for (const char* name : kQuestHooks) EXPECT_NE(h.hook, name) << h.table << " answered its default";
     }},
};

SQ_E2E_LINES(QuestLines, kQuestLines, "--level", "DEMO");

}  // namespace
