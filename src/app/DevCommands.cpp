#include "app/DevCommands.h"
#include "MultiPlayer/SideView.h"
#include "app/AppAudio.h"

#include "app/CompositionRoot.h"
#include "app/DevCollision.h"
#include "app/DevModel.h"
#include "app/DevPreview.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "app/ObjectDevCommands.h"
#include "app/SaveDevCommands.h"
#include "app/StrategicDevCommands.h"
#include "app/ZoneDevCommands.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "MultiPlayer/Manager.h"
#include "console/Console.h"
#include "core/HookTable.h"
#include "game/GameModes.h"
#include "platform/window/Window.h"
#include "ui/MessageBox.h"
#include "ui/ScreenManager.h"

namespace {

void DevScreen(int argc, char** argv) {
  if (argc == 1) {
    const ScreenId open = ScreenManager::OpenScreen();
    return ConsolePrintf("%s: screen %d (%s) is open.", argv[0], int(open), ScreenManager::NameOf(open));
  }
  char* end = nullptr;
  const long screen = argc == 2 ? std::strtol(argv[1], &end, 10) : -1;
  if (argc != 2 || !end || end == argv[1] || *end || screen < 0 || screen >= kScreenCount)
    return ConsolePrint("Usage: dev_screen [screen number 0..28]   (none: which is open)");
  // Screens not built yet show their number and name, over the level view too.
  ScreenManager::SetShowScreenNames(true);
  ScreenManager::Open(ScreenId(screen));
  if (ScreenManager::OpenScreen() != ScreenId(screen))
    return ConsolePrintf("%s: screen %ld was not opened (refused, or queued behind a message box).", argv[0], screen);
  ConsolePrintf("%s: screen %ld (%s) is open.", argv[0], screen, ScreenManager::NameOf(ScreenId(screen)));
}

void DevMessageBox(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  if (text.empty()) text = "A test message box. Answer it with the mouse, Enter or Escape.";
  // A box could never be answered without a window.
  if (!plat::window::HasWindow()) return ConsolePrintf("%s: there is no window to show a message box in.", argv[0]);
  // The mouse reaches the box only while the console is out of the way.
  if (gConsole) gConsole->Close();
  const int answer = MessageBoxWindow::Show(text.c_str(), mbYes | mbNo);
  ConsolePrintf("%s: answered %s.", argv[0], answer == mbYes ? "Yes" : answer == mbNo ? "No" : "nothing");
}

// The ordinary commands; cheats stay out of the list, as they stay out of
// Tab completion (each prints its usage when typed without arguments).
void Help(int, char** argv) {
  if (!gConsole) return;
  ConsolePrintf("%s: the commands are %s", argv[0], gConsole->OrdinaryCommandList().c_str());
  ConsolePrint("Variables: DO_DRAW_FPS, CheaterActive ($ shows them). Tab completes a name.");
}

// The hooks that answered their default in this run: those of subsystems not
// built yet are expected; one of a built subsystem is a wiring fault.
void DevHooks(int argc, char** argv) {
  (void)argc;
  // The seams of the composition root first: each one the game fills.
  std::string unfilled;
  for (const Seam& s : kSeams)
    if (s.filled && !IsSeamFilledByGame(s.name).value_or(false)) unfilled += std::string(" ") + std::string(s.name);
  if (unfilled.empty())
    ConsolePrintf("%s: %zu seams, every one filled by the game.", argv[0], std::size(kSeams));
  else
    ConsolePrintf("%s: NOT FILLED (seams):%s", argv[0], unfilled.c_str());
  const std::vector<UnconnectedHook> hooks = UnconnectedHooks();
  if (hooks.empty()) return ConsolePrintf("%s: every hook asked this run was connected.", argv[0]);
  int faults = 0;
  for (const UnconnectedHook& h : hooks) {
    const bool built = IsBuiltSubsystem(h.waitsFor);
    faults += built;
    ConsolePrintf("%s%s: waits for %s; answered %s, %ld time%s (%s)", built ? "NOT CONNECTED " : "", h.hook.c_str(),
                  SubsystemName(h.waitsFor), h.answer.c_str(), h.count, h.count == 1 ? "" : "s", h.table.c_str());
  }
  ConsolePrintf("%s: %zu hook%s answered a default; %d of a built subsystem.", argv[0], hooks.size(),
                hooks.size() == 1 ? "" : "s", faults);
}

// The pause record from the console: what pauses the game, and a way out of
// a pause the player cannot see the end of.
void DevPause(int argc, char** argv) {
  if (!gApp) return ConsolePrintf("%s: there is no game.", argv[0]);
  Pauser& p = gApp->m_Pauser;
  const std::string what = argc == 2 ? argv[1] : "";
  if (argc > 2 || (argc == 2 && what != "on" && what != "off" && what != "hard"))
    return ConsolePrint("Usage: dev_pause [on|off|hard]   (off ends the pause and the hard pause)");
  if (what == "off") {
    p.RequestHardPause(false);
    p.RequestPause(false);
  } else if (what == "on") {
    p.RequestPause(true);
  } else if (what == "hard") {
    p.RequestHardPause(true);
  }
  ConsolePrintf("%s: pause %s, hard pause %s, system pause %s.", argv[0], p.m_Pause ? "on" : "off",
                p.m_HardPause ? "on" : "off", p.m_SystemPause ? "on" : "off");
  // In a match: what is left of this side's pause time.
  const int local = LocalSideIndex();
  if (IsMultiplayerGame() && gMultiPlayer->m_MatchPhase == 2 && local >= 0 && local < kMaxSides)
    ConsolePrintf("%s: pause time left %.1f s of %.1f s.", argv[0], double(std::max(0.0f, p.m_Sides[local].remaining)),
                  double(p.m_Sides[local].initialTime));
}

}  // namespace

void RegisterDeveloperCommands(Console& console) {
  console.RegisterCommand(Help, "help", false);
  // Jumping between screens may skip parts of a game: it counts as a cheat.
  console.RegisterCommand(DevScreen, "dev_screen", true);
  console.RegisterCommand(DevMessageBox, "dev_msgbox", true);
  console.RegisterCommand(DevHooks, "dev_hooks", true);
  console.RegisterCommand(DevPause, "dev_pause", true);
  RegisterCollisionDevCommands(console);
  RegisterModelDevCommands(console);
  RegisterPreviewDevCommands(console);
  RegisterObjectDevCommands(console);
  RegisterLevelDevCommands(console);
  RegisterItemDevCommands(console);
  RegisterZoneDevCommands(console);
  RegisterStrategicDevCommands(console);
  RegisterAudioDevCommands(console);
  RegisterSaveDevCommands(console);
}
