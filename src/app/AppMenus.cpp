// The front end's hooks: the application's side of the main menu and the
// campaign's start.
#include "app/AppMenus.h"

#include <string>
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "app/AppActorHooks.h"
#include "app/AppConsoleHost.h"
#include "app/AppControllerHooks.h"
#include "app/AppMatchStats.h"
#include "app/AppRecorder.h"
#include "app/AppScenario.h"
#include "app/GameApplication.h"
#include "app/TimeManager.h"
#include "core/HookTable.h"
#include "core/Log.h"
#include "menus/HallOfFame.h"
#include "menus/MenuHooks.h"
#include "menus/Menus.h"
#include "menus/OptionsPages.h"
#include "rules/Cheats.h"
#include "strategic/StratSquad.h"
#include "strategic/StrategicWorld.h"
#include "ui/ScreenManager.h"
#include "world/World.h"

namespace {

// Carries the front end's requests into the running game and brings back the answers. The menus
// hold only the MenuHooks interface from GameMenuHooks; its methods forward to the application in
// gApp, to the strategic world or to the match functions. Before gApp exists, a command sent to it
// does nothing and a question about it gets false, zero or empty text. The functions below the
// class keep the one GameStats object behind TheGameStats, which is brought up to the current time
// just before it is filed in the hall of fame. The end of the game goes through gApp too, by its
// game over or straight to the outro screen.
class AppMenuHooks : public MenuHooks {
 public:
  bool IsGameInProgress() override { return gApp && gApp->IsGameInProgress(); }
  bool IsLevelLoaded() override { return CurrentWorld() != nullptr; }
  void ResetWorld() override {
    if (gApp) gApp->ResetWorld();
  }
  void UnloadLevel() override {
    if (gApp) gApp->UnloadLevel();
  }
  void ConfirmQuit() override {
    if (gApp) gApp->ConfirmQuit();
  }
  void StartNewGame() override {
    if (gApp) gApp->StartNewGame();
  }
  void ResetEndOfGame() override {
    // The text in m_GameOverText stays; only the state that EndOfGameState reports goes back to
    // zero.
    if (gApp) gApp->m_VideoAfter = 0;
  }
  // The leading colons reach the global function; without them the method would call itself
  // without end.
  bool LocalSideHasMembers() override { return ::LocalSideHasMembers(); }
  bool PlayerSquadInSector() override { return IsSquadInSector(::CurrentSector()); }
  void CaptureCursor(bool on) override { controller_shell::ControllerCapture(on); }
  // The name the player sees of the loaded level's sector.
  const char* CurrentSectorName() override {
    // Null comes back for no strategic world, no such sector or an empty name. Otherwise the
    // pointer leads into the sector's own string, so it must not outlive that string or a change
    // to it.
    const StrategicWorld* w = TheStrategicWorld();
    const SectorInfo* s = w ? w->Sector(::CurrentSector()) : nullptr;
    return s && !s->RealName.empty() ? s->RealName.c_str() : nullptr;
  }
  bool LoadGameByName(const char* file) override { return gApp && gApp->LoadGameByName(file); }
  // The save screen asked its question already: slot kind 3 writes without one.
  bool SaveGame(const char* name, int slotKind) override {
    // Only a result of exactly 1 counts as saved; any other value reaches the menu as false.
    return gApp && gApp->SaveGame(name, nullptr, slotKind, false) == 1;
  }
  bool WriteGamePicture(const char* path) override {
    // Writes the picture captured earlier and takes no new one, so with an empty buffer it fails.
    return gApp && !gApp->m_Capture.buffer.empty() && gApp->SaveCaptureJpeg(path);
  }
  int EndOfGameState() override { return gApp ? gApp->m_VideoAfter : 0; }
  // The pointer is good only until m_GameOverText changes, as it does in ShowOutro.
  const char* GameOverText() override { return gApp ? gApp->m_GameOverText.c_str() : ""; }
  void PlayRecording(const char* name) override { PlayRecordingNamed(name ? name : ""); }
  bool IsLocalPlayerOutOfMatch() override { return gMultiPlayer && gMultiPlayer->IsLocalSideOut(); }
  // A client's Start loads the match its host started.
  bool StartMatch() override { return IsNetworkClient() ? LoadHostsMatch() : HostStartMatch(); }
  bool ChooseScenario(const std::string& guidOrName) override { return ::ChooseScenario(guidOrName); }
  void SendChat(const std::string& text) override { ::SendChat(text, false); }
  void ShowMatchStats() override { ShowMatchStatsNow(); }
};

}  // namespace

MenuHooks& GameMenuHooks() {
  // Built on the first call and kept until the program ends, so the reference may be stored.
  static AppMenuHooks hooks;
  return hooks;
}

namespace menus_shell {

void ResetGameStats() { TheGameStats() = GameStats{}; }
void ClearGameStats() { TheGameStats().Clear(); }
void CountPause() { ++TheGameStats().Pauses; }

}  // namespace menus_shell

void AppActorHooks::CountGameStat(GameStat stat) { TheGameStats().Count(int(stat)); }

namespace {

bool CaptureForHallOfFame(const char* path) {
  if (!gApp) return false;
  // The capture must come first, since the file is written from what it leaves in the application.
  gApp->CaptureBackBuffer(false, false);
  return gApp->SaveCaptureBmp(path);
}

// The hero (GUMID 0), else nobody: the finishing date stands in.
std::string HallOfFameName() {
  // Used cheats win over the hero's name, so this test stands before the search.
  if (Cheats().used) return "CHEATER";
  for (int i = 0; ZMonster* a = LiveActor(i); ++i)
    if (a->GUMID == 0) return a->Name;
  return "";
}

}  // namespace

void menus_shell::FileHallOfFameEntry() {
  GameStats& s = TheGameStats();
  // Brings the shared statistics up to the present before they are filed; without a time manager
  // they go in as they stand.
  if (gTimeManager) s.Update(gTimeManager->m_GlobalTime, gTimeManager->m_GlobalRealTime, 0);
  ::AddHallOfFameEntry(s, HallOfFameName(), FormatLocalDate(true), &CaptureForHallOfFame);
}

bool AppConsoleHost::ShowGameOver(const char* text) {
  if (!gApp) return false;
  gApp->ShowGameOver(text);
  return true;
}

namespace menus_shell {

void ShowOutro(int ending) {
  if (!gApp) return;
  // Set before the screen opens, so that GameOverText already gives the new number: ending 3
  // becomes the text "3".
  gApp->m_GameOverText = std::to_string(ending);
  ScreenManager::Open(ScreenId::Outro);
}

void ShowGameOver(int ending) {
  // The temporary string lives only until the call returns, so the pointer must not be kept beyond
  // it.
  if (gApp) gApp->ShowGameOver(std::to_string(ending).c_str());
}

}  // namespace menus_shell
