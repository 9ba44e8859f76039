// The quests' game functions that act on the level, the actors, their pockets,
// the sound and the HUD, in the game as "./run --level DEMO" starts it: each
// reaches its subsystem (directly, or through the quest hooks the
// composition root fills for the HUD), and none of those hooks answers its
// default. The lines run in order on one game.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "E2eGame.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "audio/MusicManager.h"
#include "audio/VideoScreen.h"
#include "core/HookTable.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "quest/GameScriptHost.h"
#include "quest/QuestHooks.h"
#include "quest/QuestWorld.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/hud/MainHud.h"
#include "ui/ScreenManager.h"
#include "ui/TextList.h"
#include "world/SceneObject.h"
#include "world/TwoStateEntry.h"
#include "world/World.h"

namespace {

using namespace e2e;

// The quest hooks these lines reach.
const char* const kWiredHooks[] = {"SetInfoText", "LoadAutoCamera"};

ScriptValue S(const char* s) {
  ScriptValue v;
  v.SetString(s);
  return v;
}
ScriptValue I(int i) {
  ScriptValue v;
  v.SetInt(i);
  return v;
}
// A game function called as a script calls it.
ScriptValue Call(int id, std::vector<ScriptValue> args) {
  const int count = int(args.size());
  args.resize(12);
  ScriptValue result;
  GameScriptHost::Instance().UserFunc(id, count, args.data(), &result);
  return result;
}

const Line kQuestHookLines[] = {
    {"ActorsChangeModelTakeHurtAndForget",
     [](Game& g) {
       ZMonster* kade = Actor("Kade");
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(kade, nullptr);
       ASSERT_NE(hale, nullptr);
       // 157: the model changes now (his model was loaded).
       Call(157, {S("Kade"), S("soldier_b.act")});
       ASSERT_NE(kade->ModelName(), nullptr);
       EXPECT_NE(std::string(kade->ModelName()).find("soldier_b"), std::string::npos) << kade->ModelName();
       // 127: hits no longer turn him, and again.
       Call(127, {S("Kade"), I(0)});
       EXPECT_EQ(kade->m_Aim.m_AttackReaction, 0);
       Call(127, {S("Kade"), I(1)});
       EXPECT_EQ(kade->m_Aim.m_AttackReaction, 1);
       // 179: the main selected actor's adrenaline rises.
       g.Say("dev_select Hale");
       const float before = hale->m_Vitals.Adrenaline[0];
       Call(179, {});
       EXPECT_NE(hale->m_Vitals.Adrenaline[0], before);
       // 175: the raiders no longer count as seen by the squad.
       const int local = gMultiPlayer->LocalSideIndex();
       ZMonster* raider = Actor("Raider Pike");
       ASSERT_NE(raider, nullptr);
       ASSERT_EQ(gMultiPlayer->Attitude(local, raider->SideIndex), atHostile);
       raider->m_Perception.SeenBySide[local] = 1;
       raider->m_Perception.LastTimeSinceIWasSeen[local] = 0;
       Call(175, {});
       EXPECT_EQ(raider->m_Perception.SeenBySide[local], 0);
       EXPECT_FLOAT_EQ(raider->m_Perception.LastTimeSinceIWasSeen[local], 3.01f);
     }},

    {"TheLevelTakesObjectsLightsAndLockedDoors",
     [](Game& g) {
       World* w = CurrentWorld();
       ASSERT_NE(w, nullptr);
       // 128: a crate at 4 0 2, turned by 90 half degrees.
       const std::size_t objects = SceneObjects().size();
       Call(128, {S("Crate"), I(4), I(0), I(2), I(90)});
       ASSERT_EQ(SceneObjects().size(), objects + 1);
       const SceneObject* crate = SceneObjects().back();
       EXPECT_EQ(crate->fileName, "objects\\Crate");
       EXPECT_NEAR(crate->m_Position.x, 4, 0.01);
       EXPECT_NEAR(crate->m_Position.z, 2, 0.01);
       // 144: every lamp of the level goes off, then on.
       ASSERT_GT(w->m_Lights.Count(), 0);
       Call(144, {I(1)});
       for (int i = 0; i < w->m_Lights.Count(); ++i) EXPECT_EQ(w->m_Lights.At(i)->on, 1) << i;
       Call(144, {I(0)});
       int burning = 0;
       for (int i = 0; i < w->m_Lights.Count(); ++i) burning += w->m_Lights.At(i)->on;
       EXPECT_LT(burning, w->m_Lights.Count());
       // 145: the door nearest Hale is locked and let go again.
       ASSERT_GT(w->SwitchCount(), 0);
       Vec3 min, max;
       ASSERT_TRUE(w->SwitchObjectBox(0, min, max));
       ZMonster* hale = Actor("Hale");
       ASSERT_NE(hale, nullptr);
       const Vec3 door = (min + max) * 0.5f;
       PutActorAt(hale, {door.x + 1, GroundBelow({door.x + 1, door.y + 1, door.z}), door.z});
       g.Frames(1);
       Call(145, {S("Hale"), I(3), I(1)});
       EXPECT_EQ(w->m_TwoStates[0].blocked, 1);
       Call(145, {S("Hale"), I(3), I(2)});  // neither 0 nor 1: nothing
       EXPECT_EQ(w->m_TwoStates[0].blocked, 1);
       Call(145, {S("Hale"), I(3), I(0)});
       EXPECT_EQ(w->m_TwoStates[0].blocked, 0);
     }},

    {"PocketsTakeGiftsAndGiveThemBack",
     [](Game&) {
       ZMonster* brandt = Actor("Brandt");
       ASSERT_NE(brandt, nullptr);
       EXPECT_EQ(Call(163, {S("Golden Turtle"), S("Brandt")}).GetInt(), 0);
       // 161: a rifle at half condition, loaded (her hands are full: into her pockets).
       EXPECT_EQ(Call(163, {S("Falcon AR"), S("Brandt")}).GetInt(), 0);
       Call(161, {S("Falcon AR"), I(50), S("Brandt")});
       EXPECT_EQ(Call(163, {S("Falcon AR"), S("Brandt")}).GetInt(), 1);
       const Item* rifle = nullptr;
       for (const Item* i : brandt->Inventory->CollectItems(false, true))
         if (i->This && i->This->Name == "Falcon AR") rifle = i;
       ASSERT_NE(rifle, nullptr);
       EXPECT_GT(rifle->GetRounds(), 0);
       if (rifle->HasCondition()) {
         EXPECT_NEAR(rifle->GetConditionRatio(), 0.5, 0.01);
       }
       // 160: a rifle dropped at 60 % is clean and as worn as asked.
       const std::vector<WorldObject*> before = GroundItemsOf("Falcon AR");
       Call(160, {S("Falcon AR"), I(60), I(5), I(-250), I(60)});
       const std::vector<WorldObject*> dropped = Added(GroundItemsOf("Falcon AR"), before);
       ASSERT_EQ(dropped.size(), 1u);
       const GroundItem* ground = AsGroundItem(dropped[0]);
       ASSERT_NE(ground, nullptr);
       ASSERT_NE(ground->GetItem(), nullptr);
       EXPECT_NEAR(ground->GetItem()->GetConditionRatio(), 0.6, 0.01);
       Call(161, {S("Golden Turtle"), I(100), S("Brandt")});
       EXPECT_EQ(Call(163, {S("Golden Turtle"), S("Brandt")}).GetInt(), 1);
       // 162: taken away; a second call finds nothing more.
       Call(162, {S("Golden Turtle"), S("Brandt")});
       EXPECT_EQ(Call(163, {S("Golden Turtle"), S("Brandt")}).GetInt(), 0);
       Call(162, {S("Golden Turtle"), S("Brandt")});
     }},

    {"SpeechIsStreamedAndTimed",
     [](Game&) {
       EXPECT_GT(quest_world::StreamLength("Sounds\\Greetings.wav"), 0.5f);
       // 61: on the stream player's speech slot (no answer to look at).
       Call(61, {S("Greetings.wav")});
     }},

    {"TheConsoleListsTheQuestGroups",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_quest groups");
       EXPECT_TRUE(Has(out, "quest group")) << Joined(out);
       EXPECT_TRUE(Has(out, "Kade [1003]")) << Joined(out);
     }},

