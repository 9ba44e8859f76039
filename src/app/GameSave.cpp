// The save writer and the save reader of the running game: the game-wide
// sections in their fixed order, the current level's section, and the two
// stores behind their markers, written as one save set; read back between
// frames into a reset game that starts in hard pause.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SightTable.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/Recorder.h"
#include "ai/AiSection.h"
#include "ai/TacticalAi.h"
#include "app/AppControllerHooks.h"
#include "app/AppSavePending.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/LevelEntry.h"
#include "app/Questions.h"
#include "app/TimeManager.h"
#include "audio/MusicManager.h"
#include "console/Console.h"
#include "core/HookTable.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "core/Options.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectsSection.h"
#include "effects/PlacedExplosives.h"
#include "inventory/trade/Economy.h"
#include "inventory/windows/GroundWindow.h"
#include "items/Item.h"
#include "items/ItemHooks.h"
#include "menus/HallOfFame.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "platform/fs/FileSystem.h"
#include "platform/msgbox/MessageBox.h"
#include "platform/window/Window.h"
#include "quest/QuestEvents.h"
#include "quest/QuestRelations.h"
#include "quest/QuestSides.h"
#include "quest/QuestState.h"
#include "rules/Cheats.h"
#include "rules/GameComplexity.h"
#include "save/ActorRecord.h"
#include "save/ActorStore.h"
#include "save/CharacterListSave.h"
#include "save/PendingRefs.h"
#include "save/SaveName.h"
#include "save/SaveSet.h"
#include "save/SaveSlots.h"
#include "save/SaveStores.h"
#include "strategic/CharacterList.h"
#include "strategic/SectorMapData.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicSave.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/SquadLinks.h"
#include "tactical/camera/AutoCamera.h"
#include "tactical/camera/CameraSave.h"
#include "tactical/camera/TacticalCamera.h"
#include "tactical/hud/ConsoleInfo.h"
#include "tactical/hud/MainHud.h"
#include "tactical/hud/SkillNotes.h"
#include "ui/ScreenManager.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SceneObject.h"
#include "world/World.h"

namespace {

constexpr const char* kSaveVersion = "DEMO 6.02";
constexpr int kMaxSavedActorsPerList = 65536;
constexpr int kMaxSavedCursor = 16384;
constexpr float kSecondsPerDay = 24.0f * 3600.0f;

std::string SaveFolderPath(const std::string& name) { return "Saves\\" + name + ".sav"; }

std::string DescriptionPathOf(const std::string& savePath) {
  // The last "sav" becomes "dsc" ("Emergency.sav.sav" -> "Emergency.sav.dsc").
  return savePath.substr(0, savePath.size() - 3) + "dsc";
}

std::string SaveTimeText() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  static const char* const kMonths[12] = {"January", "February", "March",     "April",   "May",      "June",
                                          "July",    "August",   "September", "October", "November", "December"};
  char text[128];
  std::snprintf(text, sizeof text, "%d %s, %d, %.2d:%.2d", local.tm_mday,
                GetLocalString(682 + local.tm_mon, kMonths[local.tm_mon]), local.tm_year + 1900, local.tm_hour,
                local.tm_min);
  return text;
}

void WriteActorList(TextWriter& w, SafeList& list, std::string* actorStore) {
  std::vector<ZMonster*> actors;
  for (SafeListIter it(list); it.Next();)
    if (ZMonster* a = AsActor(it.As<WorldObject>())) actors.push_back(a);
  std::vector<ZMonster*> inSave;
  for (ZMonster* a : actors) {
    // A tracked character goes to the actor store, with its details when
    // its entry places it here; without a store (the dead list) it stays in
    // the save, and "RealCount" counts it.
    if (const CharacterEntry* e = actorStore ? FindCharacterByActor(a) : nullptr) {
      CutStoreRecord(*actorStore, a->GUMID);
      *actorStore += ActorRecordText(*a, e->sector >= 0 && e->sector == CurrentSector());
    } else {
      inSave.push_back(a);
    }
  }
  w.WriteKey("Count");
  w.WriteInt(int(actors.size()));
  w.WriteKey("RealCount");
  w.WriteInt(int(inSave.size()));
  for (ZMonster* a : inSave) {
    w.WriteKey("Monster");
    a->SaveRecord(w, true);
  }
}

// "Monster", "GUMID", the id, the model name, the actor and its record; an
// actor away from the level is read without its details and its model
// waits for its return.
ZMonster* ReadSavedActor(TextReader& r, bool summaryOnly = false) {
  if (!r.IsKeyword("Monster", true) || !r.IsKeyword("GUMID", true)) return nullptr;
  r.ReadInt();
  const std::string model = r.ReadQuoted();
  auto a = std::make_unique<ZMonster>(0, Vec3{}, model.c_str(), summaryOnly);
  if (!a->LoadRecord(r, summaryOnly)) return nullptr;
  return a.release();
}

// A character's actor replaced by the one read from the store: out of its
// side, the dead and the selection first.
void DeleteReplacedCharacterActor(ZMonster* a) {
  if (!a) return;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s) gMultiPlayer->Side(s)->m_Members.Remove(a);
  if (SafeList* dead = ActorNeighbours().DeadActors()) dead->Remove(static_cast<WorldObject*>(a));
  if (MainSelected() == a) SetMainSelected(nullptr);
  // Its button on the HUD goes before it does.
  if (MainHud* hud = MainHud::Instance()) hud->RebuildLinks();
  delete a;
}

