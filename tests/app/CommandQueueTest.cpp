#include "AppTestSupport.h"
#include "Monster/actors/ActorRegistry.h"
#include "app/AppControllerHooks.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"

namespace {

std::vector<std::string> g_queueLogLines;
void KeepQueueLogLine(const char* line) { g_queueLogLines.push_back(line); }

class CommandQueue : public apptest::AppFixture {
 protected:
  std::vector<std::string> Runs() const {
    std::vector<std::string> out;
    for (const auto& c : hooks.calls)
      if (c.rfind("Run", 0) == 0 || c.rfind("LoadGame", 0) == 0) out.push_back(c);
    return out;
  }
};

TEST_F(CommandQueue, RunsInOrderAndEnterSectorKeepsOnlyEventsAndSquadNotesBehindIt) {
  // The screen open when the sector is entered: the switch posted before the
  // move ran first, the one posted behind it never runs.
  struct Entering : apptest::RecordingHooks {
    void RunEnterSector(int sector, bool flag) override {
      RecordingHooks::RunEnterSector(sector, flag);
      screenAtEntry = ScreenManager::OpenScreen();
    }
    ScreenId screenAtEntry = ScreenId::None;
  } entering;
  SetShellHooks(&entering);
  apptest::QuestEventLog events({"Quest A"});
  EnterEmptyLevel();
  app->PostCommand(acOpenScreen, 4);
  app->EnterSector(12, true);
  app->PostCommand(acOpenScreen, 7);                 // dropped
  app->PostCommand(acNoAction);                      // stays
  app->PostCommand(acQuestEvent)->text = "Quest A";  // stays
  app->PostCommand(acActorDied, 5);                  // dropped
  app->ProcessCommands();
  EXPECT_EQ(entering.Count("RunEnterSector 12 1 changing"), 1);
  EXPECT_EQ(entering.screenAtEntry, ScreenId::PersonalInfo);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::PersonalInfo);
  EXPECT_EQ(CurrentWorld(), nullptr);  // the old level went before the new one comes
  ASSERT_EQ(app->CommandCount(), 2u);
  EXPECT_EQ(app->CommandAt(0)->type, acNoAction);
  EXPECT_EQ(app->CommandAt(1)->type, acQuestEvent);
  EXPECT_EQ(app->m_RunningCommand, -1);
  EXPECT_FALSE(app->IsLevelChanging());

  entering.calls.clear();
  EnterEmptyLevel();  // the quest event needs a level
  app->ProcessCommands();
  EXPECT_EQ(events.Count("Quest A"), 1);
  EXPECT_EQ(app->CommandCount(), 0u);
  SetShellHooks(&hooks);
}

TEST_F(CommandQueue, NewGameDropsWhatWasPostedWithIt) {
  apptest::TestActor* a = NewActor(0, 3);
  app->StartNewGame();
  app->PostCommand(acActorDied, 3);
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"RunNewGame changing"}));
  EXPECT_FALSE(a->IsDead());
  EXPECT_EQ(app->CommandCount(), 0u);
}

TEST_F(CommandQueue, ActorDeathFindsTheActorAndOtherwiseDoesNothing) {
  apptest::TestActor* a = NewActor(0, 77);
  apptest::TestActor* other = NewActor(0, 79);
  apptest::QuestEventLog events({"No level"});
  app->PostCommand(acActorDied, 77);
  app->PostCommand(acActorDied, 78);  // nobody has it
  app->PostCommand(acOpenScreen, 9);
  app->PostCommand(acQuestEvent)->text = "No level";  // no level loaded: dropped
  app->ProcessCommands();
  EXPECT_TRUE(a->IsDead());
  EXPECT_FALSE(other->IsDead());
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::Save);
  EXPECT_TRUE(Runs().empty());
  EXPECT_EQ(events.Count("No level"), 0);
}

