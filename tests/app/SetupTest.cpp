#include "AppTestSupport.h"
#include "app/DebugLineList.h"
#include "game/GameModes.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"
#include "ui/Window.h"
#include "world/LightManager.h"
#include "world/SkyManager.h"

namespace {

// Notes which managers already existed when each step of a subsystem not
// built yet ran: the built ones are made between them in their places.
struct OrderHooks : apptest::RecordingHooks {
  void CreateStrategicWorld() override {
    Called("CreateStrategicWorld");
    sideTableFirst = gMultiPlayer != nullptr && gDebugLines != nullptr;
  }
  void CreateEffectManager() override {
    Called("CreateEffectManager");
    clockBeforeEffects = gTimeManager != nullptr;
  }
  void LoadControllerSprites() override {
    Called("LoadControllerSprites");
    lightsBeforeSprites = gLightManager != nullptr || gSkyManager != nullptr;
  }
  void SetMessageLogLayout() override {
    Called("SetMessageLogLayout");
    lightsAndSkyBeforeLog = gLightManager != nullptr && gSkyManager != nullptr;
  }
  void CreateHudOverlayState() override {
    Called("CreateHudOverlayState");
    activeBeforeHud = gApp->m_Active;
    menuBeforeHud = ScreenManager::OpenScreen() == ScreenId::MainMenu;
    consoleBeforeHud = HasConsole();
  }
  void FreeWeaponFireFx() override {
    Called("FreeWeaponFireFx");
    skyAtEffectsEnd = gSkyManager != nullptr;
  }
  bool sideTableFirst = false, clockBeforeEffects = false, activeBeforeHud = false;
  bool lightsBeforeSprites = true, lightsAndSkyBeforeLog = false, menuBeforeHud = false, consoleBeforeHud = true;
  bool skyAtEffectsEnd = false;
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
    actors_.reset();  // before the clean-up deletes every actor left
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
  // The steps of the subsystems not built yet, in their order.
  const std::vector<std::string> expected = {
      "CreateStrategicWorld",  "LoadSectorMapParams",      "CreateEffectManager",
      "CreateController",      "ControllerSetMode",        "CreateMusicStreamPlayer",
      "CreateSoundManager",    "CreateMusicManager",       "LoadHudPictures",
      "LoadExplosionTextures", "LoadSmokeTextures",        "LoadHandToHandTable",
      "LoadControllerSprites", "SetMessageLogLayout",      "LoadSoundTables",
      "LoadPhrases",           "CreateStrategicNameTable", "CreateWeaponFireFx",
      "CreateAIManager",       "CreateHudOverlayState",    "ResetAmbience",
  };
  EXPECT_EQ(Steps(), expected);
  EXPECT_TRUE(order.sideTableFirst);
  EXPECT_TRUE(order.clockBeforeEffects);
  // The light manager and the sky come after the controller's sprites and
  // before the message log's layout; the main menu opens after the strategic
  // AI; the console comes last and runs "autoexec".
  EXPECT_FALSE(order.lightsBeforeSprites);
  EXPECT_TRUE(order.lightsAndSkyBeforeLog);
  EXPECT_TRUE(order.activeBeforeHud);
  EXPECT_TRUE(order.menuBeforeHud);
  EXPECT_FALSE(order.consoleBeforeHud);
  EXPECT_TRUE(HasConsole());
  EXPECT_EQ(app->m_SetupState, 1);
  EXPECT_EQ(GameComplexity, gcMedium);  // no difficulty file

  order.calls.clear();
  app->FinalCleanup();
  EXPECT_EQ(gMultiPlayer, nullptr);
  EXPECT_EQ(gTimeManager, nullptr);
  EXPECT_EQ(gDebugLines, nullptr);
  EXPECT_EQ(gLightManager, nullptr);
  EXPECT_EQ(gSkyManager, nullptr);
  EXPECT_EQ(app->m_SetupState, 0);
  // The sky goes after the weapon-fire effects and their quest sides.
  EXPECT_TRUE(order.skyAtEffectsEnd);
  EXPECT_LT(order.IndexOf("FreeWeaponFireFx"), order.IndexOf("FreeControllerSprites"));
  EXPECT_LT(order.IndexOf("FreeMusicManager"), order.IndexOf("FreeEffectManager"));
  // The effects' items end before the sides, actors and item definitions go.
  EXPECT_LT(order.IndexOf("FreeStrategicNameTable"), order.IndexOf("FreeEffectItems"));
  EXPECT_LT(order.IndexOf("FreeEffectItems"), order.IndexOf("FreeStrategicWorld"));
}

TEST_F(Setup, WithoutTheMainMenuTheFirstFrameStartsANewGame) {
  gConfig.StartMainMenu = 0;
  app->InitGame();
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::None);
  EXPECT_EQ(HUDState, ScreenId::MainMenu);
  EXPECT_EQ(GameType(), GameKind::Campaign);
  ASSERT_EQ(app->CommandCount(), 1u);
  Frame(0.02);
  EXPECT_TRUE(order.Has("RunNewGame changing"));
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::None);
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
  // An actor who holds a temporary attitude towards the player's side.
  apptest::TestActor* a = NewActor(0);
  gTimeManager->SetVelocity(0.5f);
  settling.changesLeft = 1;  // a grenade in flight settles in the first pass
  Cheats().immortal = 1;
  a->m_Identity.SavedAttitude = 1;
  app->UpdateSidesAfterTravel();
  EXPECT_EQ(Cheats().immortal, 0);  // travel ends immortality
  EXPECT_EQ(settling.Count("CompleteEffectsAfterTravel"), 2);
  EXPECT_EQ(settling.Count("FinishTravel"), 2);
  EXPECT_EQ(gTimeManager->Velocity(), 1.0f);
  EXPECT_EQ(a->m_Identity.SavedAttitude, 3);  // its own attitude is back

  settling.calls.clear();
  settling.changesLeft = 1000000;  // never comes to rest
  a->m_Identity.SavedAttitude = 1;
  app->UpdateSidesAfterTravel();
  EXPECT_EQ(settling.Count("CompleteEffectsAfterTravel"), 16);
  EXPECT_EQ(a->m_Identity.SavedAttitude, 3);
  SetShellHooks(&order);
}

}  // namespace
