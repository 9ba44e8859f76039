#include "app/AppShellHooks.h"

#include "app/GameApplication.h"
#include "app/GameState.h"
#include "game/GameModes.h"

AppShellHooks& AppShellHooks::Instance() {
  static AppShellHooks hooks;
  return hooks;
}

bool AppShellHooks::CanSave() { return gApp && gApp->CanSave(); }

void AppShellHooks::AutoSaveTick() {
  if (gApp) gApp->AutoSaveTick();
}

bool AppShellHooks::SaveGame(const char* name, int slotKind) {
  return gApp && gApp->SaveGame(name, nullptr, slotKind, false) == 1;
}

void AppShellHooks::LoadGame(const char* path) {
  if (gApp) gApp->LoadGame(path);
}

void AppShellHooks::RunNewGame() {
  if (gApp) gApp->RunNewGame();
}

void AppShellHooks::RunEnterSector(int sector, bool enemiesSeen) {
  if (gApp) gApp->RunEnterSector(sector, enemiesSeen);
}

void AppShellHooks::UnloadSectorState(int sector) {
  if (gApp) gApp->UnloadSectorState(sector);
}
