// The deferred command queue: work that must not run in the middle of a frame
// (entering and leaving sectors, new and loaded games, removing actors,
// switching screens from a modal loop) runs here, between frames.
#include <algorithm>
#include <cstring>

#include <vector>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "app/AppHudHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/Hooks.h"
#include "app/Questions.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "core/Utility.h"
#include "game/GameModes.h"
#include "platform/fs/FileSystem.h"
#include "quest/QuestEvents.h"
#include "save/SaveName.h"
#include "strategic/CharacterList.h"
#include "strategic/StrategicWorld.h"
#include "ui/ScreenManager.h"
#include "world/World.h"

namespace {

// The save path buffer of the original load path: "Saves\" + name must fit.
constexpr std::size_t kSavePathCapacity = 300;

}  // namespace

void AppCommand::Free() {
  killRecord.reset();
  text.clear();
}

AppCommand* GameApplication::PostCommand(int type, int arg) {
  auto cmd = std::make_unique<AppCommand>();
  cmd->type = type;
  cmd->arg = arg;
  AppCommand* raw = cmd.get();
  m_Commands.push_back(std::move(cmd));
  return raw;
}

void GameApplication::RemoveCommands(int type, int arg) {
  for (auto it = m_Commands.begin(); it != m_Commands.end();) {
    if ((*it)->type == type && (*it)->arg == arg) {
      (*it)->Free();
      it = m_Commands.erase(it);
    } else {
      ++it;
    }
  }
}

void GameApplication::ClearCommands() {
  for (auto& c : m_Commands) c->Free();
  m_Commands.clear();
}

namespace {

bool ListHolds(SafeList* l, WorldObject* a) { return l && l->Contains(a); }

// An actor pointer posted during a frame is only used while something of the
// level still knows it.
bool IsKnownActor(GameApplication& app, WorldObject* a) {
  if (!a) return false;
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      if (gMultiPlayer->Side(s)->HasMember(a)) return true;
  return ListHolds(app.m_DeadActors, a) || ListHolds(app.m_Objects, a);
}

void RemoveActorFromLevel(GameApplication& app, WorldObject* actor) {
  // Only a pointer the level still holds is looked at as an actor.
  ZMonster* a = IsKnownActor(app, actor) ? AsActor(actor) : nullptr;
  if (!a) {
    LogMessage(5, "Removal of an actor that the level no longer holds skipped");
    return;
  }
  // A character leaves its sector, its record stored.
  if (CharacterEntry* e = FindCharacterByActor(a)) {
    e->LeaveSector(true);
    return;
  }
  // Out of its side and every list first, so nothing walks a deleted actor.
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      if (gMultiPlayer->Side(s)->HasMember(actor)) gMultiPlayer->RemoveMember(s, actor);
  for (SafeList* l : {app.m_Objects, app.m_DeadActors, app.m_GroundObjects, app.m_Mines, app.m_SmallCovers})
    while (l && l->Remove(actor)) {
    }
  if (MainSelected() == a) SetMainSelected(nullptr);
  a->ResetState(true, false);
  delete a;
}

// The actors that stay with the sector: those of no character entry, alive
// on a side or dead, are deleted with it.
void UnloadActorsOfSector(GameApplication& app) {
  std::vector<ZMonster*> gone;
  senses::ForEachActor([&](ZMonster* a) {
    if (!FindCharacterByActor(a)) gone.push_back(a);
  });
  if (app.m_DeadActors)
    for (SafeListIter it(*app.m_DeadActors); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) gone.push_back(a);
  // Out of every list first: a release looks at the other actors.
  for (ZMonster* a : gone) {
    if (MainSelected() == a) SetMainSelected(nullptr);
    if (gMultiPlayer) gMultiPlayer->RemoveMember(a->SideIndex, a);
    if (app.m_DeadActors) app.m_DeadActors->Remove(static_cast<WorldObject*>(a));
    if (app.m_Objects) app.m_Objects->Remove(static_cast<WorldObject*>(a));
  }
  for (ZMonster* a : gone) delete a;
}

}  // namespace