const SectorData* SectorRecordFor(const CharacterEntry& e, int sector) {
  for (const SectorData& d : e.sectorRecords)
    if (d.sector == sector) return &d;
  return nullptr;
}

bool ListsGumid(const std::vector<int>& list, int gumid) {
  return std::find(list.begin(), list.end(), gumid) != list.end();
}

bool ReadActorList(TextReader& r, SafeList* list, int side) {
  if (!r.IsKeyword("Count", true)) return false;
  r.ReadInt();
  if (!r.IsKeyword("RealCount", true)) return false;
  const int n = r.ReadInt();
  if (n < 0 || n > kMaxSavedActorsPerList) return false;
  for (int i = 0; i < n; ++i) {
    ZMonster* a = ReadSavedActor(r);
    if (!a) return false;
    if (side >= 0 && gMultiPlayer && side < gMultiPlayer->SideCount())
      gMultiPlayer->AddMember(side, a);
    else if (list)
      list->PushBack(static_cast<WorldObject*>(a));
  }
  return true;
}

// The saves' questions and messages; with "--headless" nobody could answer:
// they are logged and take the safe answer.
bool AskSaveQuestion(const char* text) {
  if (plat::msgbox::IsHeadless()) {
    LogMessage(4, "Headless: answering No to \"%s\"", text);
    return false;
  }
  return AskYesNo(text);
}

void ShowSaveProblem(const char* text, const std::string& path) {
  if (plat::msgbox::IsHeadless()) {
    LogMessage(4, "Headless: %s %s", text, path.c_str());
    return;
  }
  ShowMessage(text, path.c_str());
}

void ShowSaveMessage(const char* text) {
  TheConsoleInfo().AddText(text, 0xFFFFFFFFu);
  ConsolePrint(text, 0xFFFFFF00u);
}

}  // namespace

void GameApplication::SaveActors(TextWriter& w, std::string& actorStore) {
  const int sides = gMultiPlayer ? gMultiPlayer->SideCount() : 0;
  for (int s = 0; s < sides; ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    SafeList empty;
    WriteActorList(w, side ? side->m_Members : empty, &actorStore);
  }
  w.WriteKey("DeadActors");
  SafeList noDead;
  WriteActorList(w, m_DeadActors ? *m_DeadActors : noDead, nullptr);
  w.WriteKey("NPCsInCurrentSector");
  const int sector = CurrentSector();
  for (const auto& e : GMList())
    if (sector >= 0 && e->sector == sector) w.WriteInt(e->GUMID);
  w.WriteKey("EndOfNPCsInCurrentSector");
}

void GameApplication::SaveLevel(TextWriter& w, std::string& actorStore, bool sectorBlock) {
  World* world = CurrentWorld();
  if (!world) return;
  const int sector = CurrentSector();
  w.WriteKey("WorldName");
  w.WriteQuoted(world->m_LevelName + std::to_string(sector));
  w.WriteKey("SectorID");
  w.WriteInt(sector);
  WriteLightSources(w);
  SaveFragileObjects(world->m_Fragile, w);
  if (gLightManager) gLightManager->WriteLightFlags(world->m_Lights, w);
  world->SaveTwoStates(w);
  int cursorX = 0, cursorY = 0;
  plat::window::GetCursorPos(&cursorX, &cursorY);
  w.WriteKey("Cursor");
  w.WriteKey("Pos.x");
  w.WriteInt(cursorX);
  w.WriteKey("Pos.y");
  w.WriteInt(cursorY);
  w.WriteKey("MPManager");
  if (gMultiPlayer) gMultiPlayer->Save(w);
  SaveActors(w, actorStore);
  w.WriteKey("EffectManager");
  SaveEffectsSection(w);
  w.WriteKey("GroundObjects");
  if (m_GroundObjects) SaveObjectList(w, *m_GroundObjects, true);
  w.WriteKey("Mines");
  if (m_Mines) SaveObjectList(w, *m_Mines, false);
  w.WriteKey("SmallCovers");
  SaveSceneObjects(w);
  w.WriteKey("m_Objects");
  if (m_Objects) SaveObjectList(w, *m_Objects, false);
  // A sector left keeps no camera events: nobody is there to watch them.
  TheAutoCamera().SaveQueue(w, sectorBlock);
  SaveSquadLinks(w);
  SaveAiSection(w);
  w.WriteKey("EndOfLevel");
}

