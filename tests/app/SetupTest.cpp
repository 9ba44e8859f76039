#include "AppTestSupport.h"
#include "app/DebugLineList.h"
#include "console/ConsoleVariables.h"
#include "ui/GameComplexity.h"

namespace {

// Notes which managers already existed when each step ran.
struct OrderHooks : apptest::RecordingHooks {
  void CreateStrategicWorld() override {
    Called("CreateStrategicWorld");
    sideTableFirst = gMultiPlayer != nullptr && gDebugLines != nullptr;
  }
  void CreateEffectManager() override {
    Called("CreateEffectManager");
    clockBeforeEffects = gTimeManager != nullptr;
  }
  void CreateHudOverlayState() override {
    Called("CreateHudOverlayState");
    activeBeforeHud = gApp->m_Active;
  }
  bool sideTableFirst = false, clockBeforeEffects = false, activeBeforeHud = false;
};

class Setup : public apptest::AppFixture {
 protected:
  void SetUp() override {
    AppFixture::SetUp();
    // InitGame makes its own side table and clock.
    delete gTimeManager;
    gTimeManager = nullptr;
    delete gMultiPlayer;
    gMultiPlayer = nullptr;
    SetShellHooks(&order);
  }
  void TearDown() override {
    if (app && app->m_SetupState != 0) app->FinalCleanup();
    SetShellHooks(&hooks);
    AppFixture::TearDown();
  }
  std::vector<std::string> Steps() const {
    std::vector<std::string> out;
    for (const auto& c : order.calls)
      if (c != "IsLevelLoaded" && c != "SetLevelSunIndex" && c.rfind("PostMusicEvent", 0) != 0 &&
          c.rfind("SoundGameState", 0) != 0)
        out.push_back(c);
    return out;
  }
  OrderHooks order;
};

TEST_F(Setup, InitGameMakesEveryManagerInOrder) {
  gConfig.StartMainMenu = 1;
  app->InitGame();
  const std::vector<std::string> expected = {
      "CreateStrategicWorld",  "LoadItemTables",
      "BuildItemDefs",         "LoadModelPacks",
      "CreateActorModelCache", "LoadSectorMapParams",
      "CreateEffectManager",   "CreateController",
      "ControllerSetMode",     "CreateMusicStreamPlayer",
      "CreateSoundManager",    "CreateMusicManager",
      "LoadHudPictures",       "LoadBrokenWindowTextures",
      "LoadExplosionTextures", "LoadSmokeTextures",
      "LoadHandToHandTable",   "LoadControllerSprites",
      "InitStaticBoxes",       "CreateLightManager",
      "CreateSkyManager",      "SetMessageLogLayout",
      "LoadSoundTables",       "InitStatisticsTables",
      "LoadPhrases",           "CreateStrategicNameTable",
      "LoadDefaultActorModel", "CreateWeaponFireFx",
      "CreateAIManager",       "OpenScreen 6",
      "CreateHudOverlayState", "ResetAmbience",
      "CreateConsole",
  };
  EXPECT_EQ(Steps(), expected);
  EXPECT_TRUE(order.sideTableFirst);
  EXPECT_TRUE(order.clockBeforeEffects);
  EXPECT_TRUE(order.activeBeforeHud);
  EXPECT_EQ(app->m_SetupState, 1);
  EXPECT_EQ(GameComplexity, gcMedium);  // no difficulty file

  order.calls.clear();
  app->FinalCleanup();
  EXPECT_EQ(gMultiPlayer, nullptr);
  EXPECT_EQ(gTimeManager, nullptr);
  EXPECT_EQ(gDebugLines, nullptr);
  EXPECT_EQ(app->m_SetupState, 0);
  EXPECT_LT(order.IndexOf("FreeDefaultActorModel"), order.IndexOf("FreeItemDefs"));
  EXPECT_LT(order.IndexOf("FreeMusicManager"), order.IndexOf("FreeEffectManager"));
}

TEST_F(Setup, WithoutTheMainMenuTheFirstFrameStartsANewGame) {
  gConfig.StartMainMenu = 0;
  app->InitGame();
  EXPECT_FALSE(order.Has("OpenScreen 6"));
  EXPECT_EQ(HUDState, 6);
  EXPECT_EQ(GameType, gtCampaign);
  ASSERT_EQ(app->CommandCount(), 1u);
  Frame(0.02);
  EXPECT_TRUE(order.Has("RunNewGame changing"));
  EXPECT_FALSE(order.Has("OpenScreen 6"));
}

TEST_F(Setup, ResetWorldRightAfterStartUpOnlyEndsTheGame) {
  app->InitGame();
  order.calls.clear();
  app->SetGameInProgress();
  app->ResetWorld();
  EXPECT_FALSE(app->IsGameInProgress());
  EXPECT_TRUE(Steps().empty());
  app->m_SetupState = 2;
  app->ResetWorld();
  EXPECT_EQ(app->m_SetupState, 1);
  EXPECT_TRUE(order.Has("FreeEconomy"));
  EXPECT_TRUE(order.Has("CreateAIManager"));
}

TEST_F(Setup, TravelCatchUpRepeatsWhileSomethingChangesButNotForever) {
  struct Settling : apptest::RecordingHooks {
    int changesLeft = 0;
    bool CompleteEffectsAfterTravel() override {
      Called("CompleteEffectsAfterTravel");
      return changesLeft-- > 0;
    }
  } settling;
  app->InitGame();
  SetShellHooks(&settling);
  gTimeManager->SetVelocity(0.5f);
  settling.changesLeft = 1;  // a grenade in flight settles in the first pass
  gConsoleVars.ImmortalCheat = 1;
  app->UpdateSidesAfterTravel();
  EXPECT_EQ(gConsoleVars.ImmortalCheat, 0);  // travel ends immortality
  EXPECT_EQ(settling.Count("CompleteEffectsAfterTravel"), 2);
  EXPECT_EQ(gTimeManager->Velocity(), 1.0f);
  EXPECT_EQ(settling.Count("RestoreAttitudes"), 1);

  settling.calls.clear();
  settling.changesLeft = 1000000;  // never comes to rest
  app->UpdateSidesAfterTravel();
  EXPECT_EQ(settling.Count("CompleteEffectsAfterTravel"), 16);
  EXPECT_EQ(settling.Count("RestoreAttitudes"), 1);
  SetShellHooks(&order);
}

}  // namespace
