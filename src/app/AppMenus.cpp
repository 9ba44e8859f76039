// The front end's hooks: the application's side of the main menu and the
// campaign's start, and the new game's interim answer until saves exist.
#include "app/AppMenus.h"

#include "MultiPlayer/SideView.h"
#include "app/AppShellHooks.h"
#include "app/GameApplication.h"
#include "app/LevelEntry.h"
#include "core/HookTable.h"
#include "core/Log.h"
#include "menus/MenuHooks.h"
#include "menus/Menus.h"
#include "menus/OptionsPages.h"
#include "world/World.h"

namespace {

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
    if (gApp) gApp->m_VideoAfter = 0;
  }
  bool LocalSideHasMembers() override { return ::LocalSideHasMembers(); }
};

AppMenuHooks g_menuHooks;

}  // namespace

// The campaign's first sector is built by the saves' new-game sequence. Until
// that exists the seam answers with the demo level and its scene, so that a
// new game reaches a fight; it stays listed by dev_hooks as waiting for saves.
void AppShellHooks::RunNewGame() {
  NoteUnconnectedHook("ShellHooks", "RunNewGame", Subsystem::Saves, "the DEMO level");
  if (!EnterLevelWithScene("DEMO")) LogMessage(5, "The new game could not enter the DEMO level");
}

// The display's gamma ramp of the options (at start-up and while the System
// page moves it).
void AppShellHooks::ApplyGammaRamp() { ::ApplyGammaRamp(); }
bool AppShellHooks::GammaPreviewActive() { return GammaChanged(); }

void ConnectMenus() {
  SetMenuHooks(&g_menuHooks);
  RegisterMenuScreens();
}

void DisconnectMenus() { SetMenuHooks(nullptr); }