char GameApplication::SaveGame(const char* nameArg, const char* special, int kind, bool askOverwrite) {
  const auto started = std::chrono::steady_clock::now();
  if (!IsGameInProgress()) return 0;
  const std::string name = nameArg ? nameArg : "";
  const bool hasSpecial = special && *special;
  if (kind != 1 && kind != 2) {
    std::string why;
    if (!IsValidSaveName(name, &why)) {
      LogMessage(5, "Save \"%s\" refused: %s", name.c_str(), why.c_str());
      ConsolePrintf("Cannot save as \"%s\": %s.", name.c_str(), why.c_str());
      return 0;
    }
  }
  std::string savePath;
  std::string shotName = name;
  if (kind == 1 || kind == 2) {
    PickSaveSlot(kind == 2 ? kFastSaveSlots : kAutoSaveSlots, kind == 2 ? kFastSaveShots : kAutoSaveShots, &savePath,
                 &shotName);
  } else {
    savePath = SaveFolderPath(name);
  }
  // The question comes first: No changes nothing.
  if (kind == 0 && !hasSpecial && askOverwrite && plat::fs::IsFile(savePath)) {
    if (!AskSaveQuestion(GetLocalString(519, "A save of this name exists. Overwrite it?"))) return 2;
  }
  // The ground window drops what was put in it round the mercenary before
  // the ground is saved; it opens again once the save is done.
  ZMonster* groundWindowOf = nullptr;
  if (HUDState == ScreenId::MainHud && IsGroundWindowOpen()) {
    groundWindowOf = MainSelected();
    CloseGroundWindow();
  }
  struct ReopenGroundWindow {
    ZMonster* actor;
    ~ReopenGroundWindow() {
      if (actor && MainSelected() == actor) OpenGroundWindow(actor);
    }
  } reopenGroundWindow{groundWindowOf};
  if (m_Objects) PurgeRemovedObjects(*m_Objects);
  if (m_GroundObjects) PurgeRemovedObjects(*m_GroundObjects);
  if (ZMonster* main = MainSelected(); main && main->m_Queue.m_PlanningState) main->m_Queue.EndOrderPlanning();

  plat::fs::MakeFolder("Saves");
  const bool level = CurrentWorld() != nullptr;
  std::string actorStore = ReadStore(kActorStorePath);
  const std::string questTemp = SaveSet::CallerTempFor(savePath.substr(0, savePath.size() - 3) + "qst");
  bool questWritten = true;
  std::string main;
  {
    TextWriter w(&main);
    w.WriteKey("Version");
    w.WriteQuoted(kSaveVersion);
    if (Cheats().used) w.WriteKey("WasDirtyCheat");
    w.WriteKey("GameType");
    w.WriteInt(int(GameType()));
    w.WriteKey("GameComplexity");
    for (int f : ComplexityFlags) w.WriteInt(f);
    w.WriteKey("GCType");
    w.WriteInt(GameComplexity);
    w.WriteKey("CurrentGameLevel");
    w.WriteInt(TheQuestFlags().CurrentGameLevel);
    w.WriteKey("CombatSquadID");
    w.WriteInt(TheQuestFlags().CombatSquadID);
    w.WriteKey("CanLeaveCurrentSector");
    w.WriteInt(TheQuestFlags().CanLeaveCurrentSector);
    w.WriteKey("GameState");
    w.WriteInt(int(GameState));
    w.WriteKey("HUDState");
    w.WriteInt(int(HUDState));
    w.WriteKey("Pauser");
    m_Pauser.Save(w);
    w.WriteKey("TimeManager");
    if (gTimeManager) gTimeManager->Save(w);
    w.WriteKey("TimeBeforeSwitchToPaused");
    w.WriteFloat(m_TimeBeforeSwitchToPaused);
    w.WriteKey("DoFlash");
    w.WriteByte(m_DoFlash ? 1 : 0);
    const bool flight = level && m_CameraPath && !m_CameraPath->Empty();
    w.WriteKey("AutoMovement");
    w.WriteByte(flight ? 1 : 0);
    if (flight) m_CameraPath->Save(w);
    if (level && HasTacticalCamera()) {
      // The block starts with its own "Camera".
      SaveTacticalCamera(TheTacticalCamera(), w);
    }
    // The quest-state file goes to its temporary: the reader's path rule
    // ("qst" for the last three characters) names it from a ".sav" path.
    questWritten = SaveQuestState(w, !hasSpecial || std::string(special) != "Start_Playing",
                                  questTemp.substr(0, questTemp.size() - 3) + "sav");
    SaveGlobalSides(w);
    TheConsoleInfo().Save(w);
    SaveCharacterList(w, GMList());
    SaveDeadCharacters(w, DeadMonsterList());
    if (level) {
      w.WriteKey("SavedLevel");
      SaveLevel(w, actorStore, false);
    }
    w.WriteKey("NextGUMID");
    w.WriteInt(NextGUMID);
    w.WriteKey("NextOtherGUID");
    w.WriteInt(NextOtherGUID);
    // The strategic map: its sectors, the player's squads and its clock.
    SaveStrategicMap(w);
    if (GameType() != GameKind::Multiplayer) {
      w.WriteKey("Economy");
      GetEconomy()->Save(w);
      GameStats& stats = TheGameStats();
      ++stats.Saves;
      w.WriteKey("GameStats");
      stats.Save(w);
    }
    SaveMainCharacter(w);
    TheSkillHighlighter().Save(w);
    if (level) {
      w.WriteKey("MainSelected");
      w.WriteInt(MainSelected() ? MainSelected()->GUMID : -1);
    }
    if (hasSpecial) {
      w.WriteKey("Special");
      w.WriteKey(special, false);
    }
    w.Close();
  }
  const std::string text = ComposeSaveText(main, ReadStore(kSectorStorePath), actorStore);

  // The thumbnail: the capture held at saving time, used once.
  const std::string shotPath = "Saves\\Shots\\" + shotName + ".jpg";
  std::string shotTemp;
  if (!m_Capture.buffer.empty() && m_Capture.width > 0) {
    plat::fs::MakeFolder("Saves\\Shots");
    shotTemp = SaveSet::CallerTempFor(shotPath);
    if (!SaveCaptureJpeg(shotTemp.c_str())) shotTemp.clear();
    m_Capture.buffer.clear();
    m_Capture.width = m_Capture.height = 0;
  }

  std::string description;
  {
    TextWriter w(&description);
    w.WriteKey("Save");
    w.WriteQuoted(kind == 2 ? "Fast Save" : name);
    w.WriteKey("Time");
    w.WriteQuoted(SaveTimeText());
    w.WriteKey("Money");
    // A multiplayer game keeps no money.
    w.WriteInt(GameType() == GameKind::Multiplayer ? 0 : GetEconomy()->GetMoney());
    if (!shotTemp.empty()) {
      w.WriteKey("Shot");
      w.WriteQuoted(shotPath);
    }
    w.Close();
  }

  const std::string dscPath = DescriptionPathOf(savePath);
  const std::string qstPath = savePath.substr(0, savePath.size() - 3) + "qst";
  SaveSet set(dscPath);
  set.Add(savePath, ScrambledSaveBytes(text));
  if (plat::fs::IsFile(questTemp))
    set.AddWrittenFile(qstPath, questTemp);
  else
    set.Drop(qstPath);
  // Without a capture an old thumbnail goes with the old set.
  if (!shotTemp.empty() && plat::fs::IsFile(shotTemp))
    set.AddWrittenFile(shotPath, shotTemp);
  else
    set.Drop(shotPath);
  set.SetDescription(ScrambledSaveBytes(description));
  bool ok = questWritten && set.Commit();
  if (!questWritten && plat::fs::IsFile(questTemp)) plat::fs::Remove(questTemp);
  if (!questWritten && !shotTemp.empty() && plat::fs::IsFile(shotTemp)) plat::fs::Remove(shotTemp);
  if (ok && !WriteStore(kActorStorePath, actorStore)) ok = false;
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  if (ok)
    LogInfo("Save %s: %llu bytes, %.1f ms, saved", savePath.c_str(), static_cast<unsigned long long>(set.Bytes()), ms);
  else
    LogMessage(5, "Save %s: %llu bytes, %.1f ms, failed; the old save is kept", savePath.c_str(),
               static_cast<unsigned long long>(set.Bytes()), ms);
  if (!ok) {
    ConsolePrintf("The game could not be saved to %s.", savePath.c_str());
    return 0;
  }
  if (!hasSpecial) ShowSaveMessage(GetLocalString(520, "Game saved."));
  return 1;
}

