#include "AppTestSupport.h"
#include "core/SafeList.h"
#include "platform/fs/FileSystem.h"

namespace {

using apptest::AsObject;

class CommandQueue : public apptest::AppFixture {
 protected:
  std::vector<std::string> Runs() const {
    std::vector<std::string> out;
    for (const auto& c : hooks.calls)
      if (c.rfind("OpenScreen", 0) == 0 || c.rfind("Run", 0) == 0 || c.rfind("LoadGame", 0) == 0 ||
          c.rfind("KillActor", 0) == 0 || c.rfind("RaiseQuestEvent", 0) == 0)
        out.push_back(c);
    return out;
  }
};

TEST_F(CommandQueue, RunsInOrderAndEnterSectorKeepsOnlyEventsAndSquadNotesBehindIt) {
  app->PostCommand(acOpenScreen, 4);
  app->EnterSector(12, true);
  app->PostCommand(acOpenScreen, 7);                 // dropped
  app->PostCommand(acNoAction);                      // stays
  app->PostCommand(acQuestEvent)->text = "Quest A";  // stays
  app->PostCommand(acActorDied, 5);                  // dropped
  hooks.levelLoaded = true;
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"OpenScreen 4", "RunEnterSector 12 1 changing"}));
  ASSERT_EQ(app->CommandCount(), 2u);
  EXPECT_EQ(app->CommandAt(0)->type, acNoAction);
  EXPECT_EQ(app->CommandAt(1)->type, acQuestEvent);
  EXPECT_EQ(app->m_RunningCommand, -1);
  EXPECT_FALSE(app->IsLevelChanging());

  hooks.calls.clear();
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"RaiseQuestEvent Quest A"}));
  EXPECT_EQ(app->CommandCount(), 0u);
}

TEST_F(CommandQueue, NewGameDropsWhatWasPostedWithIt) {
  app->StartNewGame();
  app->PostCommand(acActorDied, 3);
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"RunNewGame changing"}));
  EXPECT_FALSE(hooks.Has("FindMonsterByGUMID 3"));
  EXPECT_EQ(app->CommandCount(), 0u);
}

TEST_F(CommandQueue, ActorDeathFindsTheActorAndOtherwiseDoesNothing) {
  auto* a = NewActor(0, 77);
  (void)a;
  app->PostCommand(acActorDied, 77);
  app->PostCommand(acActorDied, 78);
  app->PostCommand(acOpenScreen, 9);
  app->PostCommand(acQuestEvent)->text = "No level";  // no level loaded: dropped
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"KillActor 77", "OpenScreen 9"}));
  EXPECT_TRUE(hooks.Has("FindMonsterByGUMID 78"));
}

TEST_F(CommandQueue, RemovingAnActorTakesItOffItsSideAndTheLevelListsFirst) {
  app->CreateLevelLists();
  auto* a = NewActor(1, 5);
  app->m_DeadActors->PushBack(AsObject(a));
  app->PostCommand(acRemoveActor)->actor = AsObject(a);
  app->ProcessCommands();
  EXPECT_FALSE(gMultiPlayer->Side(1)->HasMember(AsObject(a)));
  EXPECT_FALSE(app->m_DeadActors->Contains(AsObject(a)));
  EXPECT_TRUE(hooks.Has("DeleteActor 5"));
  // A second removal of the same, now unknown, actor is skipped.
  hooks.calls.clear();
  app->PostCommand(acRemoveActor)->actor = AsObject(a);
  app->ProcessCommands();
  EXPECT_FALSE(hooks.Has("DeleteActor 5"));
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
  GameType = gtSkirmish;

  // A missing save posts nothing, keeps the game type and says so.
  EXPECT_FALSE(app->LoadGameByName("Slot2.dsc"));
  EXPECT_EQ(app->CommandCount(), 0u);
  EXPECT_EQ(GameType, gtSkirmish);
  EXPECT_TRUE(hooks.Has("ShowMessage Could not find save file | Saves\\Slot2.sav"));

  for (const char* bad : {"..\\..\\x.dsc", "a/b.dsc", "C:x.dsc", "abc", "", "..sav"}) {
    EXPECT_FALSE(app->LoadGameByName(bad)) << bad;
    EXPECT_EQ(app->CommandCount(), 0u) << bad;
  }
  EXPECT_FALSE(app->LoadGameByName(std::string(400, 'a').c_str()));

  app->m_Pauser.m_Pause = true;
  EXPECT_TRUE(app->LoadGameByName("Slot1.dsc"));
  EXPECT_EQ(GameType, gtCampaign);
  EXPECT_FALSE(app->m_Pauser.m_Pause);
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"LoadGame Saves\\Slot1.sav"}));
}

TEST_F(CommandQueue, LeaveSectorUnloadsAndOpensTheStrategicMap) {
  hooks.levelLoaded = true;
  app->PostLeaveSector();
  app->PostCommand(acOpenScreen, 8);  // cleared by the leave
  app->ProcessCommands();
  EXPECT_EQ(Runs(), (std::vector<std::string>{"OpenScreen 3"}));
  EXPECT_LT(hooks.IndexOf("UnloadSectorState"), hooks.IndexOf("ControllerSetMode"));
  EXPECT_TRUE(hooks.Has("ForgetCurrentLevel"));
}

}  // namespace
