// The shell's table: the entries the game answers (the saves); the others
// wait for their subsystems and answer their logged defaults.
#pragma once
#include "app/Hooks.h"

class AppShellHooks : public ShellHooks {
 public:
  static AppShellHooks& Instance();
  bool CanSave() override;
  bool SaveGame(const char* name, int slotKind) override;
  void LoadGame(const char* path) override;
  // The new game's sequence needs the strategic map: the demo level stands in.
  void RunNewGame() override;
};