bool GameApplication::LoadActors(TextReader* r, CharacterEntries* newList, std::vector<int>* npcsOut) {
  if (r) {
    const int sides = gMultiPlayer ? gMultiPlayer->SideCount() : 0;
    for (int s = 0; s < sides; ++s)
      if (!ReadActorList(*r, nullptr, s)) return false;
    if (!r->IsKeyword("DeadActors", true) || !ReadActorList(*r, m_DeadActors, -1)) return false;
  }
  if (newList) {
    // An actor the old list still holds goes over to the new entry of its id.
    for (auto& e : *newList)
      if (CharacterEntry* old = FindCharacterByGUMID(e->GUMID); old && old->actor && !e->actor) {
        e->actor = old->actor;
        e->owned = old->owned;
        old->actor = nullptr;
        old->owned = false;
      }
    FreeGMList();
    GMList() = std::move(*newList);
    newList->clear();
  }
  std::vector<int> npcs;
  if (r) {
    if (!r->IsKeyword("NPCsInCurrentSector", true)) return false;
    while (!r->IsKeyword("EndOfNPCsInCurrentSector", true)) {
      if (r->AtEnd() || r->Failed() || int(npcs.size()) >= kMaxSavedActorsPerList) return false;
      npcs.push_back(r->ReadInt());
    }
  }
  LoadStoredCharacters(newList != nullptr, npcs);
  if (!newList) PlaceSectorCharacters(CurrentSector(), &npcs);
  if (npcsOut) *npcsOut = std::move(npcs);
  return true;
}

void GameApplication::LoadStoredCharacters(bool wholeSave, const std::vector<int>& npcs) {
  const std::string store = ReadStore(kActorStorePath);
  const int current = CurrentWorld() ? CurrentSector() : -1;
  const int sides = gMultiPlayer ? gMultiPlayer->SideCount() : 0;
  for (const StoreRecord& rec : StoreRecords(store)) {
    CharacterEntry* e = FindCharacterByGUMID(rec.gumid);
    if (!e) {
      if (wholeSave) LogMessage(4, "Actor store: GUMID %d has no character entry; its record is left", rec.gumid);
      continue;
    }
    const bool here = current >= 0 && e->sector == current;
    // A sector block brings back only the characters of this sector.
    if (!wholeSave && !here && !ListsGumid(npcs, rec.gumid)) continue;
    TextReader rr(store.data() + rec.begin, rec.end - rec.begin, false);
    rr.NameMemory(kActorStorePath);
    ZMonster* a = ReadSavedActor(rr, wholeSave && !here);
    if (!a) {
      LogMessage(5, "Actor store: the record of GUMID %d is damaged; the character keeps its actor", rec.gumid);
      continue;
    }
    // Away, it holds what an actor that walked out holds: its pockets wait in the store.
    if (wholeSave && !here) a->Unload(false);
    ZMonster* old = e->actor;
    if (wholeSave) {
      if (old) a->m_Identity.IsNPCWithSide = old->m_Identity.IsNPCWithSide;
    } else if (!here) {
      // Back as it was when it walked out of this sector.
      if (const SectorData* d = SectorRecordFor(*e, current)) {
        a->SideIndex =
            std::uint8_t(d->side >= 0 && d->side <= ZMonster::kNoSideIndex ? d->side : ZMonster::kNoSideIndex);
        a->m_Identity.AssignedToGroup = d->group;
      }
    }
    DeleteReplacedCharacterActor(old);
    e->actor = a;
    // An actor away from the level has no side list to hold it.
    e->owned = wholeSave && !here;
    if ((here || !wholeSave) && a->SideIndex != ZMonster::kNoSideIndex) {
      if (a->SideIndex < sides)
        gMultiPlayer->AddMember(a->SideIndex, a);
      else
        LogMessage(5, "Actor store: GUMID %d names side %d of %d; it stays out of the level", rec.gumid,
                   int(a->SideIndex), sides);
    }
    if (!wholeSave) e->leftLevel = false;
  }
}

