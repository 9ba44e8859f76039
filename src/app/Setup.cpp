// The one-time game set-up and the level life cycle: every manager is made
// here in a fixed order, levels and games are taken down here, and the final
// clean-up frees the managers again.
#include <ctime>

#include "Monster/actions/HandToHand.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "app/AppActorHooks.h"
#include "app/AppAudio.h"
#include "app/AppConsoleHost.h"
#include "app/AppHudHooks.h"
#include "app/AppMenus.h"
#include "app/AppUiHooks.h"
#include "app/DebugLineList.h"
#include "app/DevModel.h"
#include "app/DevPreview.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/LaterCommands.h"
#include "app/LevelEntry.h"
#include "app/SceneManagers.h"
#include "app/SenseDevCommands.h"
#include "app/TimeManager.h"
#include "audio/ActorSounds.h"
#include "audio/MusicManager.h"
#include "audio/Noise.h"
#include "audio/Phrases.h"
#include "audio/SoundManager.h"
#include "audio/SoundTables.h"
#include "audio/VideoScreen.h"
#include "console/ConsoleVariables.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/SafeList.h"
#include "effects/DamageDigits.h"
#include "effects/EffectManager.h"
#include "effects/MuzzleFlash.h"
#include "effects/Particles.h"
#include "effects/Smoke.h"
#include "game/GameModes.h"
#include "inventory/trade/Economy.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/ActorModel.h"
#include "models/ModelRef.h"
#include "objects/ObjectList.h"
#include "objects/ObjectLists.h"
#include "quest/KeyPlaces.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "quest/Talk.h"
#include "render/RenderBatch.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"
#include "strategic/ai/SquadLinks.h"
#include "tactical/controller/ControllerSprites.h"
#include "tactical/hud/HudPictures.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/SkillNotes.h"
#include "ui/FacePictures.h"
#include "ui/ScreenManager.h"
#include "world/Fragile.h"
#include "world/Lightmaps.h"
#include "world/World.h"

namespace {

// Travel catch-up passes: each pass settles what the previous one set moving;
// a level that never comes to rest is left as it is after this many.
constexpr int kMaxTravelPasses = 16;

// Deletes the objects the list holds; the list itself goes with its owner.
void DeleteObjectsOf(SafeList*& l) {
  if (!l) return;
  DeleteAllObjects(*l);
  l = nullptr;
}

// The global object-id counters start again for a new game (the effects keep
// their own).
void ClearObjectIds() {
  NextGUMID = 0;
  SetNextGroundObjectId(0);
  NextOtherGUID = 0;
}

// Actors that held a temporary attitude towards the player's side get their
// own back once the squad has travelled.
void RestoreAttitudes() {
  for (int i = 0; ZMonster* a = LiveActor(i); ++i)
    if (a->m_Identity.SavedAttitude != 3) a->RestoreAttitude();
}

// What a game leaves in the program's own records, which the next game must
// not meet: a new game, or a second game in one process, starts as a fresh
// program does.
void ForgetTheLastGame() {
  ClearObjectIds();
  // A dev_after line of the last game would run in the next one.
  ClearLaterCommands();
  // The first step of a game is a left one.
  SetNextFootstepRight(false);
  GraceKillsLeft = 0;
  ForgetLastRound();
  // The scripts' flags and names of the last game (a loaded game reads its own).
  TheQuestFlags() = QuestFlags{};
  SetMainCharacterFullName("");
  ForgetLastTalk();
  // Skill rises noted by actor number.
  TheSkillHighlighter().Clear();
}

// A manager the application owns and a global pointer names: the old one
// goes (unnamed first), then a new one is made and named.
template <class T>
void FreeManager(std::unique_ptr<T>& owner, T*& name) {
  name = nullptr;
  owner.reset();
}
template <class T>
void RenewManager(std::unique_ptr<T>& owner, T*& name) {
  FreeManager(owner, name);
  owner = std::make_unique<T>();
  name = owner.get();
}

void SettleList(SafeList* l) {
  if (l) ObjectList::SettleAll(*l);
}
void PurgeSettledList(SafeList* l) {
  if (l) PurgeRemovedObjects(*l);
}

}  // namespace

void GameApplication::CreateLevelLists() {
  SafeList** lists[] = {&m_Objects, &m_SmallCovers, &m_DeadActors, &m_GroundObjects, &m_Mines};
  for (std::size_t i = 0; i < std::size(lists); ++i) {
    if (!m_LevelListStore[i]) m_LevelListStore[i] = std::make_unique<SafeList>();
    *lists[i] = m_LevelListStore[i].get();
  }
  SetLevelObjectLists(m_Objects, m_GroundObjects, m_Mines);
}

void GameApplication::FreeLevelLists() {
  // Dead actors belong to the actor store, not to this list.
  if (m_DeadActors) {
    m_DeadActors->Clear();
    m_DeadActors = nullptr;
  }
  // The lists are forgotten first: an item that goes with its ground object
  // looks through them, and one list is gone while the next is deleted.
  SetLevelObjectLists(nullptr, nullptr, nullptr);
  DeleteObjectsOf(m_Objects);
  DeleteObjectsOf(m_GroundObjects);
  DeleteObjectsOf(m_Mines);
  DeleteObjectsOf(m_SmallCovers);
  for (auto& list : m_LevelListStore) list.reset();
}

