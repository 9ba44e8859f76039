#include "AppTestSupport.h"
#include "Monster/actors/ActorRegistry.h"
#include "app/AppControllerHooks.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "save/SaveStores.h"

namespace {

std::vector<std::string> g_queueLogLines;
void KeepQueueLogLine(const char* line) { g_queueLogLines.push_back(line); }

class CommandQueue : public apptest::AppFixture {
 protected:
  // The log lines of the level moves that ran: a new game, a load, a sector
  // entered (each says what it did, or why it could not).
  std::vector<std::string> Runs() const {
    std::vector<std::string> out;
    for (const auto& c : hooks.calls)
      for (const char* move : {"new game", "Load Saves", "Sector "})
        if (c.rfind("log: ", 0) == 0 && c.find(move) != std::string::npos) {
          out.push_back(c);
          break;
        }
    return out;
  }
};

TEST_F(CommandQueue, RunsInOrderAndEnterSectorKeepsOnlyEventsAndSquadNotesBehindIt) {
  // The screen open when the sector is entered: the switch posted before the
  // move ran first, the one posted behind it never runs.
  apptest::LogLines log(hooks.calls, [] { return " on screen " + std::to_string(int(ScreenManager::OpenScreen())); });
  apptest::QuestEventLog events({"Quest A"});
  EnterEmptyLevel();
  app->PostCommand(acOpenScreen, 4);
  app->EnterSector(12, true);
  app->PostCommand(acOpenScreen, 7);                 // dropped
  app->PostCommand(acNoAction);                      // stays
  app->PostCommand(acQuestEvent)->text = "Quest A";  // stays
  app->PostCommand(acActorDied, 5);                  // dropped
  app->ProcessCommands();
  // Sector 12 is on no map here: the entry says so, once, during the change.
  EXPECT_EQ(Runs(),
            (std::vector<std::string>{"log: Sector 12 does not exist: nothing is entered (changing) on screen 4"}));
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::PersonalInfo);
  EXPECT_EQ(CurrentWorld(), nullptr);  // the old level went before the new one comes
  ASSERT_EQ(app->CommandCount(), 2u);
  EXPECT_EQ(app->CommandAt(0)->type, acNoAction);
  EXPECT_EQ(app->CommandAt(1)->type, acQuestEvent);
  EXPECT_EQ(app->m_RunningCommand, -1);
  EXPECT_FALSE(app->IsLevelChanging());

  hooks.calls.clear();
  EnterEmptyLevel();  // the quest event needs a level
  app->ProcessCommands();
  EXPECT_EQ(events.Count("Quest A"), 1);
  EXPECT_EQ(app->CommandCount(), 0u);
  EXPECT_TRUE(Runs().empty());
}

TEST_F(CommandQueue, NewGameDropsWhatWasPostedWithIt) {
  apptest::TestActor* a = NewActor(0, 3);
  apptest::LogLines log(hooks.calls);
  app->StartNewGame();
  app->PostCommand(acActorDied, 3);
  app->ProcessCommands();
  // The campaign's new game ran, during the change (no map here: it goes no further).
  EXPECT_EQ(Runs(),
            (std::vector<std::string>{"log: New game: no sector has the level Media.pack\\StartSector (changing)"}));
  EXPECT_TRUE(app->IsGameInProgress());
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
  apptest::LogLines log(hooks.calls);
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
  apptest::LogLines log(hooks.calls);
  app->ProcessCommands();
  // The load ran on that file (which holds no save: refused, the game goes on).
  EXPECT_EQ(Runs(), (std::vector<std::string>{"log: Load Saves\\Slot1.sav: no save (changing)"}));
}

TEST_F(CommandQueue, LeaveSectorUnloadsAndOpensTheStrategicMap) {
  // The controller takes the map's mode once the sector's state is stored.
  CreateStrategicWorld();
  const std::string world = R"(PointMapBMP "" PathWeightsGraph "" Town Sector Name "Hut" Pack "HUT" Visible 1)";
  TextReader r(world.data(), world.size(), false);
  TheStrategicWorld()->ReadWorld(r);
  const SectorInfo* sector = TheStrategicWorld()->FindSectorByName("Hut");
  ASSERT_NE(sector, nullptr);
  ASSERT_TRUE(plat::fs::MakeFolder("Saves"));
  controller_shell::CreateController();
  EnterEmptyLevel();
  level_.m_Sector = sector->index;
  apptest::LogLines log(hooks.calls, [] { return " in mode " + std::to_string(ControllerModeNow()); });
  app->PostLeaveSector();
  app->PostCommand(acOpenScreen, 8);  // cleared by the leave
  app->ProcessCommands();
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::StrategicMap);
  const std::vector<std::string> stored = log.With("Sector " + std::to_string(sector->index) + " (");
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_NE(stored[0].find(") stored: "), std::string::npos) << stored[0];
  EXPECT_EQ(stored[0].find(" in mode 9"), std::string::npos) << stored[0];
  EXPECT_TRUE(plat::fs::IsFile(kSectorStorePath));
  EXPECT_EQ(ControllerModeNow(), 9);
  EXPECT_EQ(CurrentWorld(), nullptr);
  controller_shell::FreeController();
}

}  // namespace