    // 66: the HUD's info text becomes the script's one line, in its colour;
    // 173: the automatic camera's reactions are read from "autocamera.def".
    {"TheInfoTextAndTheCameraDefaults",
     [](Game& g) {
       MainHud* hud = MainHud::Instance();
       ASSERT_NE(hud, nullptr);
       Call(66, {S("Find the radio in the house"), I(int(0xffffff00u))});
       Call(66, {S("Hold the gate"), I(int(0xffff4040u))});
       ASSERT_EQ(hud->InfoText().Count(), 1);
       EXPECT_EQ(hud->InfoText().EntryText(0), "Hold the gate");
       EXPECT_EQ(hud->InfoText().EntryColour(0), 0xffff4040u);
       g.Frames(1);
       int defaults[ceEventCount] = {};
       AutoCamera fresh(defaults);
       ASSERT_TRUE(fresh.Load("autocamera.def"));
       int* flags = TheAutoCameraFlags();
       const std::vector<int> was(flags, flags + ceEventCount);
       std::fill(flags, flags + ceEventCount, cfSelect | cfMoveCamera);
       Call(173, {});
       for (int e = 1; e < ceEventCount; ++e) EXPECT_EQ(TheAutoCamera().Flags(e), defaults[e]) << "event " << e;
       std::copy(was.begin(), was.end(), flags);
     }},

    {"NoneOfTheseHooksAnsweredItsDefault",
     [](Game& g) {
       const std::vector<std::string> out = g.Say("dev_hooks");
       for (const UnconnectedHook& u : UnconnectedHooks())
         for (const char* name : kWiredHooks)
           EXPECT_FALSE(u.table == "QuestHooks" && u.hook == name) << name << " answered its default";
       for (const char* name : kWiredHooks) EXPECT_FALSE(Has(out, std::string(name) + ": waits")) << Joined(out);
     }},

    // Last, as it ends the game: 156 is the game's death-video ending (the
    // game no longer in progress, the GameOver music), not the bare video.
    {"TheDeathVideoOfAScriptEndsTheGame",
     [](Game& g) {
       ASSERT_NE(gApp, nullptr);
       ASSERT_TRUE(gApp->IsGameInProgress());
       ASSERT_NE(gMusicManager, nullptr);
       Call(156, {S("You fell^Base camp")});
       EXPECT_EQ(ScreenManager::OpenScreen(), VideoScreen::kScreen);
       EXPECT_FALSE(gApp->IsGameInProgress());
       const auto& events = gMusicManager->Events();
       EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const MusicEvent& e) { return e.event == meGameOver; }))
           << "no GameOver music";
       g.Frames(1);
     }},
};

SQ_E2E_LINES(QuestHookLines, kQuestHookLines, "--level", "DEMO");

}  // namespace