bool GameApplication::IsGameInProgress() const {
  if (IsMultiplayerGame()) return CurrentNetworkRole() != NetworkRole::None && gMultiPlayer->m_MatchPhase == 2;
  return m_GameInProgress;
}

void GameApplication::InitGame() {
  ShellHooks& h = Hooks();
  m_SetupState = 1;
  // A game starts unmarked; cheats belong to the game they were used in.
  Cheats() = GameCheats{};
  ForgetTheLastGame();
  DebugLineList::Create();
  RenewManager(m_MultiPlayer, gMultiPlayer);
  ::CreateStrategicWorld();
  LoadStrategicSettings();
  LoadItemTables();
  BuildItemDefs();
  OpenModelPacks();
  InitActorModelCache();
  h.LoadSectorMapParams();
  RenewManager(m_TimeManager, gTimeManager);
  ::CreateEffectManager();
  controller_shell::CreateController();
  controller_shell::ControllerSetMode(0);
  CreateMusicStreamPlayer();
  RenewManager(m_SoundManager, gSoundManager);
  RenewManager(m_MusicManager, gMusicManager);
  ::LoadHudPictures();
  LoadBrokenWindowTextures();
  FireFrames();  // the explosion debris' pictures
  LoadSmokeTexture();
  ::LoadHandToHandTable();
  ::LoadControllerSprites();
  InitActorStatics();
  MakeLightManager();
  MakeSkyManager();
  hud_shell::SetMessageLogLayout();
  // Which of a list's sounds plays is the sound code's own draw.
  SeedSoundRandom(std::uint32_t(std::time(nullptr)));
  LoadSoundTables();
  InitStatisticsTables();
  LoadPhrases();
  h.CreateStrategicNameTable();
  LoadDefaultActorModel();
  ::CreateWeaponFireFx();
  ::CreateAIManager();
  if (gConfig.StartMainMenu) {
    ScreenManager::Open(ScreenId::MainMenu);
  } else {
    HUDState = ScreenId::MainMenu;
    SetGameType(GameKind::Campaign);
    StartNewGame();
  }
  SetGameComplexity(LoadGameComplexity());
  m_Active = true;
  hud_shell::CreateHudOverlayState();
  gEnvironmentSounds.Reset();
  EnsureConsole();
}

void GameApplication::FindLoadedLevel(int sectorIndex) {
  // The level cache and the level loader belong to the world scene.
  FindCachedLevel(LevelPackageOf(sectorIndex), sectorIndex);
  RunLoadingPump(0);
  RelinkCachedModels();
}

int GameApplication::UnloadLevel() {
  ShellHooks& h = Hooks();
  if (!CurrentWorld()) return 0;
  TheRecorder().Stop(true);
  // A preview's model belongs to the level's scene.
  FreeDevPreview();
  FreeSightTable();
  h.FreeTacticalAi();
  if (!IsMultiplayerGame() && gMultiPlayer) {
    // The quest sides' relations are the campaign's (saved with it): a
    // level change keeps what the scripts set. Only a network session
    // ending here takes them with it.
    const bool network = IsNetworkSession();
    gMultiPlayer->CloseSession();
    if (network) ResetQuestSides();
  }
  SetMainSelected(nullptr);
  FreeLevelLists();
  autocam_shell::ClearQueue();
  ClearLaterCommands();
  ::FreeRenderBatches();
  WorldQuadQueue::FreeAll();
  if (gTimeManager) gTimeManager->ClearSlowMotion();
  ReleaseLightmapPages();
  ::FreeSquadLinks();
  UnlinkCachedModels();
  // The level's sounds stop and their groups are emptied.
  if (gSoundManager) gSoundManager->OnLevelUnload();
  ClearHeardMarkers();
  ForgetNearMisses();
  ForgetLastRound();
  controller_shell::ResetCamera();
  if (gEffectManager) gEffectManager->Reset();
  ReplaceLightManager();
  SetCurrentWorld(nullptr);
  if (gPhraseManager) gPhraseManager->ClearQueues();
  controller_shell::ResetCursorPicking();
  gEnvironmentSounds.Reset();
  // The next level's actors look their faces up afresh.
  ForgetFacePictures();
  return 0;
}

void GameApplication::ShutdownGame() {
  ShellHooks& h = Hooks();
  FreeLevelLists();
  FreeSightTable();
  h.FreeTacticalAi();
  if (gMultiPlayer) gMultiPlayer->CloseSession();
  autocam_shell::ClearQueue();
  if (gTimeManager) gTimeManager->ClearSlowMotion();
  ReleaseLightmapPages();
  ::FreeSquadLinks();
  SetCurrentWorld(nullptr);
}