bool GameApplication::LoadLevel(TextReader& r, CharacterEntries* list, bool enemiesSeen) {
  if (!r.IsKeyword("WorldName", true)) return false;
  const std::string worldName = r.ReadQuoted();
  const int sector = r.IsKeyword("SectorID", true) ? r.ReadInt() : -1;
  // The block names its package: "Media.pack\" + the sector's package + its index.
  std::string pack = worldName;
  const std::string prefix = "Media.pack\\";
  const std::string index = std::to_string(sector);
  if (pack.compare(0, prefix.size(), prefix) != 0 || pack.size() <= prefix.size() + index.size() ||
      pack.compare(pack.size() - index.size(), index.size(), index) != 0) {
    LogMessage(5, "Saved level \"%s\" names no level package", worldName.c_str());
    return false;
  }
  pack = pack.substr(prefix.size(), pack.size() - prefix.size() - index.size());
  // The saved sector's own (sectors may share a level), when the world holds it.
  const StrategicWorld* strategic = TheStrategicWorld();
  if (!EnterLevel(pack, strategic && strategic->Sector(sector) ? sector : kSectorOfPath)) {
    LogMessage(5, "Saved level %s could not be entered", pack.c_str());
    return false;
  }
  if (gMusicManager) {
    if (enemiesSeen) gMusicManager->enemiesSeen = true;
    gMusicManager->PostEvent(meEnterSector);
  }
  UpdateScriptSectorName(true);
  World* world = CurrentWorld();
  ReadLightSources(r);
  LoadFragileObjects(world->m_Fragile, r);
  if (gLightManager) gLightManager->ReadLightFlags(world->m_Lights, r);
  world->LoadTwoStates(r);
  if (r.IsKeyword("Cursor", true)) {
    r.SkipKeyword("Pos.x");
    const int x = r.ReadInt();
    r.SkipKeyword("Pos.y");
    const int y = r.ReadInt();
    // The pointer goes back where it was, when that is a place on a screen.
    if (!r.Failed() && x >= 0 && y >= 0 && x <= kMaxSavedCursor && y <= kMaxSavedCursor)
      plat::window::SetCursorPos(x, y);
  }
  if (!r.IsKeyword("MPManager", true) || !gMultiPlayer || !gMultiPlayer->Load(r)) return false;
  StartTacticalAi();
  std::vector<int> npcs;
  if (!LoadActors(&r, list, &npcs)) {
    LogMessage(5, "Saved level: its actors could not be read");
    return false;
  }
  PurgeOverdueDead();
  if (r.IsKeyword("EffectManager", true)) {
    LoadEffectsSection(r);
    const bool hasNext = r.IsKeyword("NextEIUID", true);
    SettleNextEIUID(hasNext, hasNext ? r.ReadInt() : 0);
  }
  if (r.IsKeyword("GroundObjects", true) && m_GroundObjects) LoadGroundObjects(r, *m_GroundObjects);
  if (r.IsKeyword("Mines", true) && m_Mines) {
    // The level's own explosives go; the loaded ones count and arm again.
    ClearPlacedExplosives();
    LoadGroundObjects(r, *m_Mines);
    for (SafeListIter it(*m_Mines); it.Next();)
      if (WorldObject* mine = it.As<WorldObject>()) AdoptLoadedExplosive(mine);
  }
  RaiseQuestEvent("It's time to load small covers");
  if (r.IsKeyword("SmallCovers", true)) SerializeSceneObjects(r);
  if (r.IsKeyword("m_Objects", true) && m_Objects && !LoadWorldObjects(r, *m_Objects))
    LogMessage(5, "Saved level: its loose objects are damaged; those read stay");
  if (!TheAutoCamera().LoadQueue(r)) LogMessage(4, "Saved level: its camera events are dropped");
  // A damaged link is logged; the AI's section may still follow.
  LoadSquadLinks(r);
  // A sector block holds the AI's groups only.
  if (r.IsKeyword("AISection", false)) LoadAiSection(r, list == nullptr);
  r.FindKeyword("EndOfLevel", false);
  ResolveGamePendingRefs(true);
  SettleSectorCharacters(npcs, list == nullptr);
  r.IsKeyword("EndOfLevel", true);
  // Every actor stands in its read pose before the first frame.
  for (int i = 0; ZMonster* a = LiveActor(i); ++i)
    if (a->m_Model) a->UpdateTransform(true);
  return true;
}

