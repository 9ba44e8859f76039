/*
 * Passes the user interface's queries and requests on to the global application object and to free
 * functions for game state and selection. While gApp is null, the members that use it answer false
 * or 0 and drop requests. The object keeps no state of its own: pause flags live in gApp's
 * m_Pauser, which the setters change and PauseBits reads back.
 */
#include "app/AppUiHooks.h"

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "game/GameModes.h"

AppUiHooks& AppUiHooks::Instance() {
  static AppUiHooks hooks;
  return hooks;
}

bool AppUiHooks::IsAppRunning() { return gApp && gApp->m_Running; }

bool AppUiHooks::IsAppActive() { return gApp && gApp->m_Active; }

bool AppUiHooks::CheckDevice() { return gApp && gApp->CheckDevice(); }

void AppUiHooks::FrameStep() {
  if (gApp) gApp->ModalFrame();
}

void AppUiHooks::PostOpenScreen(ScreenId screen) {
  if (gApp) gApp->PostCommand(acOpenScreen, int(screen));
}

bool AppUiHooks::IsLevelChanging() { return gApp && gApp->IsLevelChanging(); }

// The leading :: picks the free function; without it the member would call itself without end.
void AppUiHooks::SetGameState(ScreenId screen, FrameMode frameMode) { ::SetGameState(screen, frameMode); }

// Packs three independent flags into one mask: m_Pause and m_SystemPause set without m_HardPause
// give 1 | 4 = 5.
int AppUiHooks::PauseBits() {
  if (!gApp) return 0;
  const Pauser& p = gApp->m_Pauser;
  return (p.m_Pause ? 1 : 0) | (p.m_HardPause ? 2 : 0) | (p.m_SystemPause ? 4 : 0);
}

void AppUiHooks::SetPause(bool on) {
  if (gApp) gApp->m_Pauser.SetPause(on);
}

void AppUiHooks::SetHardPause(bool on) {
  if (gApp) gApp->m_Pauser.SetHardPause(on);
}

void AppUiHooks::SetSystemPause(bool on) {
  if (gApp) gApp->m_Pauser.SetSystemPause(on);
}

void AppUiHooks::RequestSystemPause(bool on) {
  if (gApp) gApp->m_Pauser.RequestSystemPause(on);
}

void AppUiHooks::SetModalMarker(bool on) {
  if (gApp) gApp->m_Pauser.m_Frozen = on;
}

WorldObject* AppUiHooks::MainSelectedActor() { return MainSelected(); }

void AppUiHooks::SetMainSelected(WorldObject* actor) { ::SetMainSelected(AsActor(actor)); }

bool AppUiHooks::IsMainSelectedPlanning() { return ::IsMainSelectedPlanning(MainSelected()); }
