#include "AppTestSupport.h"
#include "app/DebugLineList.h"
#include "audio/MusicManager.h"
#include "audio/MusicStreamPlayer.h"
#include "audio/Phrases.h"
#include "effects/EffectManager.h"
#include "effects/EffectTimer.h"
#include "effects/MuzzleFlash.h"
#include "game/GameModes.h"
#include "inventory/trade/Economy.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"
#include "strategic/CharacterList.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "tactical/controller/Controller.h"
#include "ui/Window.h"
#include "world/LightManager.h"
#include "world/SkyManager.h"

namespace {

bool EffectsSoundAndControllerMade() {
  return gEffectManager && TheController() && gMusicStreamPlayer && gSoundManager && gMusicManager;
}

// Notes which managers already existed when each step of a subsystem not
// built yet ran: the built ones are made between them in their places.
struct OrderHooks : apptest::RecordingHooks {
  // The strategic world is made just before the sector map's parameters:
  // after the side table and the debug lines, before the clock.
  void LoadSectorMapParams() override {
    Called("LoadSectorMapParams");
    worldAtMapParams = HasStrategicWorld();
    sideTableFirst = gMultiPlayer != nullptr && gDebugLines != nullptr;
    clockAtMapParams = gTimeManager != nullptr;
  }
  void CreateStrategicNameTable() override {
    Called("CreateStrategicNameTable");
    // The clock, effects, controller, sound and music, lights and sky, the
    // sound and phrase tables come before the names; the muzzle flashes after.
    clockAtNames = gTimeManager != nullptr;
    managersAtNames = EffectsSoundAndControllerMade() && gLightManager && gSkyManager && gPhraseManager;
    fireFxAtNames = gWeaponFireFx != nullptr;
    aiAtNames = TheAIManager() != nullptr;
  }
  void FreeStrategicNameTable() override {
    Called("FreeStrategicNameTable");
    // The muzzle flashes, controller sprites, sky, lights and characters went first.
    skyAtClear = gSkyManager != nullptr || gLightManager != nullptr || gWeaponFireFx != nullptr;
    charactersAtAi = !GMList().empty();
    phrasesAtNames = gPhraseManager != nullptr;
    effectItemsAtNames = gEffectManager ? gEffectManager->Count(-1) : -1;
  }
  void FreeSectorMapParams() override {
    Called("FreeSectorMapParams");
    worldAtMapParams = HasStrategicWorld();
    managersAtMapParams =
        gEffectManager || TheController() || gMusicStreamPlayer || gSoundManager || gMusicManager || gTimeManager;
  }
  bool sideTableFirst = false, worldAtMapParams = false, clockAtMapParams = true, charactersAtAi = true;
  bool clockAtNames = false, managersAtNames = false, fireFxAtNames = true;
  bool aiAtNames = true;
  bool skyAtClear = true, phrasesAtNames = true;
  bool managersAtMapParams = true;
  int effectItemsAtNames = -1;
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
      if (c != "IsLevelLoaded" && c != "SetLevelSunIndex") out.push_back(c);
    return out;
  }
  OrderHooks order;
};

