// Sectors between visits and the new game: a sector left keeps its whole
// level section as a block of "Saves\Temp.sav"; a sector entered again
// reads its block back (and cuts it), else it is built fresh from its level
// package and the characters that stand there. The new-game command sets
// the calendar and starts the game type's first sector.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "ai/TacticalAi.h"
#include "app/AppControllerHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/LevelEntry.h"
#include "app/TimeManager.h"
#include "audio/MusicManager.h"
#include "core/HookTable.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "menus/HallOfFame.h"
#include "platform/text/Encoding.h"
#include "quest/QuestEvents.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "render/Texture.h"
#include "rules/GameComplexity.h"
#include "save/PendingRefs.h"
#include "save/SaveStores.h"
#include "strategic/CharacterList.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "strategic/TravelOrders.h"
#include "strategic/ai/Patrols.h"
#include "tactical/camera/TacticalCamera.h"
#include "ui/ScreenManager.h"
#include "world/SectorZones.h"
#include "world/SkyManager.h"
#include "world/World.h"

namespace {

// The block name of a sector: its package path and its index.
std::string SectorBlockName(int sector) {
  const StrategicWorld* world = TheStrategicWorld();
  const std::string pack = world ? world->GetSectorPackPath(sector) : std::string();
  return pack.empty() ? std::string() : pack + std::to_string(sector);
}

ZMonster* FirstOfPlayerSide() {
  if (!gMultiPlayer || gMultiPlayer->SideCount() == 0) return nullptr;
  GameSide* side = gMultiPlayer->Side(0);
  if (!side) return nullptr;
  for (SafeListIter it(side->m_Members); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>())) return a;
  return nullptr;
}

// The controller in its ordinary mode, the first of the player's side
// selected alone.
ZMonster* SelectFirstOfPlayerSide() {
  ZMonster* first = FirstOfPlayerSide();
  if (!first) return nullptr;
  controller_shell::ControllerSetMode(2);
  SelectOnly(first);
  SetMainSelected(first);
  return first;
}

// Six units behind the actor along its heading and six above, looking
// down on it.
void PlaceCameraBehind(const ZMonster& a) {
  if (!HasTacticalCamera()) return;
  TacticalCamera& camera = TheTacticalCamera();
  const float yaw = a.m_Angles.y;
  const Vec3 heading(-std::sin(yaw), 0, std::cos(yaw));
  camera.SetPosition(a.m_Position - heading * 6.0f + Vec3(0, 6, 0), false);
  CameraAngles angles;
  angles.pitch = -0.523494f;
  angles.yaw = yaw;
  camera.SetAngles(angles);
}

void StepActorsOnce() {
  for (int i = 0; ZMonster* a = LiveActor(i); ++i)
    if (a->m_Model) a->UpdateTransform(true);
}

}  // namespace

void GameApplication::UnloadSectorState(int sector) {
  if (!CurrentWorld() || sector < 0 || sector != CurrentSector()) return;
  StrategicWorld* world = TheStrategicWorld();
  SectorInfo* info = world ? world->Sector(sector) : nullptr;
  if (!info) return;
  const std::string name = SectorBlockName(sector);
  std::string block;
  bool ok = true;
  // A battle location is built afresh each time: it keeps no block.
  const bool stored = !info->RandomLocation;
  if (stored) {
    info->UpdateLeavable();
    std::string store = ReadStore(kSectorStorePath);
    CutSectorBlock(store, name, sector);
    std::string actors = ReadStore(kActorStorePath);
    {
      TextWriter w(&block);
      SaveLevel(w, actors, true);
      w.Close();
    }
    store += block;
    ok = WriteStore(kSectorStorePath, store) && WriteStore(kActorStorePath, actors);
  }
  // The characters leave the level with it: their models and pockets go now,
  // while the level stands (their records are in the store); they come back
  // from there where they enter.
  for (const auto& e : GMList()) {
    ZMonster* a = e->actor;
    // A squad on the road took its men out of the sector: they go with it.
    if (!a || !a->m_Model || e->sector != sector) continue;
    if (gMultiPlayer && a->SideIndex < gMultiPlayer->SideCount()) gMultiPlayer->RemoveMember(a->SideIndex, a);
    if (MainSelected() == a) SetMainSelected(nullptr);
    a->Unload(false);
  }
  if (!stored)
    LogInfo("Sector %d (%s) is a battle location: not stored", sector, name.c_str());
  else if (ok)
    LogInfo("Sector %d (%s) stored: %zu bytes", sector, name.c_str(), block.size());
  else
    LogMessage(5, "Sector %d (%s) could not be stored; it will be built fresh", sector, name.c_str());
}