void GameApplication::PurgeOverdueDead() {
  if (!m_DeadActors) return;
  std::vector<ZMonster*> overdue;
  for (SafeListIter it(*m_DeadActors); it.Next();) {
    ZMonster* a = AsActor(it.As<WorldObject>());
    if (!a) continue;
    // Each body lies for one to two game days after the death.
    const float r = RandomFloat();
    if (a->m_Vitals.TimeIAmDead > 0 && a->m_Vitals.TimeIAmDead > (r + 1) * kSecondsPerDay && !FindCharacterByActor(a))
      overdue.push_back(a);
  }
  for (ZMonster* a : overdue) {
    m_DeadActors->Remove(static_cast<WorldObject*>(a));
    delete a;
  }
  if (!overdue.empty()) LogInfo("Loaded level: %zu long-dead bodies removed", overdue.size());
}

void GameApplication::SettleSectorCharacters(const std::vector<int>& npcs, bool sectorBlock) {
  const int current = CurrentSector();
  for (int gumid : npcs) {
    if (CharacterEntry* e = FindCharacterByGUMID(gumid)) {
      // It walked out of this sector while the player was elsewhere: it
      // leaves the level again, as it did then.
      if (e->sector == current) continue;
      const auto rec = std::find_if(e->sectorRecords.begin(), e->sectorRecords.end(),
                                    [current](const SectorData& d) { return d.sector == current; });
      if (rec == e->sectorRecords.end()) continue;
      e->sectorRecords.erase(rec);
      const int elsewhere = e->sector;
      e->sector = current;
      e->LeaveSector(true);
      e->sector = elsewhere;
    } else if (std::any_of(DeadMonsterList().begin(), DeadMonsterList().end(),
                           [gumid](const DeadMonsterRecord& d) { return d.GUMID == gumid; })) {
      // It died elsewhere since.
      if (ZMonster* a = FindMonsterByGUMID(gumid, false)) a->ResetState(true, false);
    }
  }
  FreeSightTable();
  BuildSightTable();
  if (!sectorBlock || !gMultiPlayer) return;
  for (const auto& e : GMList())
    if (e->actor && e->sector == current && e->actor->SideIndex == ZMonster::kNoSideIndex)
      gMultiPlayer->AssignToSide(e->actor);
  ::RecomputeRelations();
}

