#include "app/AppShellHooks.h"

#include "app/AppMenus.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "game/GameModes.h"

AppShellHooks& AppShellHooks::Instance() {
  static AppShellHooks hooks;
  return hooks;
}

bool AppShellHooks::CanSave() {
  if (!gApp || !gApp->IsGameInProgress()) return false;
  const GameKind type = GameType();
  if (type == GameKind::Tutorial || type == GameKind::Multiplayer) return false;
  return int(HUDState) != 26 && int(HUDState) != 14;
}

bool AppShellHooks::SaveGame(const char* name, int slotKind) {
  return gApp && gApp->SaveGame(name, nullptr, slotKind, false) == 1;
}

void AppShellHooks::LoadGame(const char* path) {
  if (gApp) gApp->LoadGame(path);
}

void AppShellHooks::RunNewGame() { menus_shell::NewGameWithoutSaves(); }