TEST_F(CommandQueue, RemovingAnActorTakesItOffItsSideAndTheLevelListsFirst) {
  app->CreateLevelLists();
  apptest::TestActor* a = NewActor(1, 5);
  WorldObject* gone = a;
  app->m_DeadActors->PushBack(gone);
  const int live = LiveActorCount();
  app->PostCommand(acRemoveActor)->actor = gone;
  app->ProcessCommands();
  Actors().Deleted(a);
  EXPECT_FALSE(gMultiPlayer->Side(1)->HasMember(gone));
  EXPECT_FALSE(app->m_DeadActors->Contains(gone));
  EXPECT_EQ(LiveActorCount(), live - 1);
  EXPECT_EQ(FindMonsterByGUMID(5, true), nullptr);
  // A second removal of the same, now unknown, actor is skipped.
  app->PostCommand(acRemoveActor)->actor = gone;
  app->ProcessCommands();
  EXPECT_EQ(LiveActorCount(), live - 1);
}

TEST_F(CommandQueue, RemoveCommandsTakesOnlyMatchingTypeAndArgument) {
  app->PostCommand(acNoAction, 1);
  app->PostCommand(acNoAction, 2);
  app->PostCommand(acOpenScreen, 1);
  app->RemoveCommands(acNoAction, 1);
  ASSERT_EQ(app->CommandCount(), 2u);
  EXPECT_EQ(app->CommandAt(0)->arg, 2);
  EXPECT_EQ(app->CommandAt(1)->type, acOpenScreen);
}

TEST_F(CommandQueue, LoadGameByNamePostsOnlyForAnExistingSaveWithASafeName) {
  ASSERT_TRUE(plat::fs::MakeFolder("Saves"));
  sqtest::WriteFile("Saves/Slot1.sav", "x");
  SetGameType(GameKind::Skirmish);

  // A missing save posts nothing, keeps the game type and says so (here,
  // without a window, in the log).
  g_queueLogLines.clear();
  const bool verbose = VerboseLogging;
  VerboseLogging = true;
  SetLogSink(&KeepQueueLogLine);
  EXPECT_FALSE(app->LoadGameByName("Slot2.dsc"));
  SetLogSink(nullptr);
  VerboseLogging = verbose;
  EXPECT_EQ(app->CommandCount(), 0u);
  EXPECT_EQ(GameType(), GameKind::Skirmish);
  bool said = false;
  for (const std::string& line : g_queueLogLines)
    said |= line.find("Could not find save file Saves\\Slot2.sav") != std::string::npos;
  EXPECT_TRUE(said);

  for (const char* bad : {"..\\..\\x.dsc", "a/b.dsc", "C:x.dsc", "abc", "", "..sav"}) {
    EXPECT_FALSE(app->LoadGameByName(bad)) << bad;
    EXPECT_EQ(app->CommandCount(), 0u) << bad;
  }
  EXPECT_FALSE(app->LoadGameByName(std::string(400, 'a').c_str()));

  app->m_Pauser.m_Pause = true;
  EXPECT_TRUE(app->LoadGameByName("Slot1.dsc"));
  EXPECT_EQ(GameType(), GameKind::Campaign);
  EXPECT_FALSE(app->m_Pauser.m_Pause);
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"LoadGame Saves\\Slot1.sav"}));
}

TEST_F(CommandQueue, LeaveSectorUnloadsAndOpensTheStrategicMap) {
  // The controller takes the map's mode once the sector's state is stored.
  struct Leaving : apptest::RecordingHooks {
    void UnloadSectorState(int sector) override {
      RecordingHooks::UnloadSectorState(sector);
      modeAtUnload = ControllerModeNow();
    }
    int modeAtUnload = -1;
  } leaving;
  SetShellHooks(&leaving);
  controller_shell::CreateController();
  EnterEmptyLevel();
  app->PostLeaveSector();
  app->PostCommand(acOpenScreen, 8);  // cleared by the leave
  app->ProcessCommands();
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
  EXPECT_TRUE(leaving.Has("UnloadSectorState"));
  EXPECT_NE(leaving.modeAtUnload, 9);
  EXPECT_EQ(ControllerModeNow(), 9);
  EXPECT_EQ(CurrentWorld(), nullptr);
  controller_shell::FreeController();
  SetShellHooks(&hooks);
}

}  // namespace