bool GameApplication::RestoreSectorState(int sector, bool enemiesSeen) {
  const std::string name = SectorBlockName(sector);
  std::string store = ReadStore(kSectorStorePath);
  SectorBlock block;
  if (!name.empty() && FindSectorBlock(store, name, sector, block)) {
    bool ok = false;
    {
      PendingLoadScope pending;
      TextReader r(store.data() + block.begin, block.end - block.begin, false);
      r.NameMemory(kSectorStorePath);
      ok = LoadLevel(r, nullptr, enemiesSeen);
    }
    CutSectorBlock(store, name, sector);
    WriteStore(kSectorStorePath, store);
    if (ok) return true;
    LogMessage(5, "Sector %d: its stored block is damaged; the sector is built fresh", sector);
  }
  EnterFreshSector(sector, enemiesSeen);
  return false;
}

bool GameApplication::EnterFreshSector(int sector, bool enemiesSeen) {
  StrategicWorld* world = TheStrategicWorld();
  SectorInfo* info = world ? world->Sector(sector) : nullptr;
  if (!info) {
    LogMessage(5, "Sector %d does not exist: nothing is entered", sector);
    return false;
  }
  info->Visited = true;
  if (!EnterLevel(info->Pack, sector)) {
    LogMessage(5, "Sector %d: its level %s could not be entered", sector, info->Pack.c_str());
    return false;
  }
  if (gMusicManager) {
    if (enemiesSeen) gMusicManager->enemiesSeen = true;
    gMusicManager->PostEvent(meEnterSector);
  }
  UpdateScriptSectorName(true);
  RaiseQuestEvent("It's time to load small covers");
  StartTacticalAi();
  if (GameType() == GameKind::Tutorial || GameType() == GameKind::Campaign) {
    // The tutorial's hero stands wherever the tutorial is.
    if (GameType() == GameKind::Tutorial)
      for (const auto& e : GMList())
        if (e->actor && plat::text::AsciiUpper(e->actor->m_Identity.ININame) == "MAIN") e->sector = sector;
    PlaceCharacters(sector);
    RecomputeRelations();
  }
  // What the characters were told to do here runs now.
  RunAllTravelOrders();
  StepActorsOnce();
  return true;
}

void GameApplication::PlaceSectorCharacters(int sector, const std::vector<int>* listed) {
  // A squad's men keep their entry zone until the squad's car is placed by
  // it (TellSquadsInSector).
  std::vector<const CharacterEntry*> keepZone;
  for (const auto& q : StratSquads())
    if (q->sector == sector) keepZone.insert(keepZone.end(), q->members.begin(), q->members.end());
  for (const auto& e : GMList()) {
    const bool named = listed && std::find(listed->begin(), listed->end(), e->GUMID) != listed->end();
    if (e->sector != sector && !named) {
      e->leftLevel = true;
      continue;
    }
    ZMonster* a = e->actor;
    if (!a) continue;
    // Not in the level yet: away (no model), or read from its file and on no side.
    if (!a->m_Model || a->SideIndex == ZMonster::kNoSideIndex) {
      if (gMultiPlayer) gMultiPlayer->AssignToSide(a);
      if (!a->m_Model) a->Reload(true);
    }
    // A squad member who walked out of the last level was hidden there.
    e->leftLevel = false;
    a->SetVisible(true);
    if (SectorZone* zone = e->EntryZone()) {
      a->PlaceAtEntry(zone->corners);
      if (std::find(keepZone.begin(), keepZone.end(), e.get()) == keepZone.end()) e->SetOwnedEntryZone(nullptr);
    }
  }
}

void GameApplication::PlaceCharacters(int sector) {
  PlaceSectorCharacters(sector, nullptr);
  if (ZMonster* first = SelectFirstOfPlayerSide()) {
    first->m_Queue.ClearActions(false);
    CancelAiming(*first, false);
  }
  // The player's first squad on the strategic map (none in the tutorial).
  if (StratSquads().empty()) CreateFirstSquad();
  RecomputeRelations();
  FreeSightTable();
  BuildSightTable();
}

void GameApplication::TellSquadsInSector(int sector) {
  // The squads that came in: their men were out of the last level's sides
  // and hidden there; their cars stand at the sector's car point.
  for (auto& q : StratSquads()) {
    if (q->sector != sector || q->members.empty()) continue;
    for (CharacterEntry* e : q->members) {
      ZMonster* a = e->actor;
      if (!a || !a->m_Model) continue;
      e->leftLevel = false;
      a->SetVisible(true);
      if (gMultiPlayer && a->SideIndex >= 0 && a->SideIndex < gMultiPlayer->SideCount() &&
          !gMultiPlayer->Side(a->SideIndex)->HasMember(a))
        gMultiPlayer->AddMember(a->SideIndex, a);
    }
    q->PlaceCar();
    // Placed in the level: the men forget the zone they came in by.
    for (CharacterEntry* e : q->members) e->SetOwnedEntryZone(nullptr);
  }
}