void GameApplication::LoadGame(const char* pathArg) {
  const auto started = std::chrono::steady_clock::now();
  const std::string path = pathArg ? pathArg : "";
  RecoverSaveFolder("Saves");
  std::vector<std::uint8_t> bytes;
  if (path.empty() || !plat::fs::ReadWhole(path, bytes)) {
    LogMessage(5, "Load %s: unreadable", path.c_str());
    ShowSaveProblem(GetLocalString(948, "The save could not be read."), path);
    return;
  }
  const std::string text = DescrambledSaveText(bytes);
  const SplitSave split = SplitSaveText(text);
  {
    // The version is answered before anything changes.
    TextReader peek(split.main.data(), split.main.size(), false);
    if (!peek.IsKeyword("Version", true)) {
      LogMessage(5, "Load %s: no save", path.c_str());
      ShowSaveProblem(GetLocalString(948, "The save could not be read."), path);
      return;
    }
    const std::string version = peek.ReadQuoted();
    if (version != kSaveVersion) {
      const std::string question = std::string(GetLocalString(513, "The save was made by version")) + " " + version +
                                   ".\n" + GetLocalString(514, "This is version") + " " + kSaveVersion + ".\n" +
                                   GetLocalString(515, "Load it anyway?");
      if (!AskSaveQuestion(question.c_str())) {
        LogMessage(5, "Load %s: version \"%s\" refused; the game goes on", path.c_str(), version.c_str());
        return;
      }
    }
  }
  WriteStore(kSectorStorePath, split.sectors);
  WriteStore(kActorStorePath, split.actors);
  UnloadLevel();
  ResetWorld();
  // Only the tutorial rests the computer sides.
  TheTacticalAi().m_Disabled = false;
  PendingLoadScope pending;
  TextReader r(split.main.data(), split.main.size(), false);
  r.NameMemory(path);
  r.SkipKeyword("Version");
  r.ReadQuoted();
  Cheats().used = r.IsKeyword("WasDirtyCheat", true);
  r.SkipKeyword("GameType");
  GameKind kindRead = GameKind::Campaign;
  if (!GameKindFromNumber(r.ReadInt(), &kindRead)) kindRead = GameKind::Campaign;
  if (kindRead == GameKind::Multiplayer) kindRead = GameKind::Campaign;
  SetGameType(kindRead);
  if (r.IsKeyword("GameComplexity", true))
    for (int& f : ComplexityFlags) f = r.ReadInt() != 0;
  if (r.IsKeyword("GCType", true)) {
    const int gc = r.ReadInt();
    if (gc >= 0 && gc <= 3) GameComplexity = gc;
  }
  if (r.IsKeyword("CurrentGameLevel", true)) TheQuestFlags().CurrentGameLevel = r.ReadInt();
  if (r.IsKeyword("MaxCivilians", true)) r.ReadInt();
  if (r.IsKeyword("CombatSquadID", true)) TheQuestFlags().CombatSquadID = r.ReadInt();
  if (r.IsKeyword("CanLeaveCurrentSector", true)) TheQuestFlags().CanLeaveCurrentSector = r.ReadInt();
  r.SkipKeyword("GameState");
  const int frame = r.ReadInt();
  r.SkipKeyword("HUDState");
  const int screen = r.ReadInt();
  if (r.IsKeyword("Pauser", true)) m_Pauser.Load(r);
  if (r.IsKeyword("TimeManager", true) && gTimeManager) gTimeManager->Load(r);
  if (r.IsKeyword("TimeBeforeSwitchToPaused", true)) m_TimeBeforeSwitchToPaused = r.ReadFloat();
  if (r.IsKeyword("DoFlash", true)) m_DoFlash = r.ReadInt() != 0;
  // A camera flight in progress: read once the level (and the camera's
  // bounds) stands, like the camera itself.
  std::string flightBlock;
  if (r.IsKeyword("AutoMovement", true) && r.ReadInt() == 1 && r.IsKeyword("CamCheckPoints", true)) {
    const std::uint64_t from = r.Consumed();
    TacticalCamera scratchCamera = TheTacticalCamera();
    CameraPath scratch(scratchCamera);
    if (scratch.Load(r))
      flightBlock.assign(split.main.substr(from, r.Consumed() - from));
    else
      LogMessage(4, "Load %s: its camera flight is damaged; the camera stays still", path.c_str());
  }
  bool hasCamera = false;
  std::string cameraBlock;
  if (r.IsKeyword("Camera", false)) {
    // Read once the level (and with it the camera's bounds) stands.
    const std::uint64_t from = r.Consumed();
    TacticalCamera scratch = TheTacticalCamera();
    LoadTacticalCamera(scratch, r);
    cameraBlock.assign(split.main.substr(from, r.Consumed() - from));
    hasCamera = true;
  }
  LoadQuestState(r, path);
  if (r.IsKeyword("GlobalSides", false)) LoadGlobalSides(r);
  if (r.IsKeyword("ConsoleInfo", false)) TheConsoleInfo().Load(r);
  // The characters: the new list becomes the game's once their actors are read.
  CharacterEntries characters;
  if (r.IsKeyword("AllMonsters", true)) LoadCharacterList(r, characters);
  if (r.IsKeyword("AllDeadMonsters", true)) LoadDeadCharacters(r, DeadMonsterList());
  // Older saves only: the sided characters are marked once their actors stand.
  const std::vector<std::string> npcsWithSide = ReadNpcWithSideList(r);
  // Whatever else stands before the level is passed over.
  while (!r.AtEnd() && !r.IsKeyword("SavedLevel", false) && !r.IsKeyword("NextGUMID", false)) r.SkipToken();
  bool levelOk = true;
  if (r.IsKeyword("SavedLevel", true))
    levelOk = LoadLevel(r, &characters, false);
  else
    LoadActors(nullptr, &characters, nullptr);
  if (!levelOk) {
    LogMessage(5, "Load %s: its level section is damaged; the game ends here", path.c_str());
    ShowSaveProblem(GetLocalString(948, "The save could not be read."), path);
    UnloadLevel();
    ResetWorld();
    ScreenManager::Open(ScreenId::MainMenu);
    return;
  }
  m_CameraPath.reset();
  if (!flightBlock.empty() && CurrentWorld()) {
    auto flight = std::make_unique<CameraPath>(TheTacticalCamera());
    TextReader fr(flightBlock.data(), flightBlock.size(), false);
    if (flight->Load(fr) && !flight->Empty()) m_CameraPath = std::move(flight);
  }
  if (hasCamera && HasTacticalCamera()) {
    TextReader cam(cameraBlock.data(), cameraBlock.size(), false);
    LoadTacticalCamera(TheTacticalCamera(), cam);
  }
  if (r.IsKeyword("NextGUMID", true)) NextGUMID = r.ReadInt();
  if (r.IsKeyword("NextOtherGUID", true)) NextOtherGUID = r.ReadInt();
  // The strategic map, once the character list it names stands.
  if (r.IsKeyword("StrategicMap", false) && !LoadStrategicMap(r))
    while (!r.AtEnd() && !r.IsKeyword("EndOfStrategicMap", true)) r.SkipToken();
  // The screen the save was made on (a tactical one only with its level).
  if (screen == int(ScreenId::MainHud) || screen == int(ScreenId::Trade) || screen == int(ScreenId::Save)) {
    if (CurrentWorld()) ScreenManager::Open(ScreenId::MainHud);
  } else if (screen == int(ScreenId::StrategicMap)) {
    ScreenManager::Open(ScreenId::StrategicMap);
  } else if (screen == int(ScreenId::PersonalInfo)) {
    ScreenManager::Open(ScreenId::PersonalInfo);
  }
  if (r.IsKeyword("Economy", true) && !GetEconomy()->Load(r)) {
    // Refused whole (logged): the economy stays as the definition made it,
    // and the rest of the save is read from its next section.
    while (!r.AtEnd() && !r.IsKeyword("GameStats", false) && !r.IsKeyword("MainCharDescr", false) &&
           !r.IsKeyword("SkillHighlighter", false) && !r.IsKeyword("MainSelected", false))
      r.SkipToken();
  }
  ResolveGamePendingRefs(false);
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) SettleLoadedActor(*a);
  MarkNpcsWithSide(npcsWithSide);
  if (r.IsKeyword("GameStats", true)) {
    TheGameStats().Load(r);
    ++TheGameStats().LoadsCount;
  }
  LoadMainCharacter(r);
  if (r.IsKeyword("SkillHighlighter", false)) TheSkillHighlighter().Load(r);
  ZMonster* selected = nullptr;
  if (r.IsKeyword("MainSelected", true)) selected = FindMonsterByGUMID(r.ReadInt(), true);
  if (!selected && gMultiPlayer && gMultiPlayer->SideCount() > 0)
    if (GameSide* s = gMultiPlayer->Side(0))
      if (s->m_Members.Head()) selected = AsActor(static_cast<WorldObject*>(s->m_Members.Head()->value));
  if (selected) {
    SetMainSelected(selected);
    selected->Select(true);
  }
  // The save a recording starts from: its playback opens once the level is ready.
  const bool startPlaying = r.IsKeyword("Special", true) && r.ReadToken() == "Start_Playing";
  SetGameInProgress();
  m_SetupState = 2;
  m_RunningCommand = -1;
  if (frame == int(FrameMode::Tactical) && (screen == 0 || screen == 5 || screen == 9) && CurrentWorld())
    SetGameState(ScreenId::MainHud, FrameMode::Tactical);
  if (CurrentWorld()) TellSquadsInSector(CurrentSector());
  // A multiplayer save plays on as a campaign game.
  if (gMultiPlayer) gMultiPlayer->m_MatchPhase = 2;
  // A loaded game starts in hard pause.
  m_Pauser.SetPause(false);
  m_Pauser.SetSystemPause(false);
  m_Pauser.SetHardPause(true);
  for (int i = 0; ZMonster* a = LiveActor(i); ++i) a->UpdateTransform(true);
  // The autosave span runs from the loaded clock.
  ResetAutoSaveClock();
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  LogInfo("Load %s: %zu bytes, %.1f ms, loaded", path.c_str(), bytes.size(), ms);
  if (startPlaying) TheRecorder().OpenRecording(false);
}

