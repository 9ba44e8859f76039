// Sergeant Kade and the dialogue in the game as "./run --level DEMO" starts
// it: the quest program spawns him at the gate; the console's dev_talk opens
// the dialogue, keys answer it; the dock starts the scouts' timer, their
// deaths drop a golden turtle at the gate. The lines run in order on one game.
#include <filesystem>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "core/HookTable.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "platform/window/Window.h"
#include "quest/GameScriptHost.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestGroups.h"
#include "quest/script/Interpreter.h"
#include "ui/FacePictures.h"
#include "ui/ScreenManager.h"
#include "ui/UiHooks.h"

namespace {

using namespace e2e;
namespace win = plat::window;

// The demo program's variables for Kade (data/quests/QAll_Demo.qsa).
constexpr int kKadeStage = 35, kKadeGroup = 36, kScoutGroup = 37;
constexpr int kEnter = 0x0d;

// Keys the player presses while the dialogue waits (taken in order).
void Keys(std::initializer_list<int> keys) {
  for (int k : keys) {
    win::PostMessage(win::WM_KEYDOWN, win::WPARAM(k), 0);
    win::PostMessage(win::WM_KEYUP, win::WPARAM(k), 0);
  }
}

const Line kTalkLines[] = {
    {"KadeKeepsTheGateFromTheStart",
     [](Game&) {
       ZMonster* kade = Actor("Kade");
       ASSERT_NE(kade, nullptr);
       EXPECT_EQ(kade->m_Identity.QuestSide, 1003);
       EXPECT_NEAR(kade->m_Position.x, 3, 0.5);
       EXPECT_NEAR(kade->m_Position.z, -26, 0.5);
       ASSERT_TRUE(kade->m_Identity.RoomName.has_value());
       EXPECT_EQ(kade->m_Identity.RoomName, "GuardPost");
       EXPECT_NE(FacePicture(kade->m_Identity.Face, FaceKind::Large), nullptr);
       QuestGroup* group = FindQuestGroup(GameQuestScript().IntVariable(kKadeGroup));
       ASSERT_NE(group, nullptr);
       EXPECT_TRUE(group->HasMember(kade->GUMID));
       // Not an enemy of the squad.
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       EXPECT_NE(gMultiPlayer->Attitude(kade->SideIndex, hale->SideIndex), 1);
     }},

    {"TheDialogueAnswersByKeysAndSendsTheSquadToTheDock",
     [](Game& g) {
       // "5" of three answers does nothing, "2" answers, Enter goes on.
       Keys({'5', '2', kEnter});
       const std::vector<std::string> out = g.Say("dev_talk Kade Hale");
       EXPECT_EQ(GameQuestScript().IntVariable(kKadeStage), 1) << Joined(out);
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       g.Frames(2);
     }},

    {"TheDockStartsTheTimerAndTwoScoutsComeUpTheTrail",
     [](Game& g) {
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       PutActorAt(hale, {23, GroundBelow({23, 3, -16}), -16});
       g.Frames(2);
       EXPECT_EQ(Actor("Scout Arlo"), nullptr);
       g.Seconds(32);
       ZMonster* arlo = Actor("Scout Arlo");
       ZMonster* bex = Actor("Scout Bex");
       ASSERT_NE(arlo, nullptr);
       ASSERT_NE(bex, nullptr);
       EXPECT_EQ(GameQuestScript().IntVariable(kKadeStage), 2);
       EXPECT_LT(arlo->m_Position.z, -30);
       EXPECT_EQ(arlo->m_Identity.QuestSide, 1007);
       EXPECT_EQ(gMultiPlayer->Attitude(arlo->SideIndex, hale->SideIndex), 1);
     }},

    {"TheScoutsDeathsDropAGoldenTurtleAtTheGate",
     [](Game& g) {
       const int scouts = GameQuestScript().IntVariable(kScoutGroup);
       ASSERT_NE(FindQuestGroup(scouts), nullptr);
       EXPECT_TRUE(GroundItemsOf("Golden Turtle").empty());
       g.Say("dev_kill \"Scout Arlo\"");
       g.Say("dev_kill \"Scout Bex\"");
       g.Frames(4);
       EXPECT_EQ(FindQuestGroup(scouts), nullptr);
       EXPECT_EQ(GameQuestScript().IntVariable(kKadeStage), 3);
       const std::vector<WorldObject*> turtles = GroundItemsOf("Golden Turtle");
       ASSERT_EQ(turtles.size(), 1u);
       ASSERT_TRUE(g.UntilAtRest(turtles, 5));
       EXPECT_EQ(RestingOnGround(turtles[0]), "");
     }},

    {"AfterTheScoutsKadeThanksTheSquad",
     [](Game& g) {
       Keys({kEnter});
       g.Say("dev_talk Kade Hale");
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       EXPECT_EQ(GameQuestScript().IntVariable(kKadeStage), 3);
       // The line he chose is remembered: every later talk thanks the same way.
       const auto chosen = [] {
         for (const ChoiceMemo* m : GameQuestScript().Memos())
           if (m->key == 1) return m->chosen;
         return 0;
       };
       const int first = chosen();
       EXPECT_GE(first, 1) << "his choice of line is remembered";
       for (int i = 0; i < 3; ++i) {
         Keys({kEnter});
         g.Say("dev_talk Kade Hale");
         EXPECT_EQ(chosen(), first);
       }
     }},

    {"DeathsAndTheScreenStackReachTheQuests",
     [](Game&) {
       // The scouts' deaths went through the quests' death hook; the screen
       // stack's return to the dialogue asks the quests.
       Keys({kEnter});
       EXPECT_TRUE(GetUiHooks().RestartTalk());
       EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainHud);
       for (const UnconnectedHook& h : UnconnectedHooks())
         for (const char* name : {"QuestDeathByName", "RestartTalk"})
           EXPECT_NE(h.hook, std::string(name)) << h.table << " answered its default";
     }},