void GameApplication::ProcessCommands() {
  while (!m_Commands.empty()) {
    std::unique_ptr<AppCommand> cmd = std::move(m_Commands.front());
    m_Commands.pop_front();
    m_RunningCommand = cmd->type;
    bool endPass = false;
    switch (cmd->type) {
      case acClearQueue:
        ClearCommands();
        endPass = true;
        break;
      case acLeaveSector:
        ClearCommands();
        LeaveSector();
        endPass = true;
        break;
      case acActorDied:
        // The kill record stays the command's and goes with it.
        if (ZMonster* actor = FindMonsterByGUMID(cmd->arg, true))
          actor->Die(cmd->killRecord ? &*cmd->killRecord : nullptr);
        break;
      case acRemoveActor:
        RemoveActorFromLevel(*this, cmd->actor);
        break;
      case acQuestEvent:
        if (CurrentWorld()) ::RaiseQuestEvent(cmd->text.c_str());
        break;
      case acOpenScreen:
        ScreenManager::Open(ScreenId(cmd->arg));
        break;
      case acNoAction:
        break;
      case acEnterSector:
      case acNewGame:
      case acLoadGame:
        if (cmd->type == acEnterSector) {
          // Quest events and squad notes queued behind the move wait for the next pass.
          for (auto it = m_Commands.begin(); it != m_Commands.end();) {
            if ((*it)->type == acQuestEvent || (*it)->type == acNoAction) {
              ++it;
            } else {
              (*it)->Free();
              it = m_Commands.erase(it);
            }
          }
        } else {
          ClearCommands();
        }
        m_HideLevel = true;
        RunLoadingPump(0);
        m_HideLevel = false;
        if (cmd->type == acLoadGame) {
          // The save is read and its version answered first: a save that
          // cannot be loaded leaves the running game as it was.
          LoadGame(cmd->text.c_str());
          endPass = true;
          break;
        }
        UnloadLevel();
        if (cmd->type == acEnterSector) {
          RunEnterSector(static_cast<int>(cmd->value), cmd->flag != 0);
        } else {
          ResetWorld();
          RunNewGame();
        }
        endPass = true;
        break;
      default:
        LogMessage(5, "Deferred command of unknown type %d dropped", cmd->type);
        break;
    }
    cmd->Free();
    if (endPass) break;
  }
  m_RunningCommand = -1;
}

void GameApplication::PostLeaveSector() { PostCommand(acLeaveSector); }

void GameApplication::LeaveSector() {
  UnloadSectorState(::CurrentSector());
  UnloadActorsOfSector(*this);
  m_RunningCommand = acEnterSector;
  UnloadLevel();
  m_RunningCommand = -1;
  ScreenManager::Open(ScreenId::StrategicMap);
  if (!CurrentWorld()) Hooks().SetStrategicMapIdle();
  controller_shell::ControllerSetMode(9);
}

void GameApplication::EnterSector(int sector, bool flag) {
  AppCommand* c = PostCommand(acEnterSector);
  c->value = sector;
  c->flag = flag ? 1 : 0;
  if (CurrentWorld()) {
    UnloadSectorState(::CurrentSector());
    UnloadActorsOfSector(*this);
  }
}

void GameApplication::StartNewGame() {
  m_Pauser.ClearAll();
  PostCommand(acNewGame);
  hud_shell::SetMessageLogLayout();
  TruncateFile("Saves\\Temp.sav");
  TruncateFile("Saves\\Actors.sav");
  if (!IsMultiplayerGame() && gMultiPlayer) gMultiPlayer->SetNetworkMode(NetworkRole::Local);
}

bool GameApplication::LoadGameByName(const char* name) {
  // The name comes from a list of saves or the console: its ".dsc" or
  // ".sav" is dropped, and what is left passes the one save-name check.
  const std::string n = SaveNameFromListed(name ? name : "");
  std::string why;
  if (!IsValidSaveName(n, &why)) {
    LogMessage(5, "Load refused: \"%s\" is not a save name (%s)", name ? name : "", why.c_str());
    return false;
  }
  std::string path = "Saves\\" + n + ".sav";
  if (path.size() >= kSavePathCapacity) {
    LogMessage(5, "Load refused: save name of %zu bytes is too long", n.size());
    return false;
  }
  if (!plat::fs::IsFile(path)) {
    ShowMessage("Could not find save file", path.c_str());
    return false;
  }
  SetGameType(GameKind::Campaign);
  AppCommand* c = PostCommand(acLoadGame);
  c->text = path;
  m_Pauser.ClearAll();
  return true;
}