// ---- fast saves and autosaves ----

namespace {

AutoSaveClock g_autoSaveClock;

GameDate ClockDate() {
  GameDate d;
  if (gTimeManager) {
    d.year = gTimeManager->m_Year;
    d.month = gTimeManager->m_Month;
    d.day = gTimeManager->m_Day;
    d.hour = gTimeManager->m_Hour;
    d.minute = gTimeManager->m_Minute;
  }
  return d;
}

constexpr int kControllerModeNoSaving = 10;

}  // namespace

bool GameApplication::CanSave() const {
  if (!IsGameInProgress()) return false;
  const GameKind type = GameType();
  if (type == GameKind::Tutorial || type == GameKind::Multiplayer) return false;
  if (int(HUDState) == 26 || int(HUDState) == 14) return false;
  return ControllerModeNow() != kControllerModeNoSaving;
}

bool GameApplication::FastSave() {
  if (GameState == FrameMode::Menus || !CanSave()) return false;
  CaptureBackBuffer(true, true);
  return SaveGame("Fast Save", nullptr, 2, true) == 1;
}

bool GameApplication::FastLoad() {
  if (ControllerModeNow() == kControllerModeNoSaving) return false;
  const std::string name = NewestFastSave();
  if (!plat::fs::IsFile("Saves\\" + name)) {
    LogMessage(4, "Fast load: no fast save to load");
    return false;
  }
  return LoadGameByName(name.c_str());
}

bool GameApplication::WriteAutoSave(const char* title) {
  if (!CanSave()) return false;
  CaptureBackBuffer(true, true);
  return SaveGame(title, nullptr, 1, true) == 1;
}

void GameApplication::AutoSaveTick() {
  if (!g_autoSaveClock.started) TickAutoSaveClock(g_autoSaveClock, ClockDate(), gConfig.ASInterval);
  // The fight's span follows every frame, whether or not autosaves are on:
  // the squad under fire starts it (the music hears of each shot at the
  // squad and forgets it within a second), enemies in sight or more fire
  // hold it, and half a minute of quiet game time ends it.
  const bool fire = gMusicManager && gMusicManager->underFire;
  const bool seen = gMusicManager && gMusicManager->enemiesSeen;
  const bool combat = TickCombatSpan(g_autoSaveClock.combat, fire, seen, gTimeManager ? gTimeManager->m_GameStep : 0);
  if (GameType() == GameKind::Tutorial || !gConfig.ASEnable) return;
  const AutoSaveStep timed = TickAutoSaveClock(g_autoSaveClock, ClockDate(), gConfig.ASInterval);
  if (timed == AutoSaveStep::Save) WriteAutoSave("Auto Save");
  if (timed != AutoSaveStep::None) return;
  // The fight's start and its end save when the options ask for it.
  const CombatSave edge = TickCombatAutoSave(g_autoSaveClock, ClockDate(), combat);
  if ((edge == CombatSave::Start && gConfig.ASOnCombat) || (edge == CombatSave::End && gConfig.ASOnCombatEnd))
    WriteAutoSave("Combat Auto Save");
}

void GameApplication::ResetAutoSaveClock() {
  g_autoSaveClock = AutoSaveClock{};
  TickAutoSaveClock(g_autoSaveClock, ClockDate(), gConfig.ASInterval);
}

bool GameApplication::MarkAutoSaveDue() {
  if (!g_autoSaveClock.started) TickAutoSaveClock(g_autoSaveClock, ClockDate(), gConfig.ASInterval);
  if (AutoSaveIntervalHours(gConfig.ASInterval) == 0) return false;
  MarkBackOneInterval(g_autoSaveClock, gConfig.ASInterval);
  return true;
}