    {"KeyPlacesAreListedAndDrawn",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_keyplaces 1");
       EXPECT_TRUE(Has(out, "Dock (quest)")) << Joined(out);
       g.Frames(2);
       g.Say("dev_keyplaces 0");
     }},

    // The program's start-up runs again when it is loaded again or
    // restarted (and at every state load): Kade keeps the gate once.
    {"LoadingTheProgramAgainPlacesNoSecondKade",
     [](Game& g) {
       auto kades = []() {
         int n = 0;
         senses::ForEachActor([&](ZMonster* a) { n += a->Name && std::string(a->Name) == "Kade" && !a->IsDead(); });
         return n;
       };
       ASSERT_EQ(kades(), 1);
       for (const char* line : {"dev_quest load", "dev_quest load", "dev_quest restart"}) {
         const std::vector<std::string> out = g.Say(line);
         EXPECT_TRUE(Has(out, "start-up ran")) << Joined(out);
         g.Frames(1);
         EXPECT_EQ(kades(), 1) << line;
       }
     }},

    // A script turns the dock over (SetKeyPlace); a load reads the places
    // again from the world, and the save brings the script's dock back.
    {"AKeyPlaceAScriptSetKeepsItsStateThroughALoad",
     [](Game& g) {
       const char* name = "e2e_key_places";
       auto dock = [] { return FindKeyPlace("Dock"); };
       ASSERT_NE(dock(), nullptr);
       const int defined = dock()->active;
       std::vector<ScriptValue> args(12);
       args[0].SetString("Dock");
       args[1].SetString("watched");
       args[2].SetInt(defined ? 0 : 1);
       ScriptValue result;
       GameScriptHost::Instance().UserFunc(142, 3, args.data(), &result);
       ASSERT_NE(dock()->active, defined);
       const std::vector<std::string> saved = g.Say(std::string("DoSave ") + name);
       ASSERT_TRUE(plat::fs::IsFile(std::string("Saves\\") + name + ".sav")) << Joined(saved);
       dock()->active = defined;
       dock()->stateText.clear();
       const std::vector<std::string> loaded = g.Say(std::string("LoadSave ") + name);
       g.Frames(3);
       ASSERT_NE(dock(), nullptr) << Joined(loaded);
       EXPECT_NE(dock()->active, defined) << "the load gave the dock back as the world defines it";
       EXPECT_EQ(dock()->stateText, "watched");
       for (const char* ext : {".sav", ".dsc", ".qst"})
         std::filesystem::remove(plat::fs::Resolve(std::string("Saves\\") + name + ext));
       plat::fs::InvalidateCache();
     }},
};

SQ_E2E_LINES(TalkLines, kTalkLines, "--level", "DEMO");

}  // namespace