TEST_F(Setup, InitGameMakesEveryManagerInOrder) {
  gConfig.StartMainMenu = 1;
  app->InitGame();
  // The steps of the subsystems not built yet, in their order.
  const std::vector<std::string> expected = {
      "LoadSectorMapParams",
      "CreateStrategicNameTable",
  };
  EXPECT_EQ(Steps(), expected);
  // The side table and the debug lines first, the clock after the sector
  // map's parameters.
  EXPECT_TRUE(order.sideTableFirst);
  EXPECT_TRUE(order.worldAtMapParams);
  EXPECT_FALSE(order.clockAtMapParams);
  EXPECT_TRUE(order.clockAtNames);
  EXPECT_TRUE(order.managersAtNames);
  EXPECT_FALSE(order.fireFxAtNames);
  // The strategic AI after the names; the main menu and the console (which
  // runs "autoexec") by the end.
  EXPECT_FALSE(order.aiAtNames);
  EXPECT_NE(TheAIManager(), nullptr);
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::MainMenu);
  EXPECT_TRUE(HasConsole());
  EXPECT_TRUE(gApp->m_Active);
  EXPECT_EQ(app->m_SetupState, 1);
  EXPECT_EQ(GameComplexity, gcMedium);  // no difficulty file

  // A live effect (a timer) when the game ends.
  ASSERT_NE(StartEffectTimer(tfNone, 100.0f, nullptr, nullptr, true, false), nullptr);
  order.calls.clear();
  app->FinalCleanup();
  EXPECT_EQ(gMultiPlayer, nullptr);
  EXPECT_EQ(gTimeManager, nullptr);
  EXPECT_EQ(gDebugLines, nullptr);
  EXPECT_EQ(gLightManager, nullptr);
  EXPECT_EQ(gSkyManager, nullptr);
  EXPECT_EQ(gEffectManager, nullptr);
  EXPECT_EQ(TheController(), nullptr);
  EXPECT_EQ(gSoundManager, nullptr);
  EXPECT_EQ(gMusicManager, nullptr);
  EXPECT_EQ(gMusicStreamPlayer, nullptr);
  EXPECT_EQ(gWeaponFireFx, nullptr);
  EXPECT_EQ(app->m_SetupState, 0);
  // The sky, lights and muzzle flashes go before the strategic state; the
  // phrases before the strategic names.
  EXPECT_FALSE(order.skyAtClear);
  EXPECT_FALSE(order.charactersAtAi);
  EXPECT_EQ(TheAIManager(), nullptr);
  EXPECT_FALSE(order.phrasesAtNames);
  // The effects' items end after the strategic names and before the sides,
  // actors and item definitions go; the strategic world is gone by the end.
  EXPECT_EQ(order.effectItemsAtNames, 1);
  EXPECT_FALSE(order.worldAtMapParams);
  EXPECT_FALSE(HasStrategicWorld());
  EXPECT_FALSE(order.managersAtMapParams);
}

TEST_F(Setup, WithoutTheMainMenuTheFirstFrameStartsANewGame) {
  gConfig.StartMainMenu = 0;
  app->InitGame();
  EXPECT_EQ(ScreenManager::OpenScreen(), ScreenId::None);
  EXPECT_EQ(HUDState, ScreenId::MainMenu);
  EXPECT_EQ(GameType(), GameKind::Campaign);
  ASSERT_EQ(app->CommandCount(), 1u);
  {
    apptest::LogLines log(order.calls);
    Frame(0.02);
    // The campaign's new game ran, during the change (here without its first sector).
    EXPECT_TRUE(log.Has("New game: no sector has the level Media.pack\\StartSector (changing)"))
        << ::testing::PrintToString(order.calls);
  }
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
  ASSERT_NE(SideInSlot(0), nullptr);
  SideInSlot(0)->Money = 77;
  ASSERT_NE(GetEconomy(), nullptr);
  app->ResetWorld();
  EXPECT_EQ(app->m_SetupState, 1);
  EXPECT_EQ(EconomyIfMade(), nullptr) << "the markets go with the world";
  // The sides are made again from their files.
  ASSERT_NE(SideInSlot(0), nullptr);
  EXPECT_EQ(SideInSlot(0)->Money, 0);
}

TEST_F(Setup, TravelCatchUpRepeatsWhileSomethingChangesButNotForever) {
  app->InitGame();
  // An actor who holds a temporary attitude towards the player's side.
  apptest::TestActor* a = NewActor(0);
  gTimeManager->SetVelocity(0.5f);
  Cheats().immortal = 1;
  a->m_Identity.SavedAttitude = 1;
  // A blast moving an object settles in the first pass: one more pass follows.
  ASSERT_NE(StartEffectTimer(tfSecondStage, 100.0f, nullptr, nullptr, false, false), nullptr);
  order.calls.clear();
  app->UpdateSidesAfterTravel();
  EXPECT_EQ(Cheats().immortal, 0);  // travel ends immortality
  EXPECT_EQ(order.Count("FinishTravel"), 2);
  EXPECT_EQ(gEffectManager->Count(-1), 0);
  EXPECT_EQ(gTimeManager->Velocity(), 1.0f);
  EXPECT_EQ(a->m_Identity.SavedAttitude, 3);  // its own attitude is back

  // A level that never comes to rest is left as it is after 16 passes.
  struct Restless : apptest::RecordingHooks {
    void FinishTravel() override {
      Called("FinishTravel");
      StartEffectTimer(tfSecondStage, 100.0f, nullptr, nullptr, false, false);
    }
  } restless;
  SetShellHooks(&restless);
  a->m_Identity.SavedAttitude = 1;
  StartEffectTimer(tfSecondStage, 100.0f, nullptr, nullptr, false, false);
  app->UpdateSidesAfterTravel();
  EXPECT_EQ(restless.Count("FinishTravel"), 16);
  EXPECT_EQ(a->m_Identity.SavedAttitude, 3);
  SetShellHooks(&order);
}

}  // namespace