void GameApplication::RunEnterSector(int sector, bool enemiesSeen) {
  const bool restored = RestoreSectorState(sector, enemiesSeen);
  if (!CurrentWorld()) return;
  ScreenManager::Open(ScreenId::MainHud);
  SelectFirstOfPlayerSide();
  if (gMultiPlayer) {
    // (A change of network mode closes the session, and with it the sides.)
    if (gMultiPlayer->NetworkMode() != NetworkRole::Local) gMultiPlayer->SetNetworkMode(NetworkRole::Local);
    gMultiPlayer->m_MatchPhase = 2;
  }
  StrategicWorld* world = TheStrategicWorld();
  const SectorInfo* info = world ? world->Sector(sector) : nullptr;
  const std::string name = info ? info->Name : std::string();
  RaiseQuestEvent(("Loaded sector 1 " + name).c_str());
  RaiseQuestEvent(("Loaded sector " + name).c_str());
  RaiseQuestEvent("Sector loaded");
  // The computer squads of the sector come in as patrols; a stored level
  // lets go of those that left meanwhile. (An outlaws' attack raises its
  // quest event by a command queued behind the entry, which runs once this
  // level stands.)
  BringInPatrols(restored, enemiesSeen);
  // A fresh sector ran its characters' orders when it was built.
  if (restored) RunAllTravelOrders();
  LogInfo("Sector %d (%s) entered, %s", sector, name.c_str(), restored ? "its stored block read" : "built fresh");
  TellSquadsInSector(sector);
  RecomputeRelations();
  m_NoEnemyTimer = 0;
  if (gSkyManager) gSkyManager->Refresh();
  m_CameraPath.reset();
  if (ZMonster* main = MainSelected()) PlaceCameraBehind(*main);
  TextureCache::PurgeUnused();
}

void GameApplication::RunNewGame() {
  m_SetupState = 2;
  // What an earlier game's scripts set between the quest sides goes with it.
  ResetQuestSides();
  SetGameInProgress();
  TacticalAiState& ai = TheTacticalAi();
  // The new game's first frame is logged in full.
  VerboseLogging = true;
  VerboseLogFrames = 1;
  if (gTimeManager) {
    gTimeManager->SetTimeOfDay(14, 25, 1);
    gTimeManager->m_Day = 17;
    gTimeManager->m_Month = 4;
    gTimeManager->m_Year = 2005;
  }
  if (GameType() == GameKind::Tutorial || GameType() == GameKind::Campaign) LoadQuestScripts();
  std::string package;
  if (GameType() == GameKind::Tutorial) {
    if (gTimeManager) gTimeManager->SetTimeOfDay(14, 25, 1);
    package = "Media.pack\\Tutorial";
    ai.m_Disabled = true;
  } else if (GameType() == GameKind::Campaign) {
    if (gTimeManager) gTimeManager->SetTimeOfDay(9, 25, 1);
    package = "Media.pack\\StartSector";
    ai.m_Disabled = false;
  } else {
    LogMessage(5, "A new game of type %d needs its scenario, which this game does not read yet", int(GameType()));
    return;
  }
  // The first kills of a campaign come easier on the easier difficulties.
  if (GameType() == GameKind::Campaign) GraceKillsLeft = GameComplexity == 0 ? 3 : GameComplexity == 2 ? 0 : 1;
  TheGameStats().Clear();
  if (gTimeManager) TheGameStats().StartClock(gTimeManager->m_GlobalTime, gTimeManager->m_GlobalRealTime);
  StrategicWorld* world = TheStrategicWorld();
  const SectorInfo* first = world ? world->FindSectorByPath(package) : nullptr;
  if (!first) {
    LogMessage(5, "New game: no sector has the level %s", package.c_str());
    return;
  }
  // The hero of a new campaign is the character the new-game screens wrote.
  if (GameType() == GameKind::Campaign) {
    bool hasMain = false;
    for (const auto& e : GMList())
      hasMain |= e->actor && plat::text::AsciiUpper(e->actor->m_Identity.ININame) == "MAIN";
    if (!hasMain) {
      if (CharacterEntry* e = LoadCharacterFromIni("Main")) {
        if (e->sector < 0) e->sector = first->index;
        // The player's own.
        if (e->actor) e->actor->SetQuestSide(1001);
      }
    }
  }
  if (!EnterFreshSector(first->index, false)) return;
  ScreenManager::Open(ScreenId::MainHud);
  if (gMultiPlayer) {
    // (A change of network mode closes the session, and with it the sides.)
    if (gMultiPlayer->NetworkMode() != NetworkRole::Local) gMultiPlayer->SetNetworkMode(NetworkRole::Local);
    gMultiPlayer->m_MatchPhase = 2;
  }
  m_RunningCommand = -1;
  RaiseQuestEvent("Game Started");
  TellSquadsInSector(first->index);
  ResetAutoSaveClock();
  TextureCache::PurgeUnused();
  LogInfo("New game (type %d) started in sector %d (%s)", int(GameType()), first->index, first->Name.c_str());
}