void GameApplication::ResetWorld() {
  ClearGameInProgress();
  Cheats() = GameCheats{};
  if (m_SetupState != 2) return;
  m_SetupState = 1;
  ::FreeEconomy();
  m_Pauser.ClearAll();
  controller_shell::ControllerShutdown();
  ::FreeQuestScripts();
  // The key places go with them (who stood inside is kept by actor number,
  // which the next game hands out again); the world's reset reads them anew.
  FreeKeyPlaces();
  {
    // The side and the hero's full name the new-game screens chose go on
    // into the game they start.
    const int chosenSide = TheQuestFlags().QuestSide;
    const std::string heroName = MainCharacterFullName();
    ForgetTheLastGame();
    TheQuestFlags().QuestSide = chosenSide;
    SetMainCharacterFullName(heroName.c_str());
  }
  ClearStrategicState();
  // The squad's buttons on the HUD show actors that go now: out of the sides
  // first, the buttons follow them, then the actors go.
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
      std::vector<WorldObject*> members;
      for (SafeListIter it(gMultiPlayer->Side(s)->m_Members); it.Next();) members.push_back(it.As<WorldObject>());
      for (WorldObject* a : members) gMultiPlayer->Side(s)->m_Members.Remove(a);
    }
  if (MainHud* hud = MainHud::Instance()) hud->RebuildLinks();
  DeleteAllActors();
  ::ResetStrategicWorld();
  if (!IsMultiplayerGame()) {
    ::FreeAIManager();
    ::CreateAIManager();
  }
  hud_shell::ResetHudOverlayState();
}

void GameApplication::UpdateSidesAfterTravel() {
  // Immortality lasts until the squad next travels.
  Cheats().immortal = 0;
  ShellHooks& h = Hooks();
  for (int pass = 0; pass < kMaxTravelPasses; ++pass) {
    if (gMultiPlayer) {
      GameSide* local = gMultiPlayer->LocalSide();
      for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
        GameSide* side = gMultiPlayer->Side(s);
        for (SafeListIter it(side->m_Members); it.Next();)
          h.CatchUpActorAfterTravel(it.As<WorldObject>(), side == local);
      }
    }
    EndAllDamageDigits();
    bool changed = gEffectManager && gEffectManager->CompleteAfterTravel();
    if (gTimeManager) gTimeManager->ClearSlowMotion();
    SettleList(m_GroundObjects);
    SettleList(m_Objects);
    // The small covers are world objects of the level too: they come to rest.
    SettleList(m_SmallCovers);
    PurgeSettledList(m_Objects);
    PurgeSettledList(m_GroundObjects);
    PurgeSettledList(m_Mines);
    h.FinishTravel();
    if (!changed) {
      if (gTimeManager) gTimeManager->SetVelocity(1.0f);
      RestoreAttitudes();
      return;
    }
  }
  LogMessage(5, "The level was still settling after %d catch-up passes; it is left as it is", kMaxTravelPasses);
  if (gTimeManager) gTimeManager->SetVelocity(1.0f);
  RestoreAttitudes();
}

void GameApplication::FinalCleanup() {
  ShellHooks& h = Hooks();
  m_SetupState = 0;
  DebugLineList::Destroy();
  FreeDefaultActorModel();
  ::FreeWeaponFireFx();
  ResetQuestSides();
  ::FreeControllerSprites();
  FreeSkyManager();
  FreeLightManager();
  ClearStrategicState();
  ::FreeAIManager();
  ::FreeEconomy();
  FreeSoundTables();
  FreeStatisticsTables();
  FreePhrases();
  h.FreeStrategicNameTable();
  // Live effects hold items, actors and sides (a round in flight, a blast's
  // light): they end before those go, not with the effect manager below.
  if (gEffectManager) gEffectManager->FreeEffects();
  FreeManager(m_MultiPlayer, gMultiPlayer);
  DeleteAllActors();
  // An item's preview holds an item of the definitions and models of the
  // packs: it closes before either goes (not at the program's exit).
  FreeDevPreview();
  FreeItemDefs();
  FreeWeaponInfos();
  // The developer's model view holds models of the packs.
  FreeDevModel();
  CloseModelPacks();
  FreeActorModelCache();
  ::FreeStrategicWorld();
  controller_shell::FreeController();
  FreeMusicStreamPlayer();
  FreeManager(m_SoundManager, gSoundManager);
  FreeManager(m_MusicManager, gMusicManager);
  ::FreeEffectManager();
  FreeManager(m_TimeManager, gTimeManager);
  h.FreeSectorMapParams();
  hud_shell::FreeHudOverlayState();
  gEnvironmentSounds.Reset();
  ::FreeQuestScripts();
}

void GameApplication::StopForVideo() {
  ClearGameInProgress();
  if (gMusicManager) gMusicManager->PostEvent(1);
}

void GameApplication::PlayVideoByName(const char* text) {
  m_VideoAfter = 1;
  StopForVideo();
  ShowDeathVideo(text ? text : "");
}

void GameApplication::ShowGameOver(const char* text) {
  m_VideoAfter = 2;
  StopForVideo();
  menus_shell::FileHallOfFameEntry();
  m_GameOverText = text ? text : "";
  ScreenManager::Open(ScreenId::Outro);
}
