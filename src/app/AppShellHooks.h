// The shell's table: the entries the game answers (the tactical AI, the
// saves); the others wait for their subsystems and answer their logged
// defaults.
#pragma once
#include "app/Hooks.h"

class AppShellHooks : public ShellHooks {
 public:
  static AppShellHooks& Instance();
  // The tactical AI (AppAiHooks.cpp). False under `dev_ai off`.
  bool IsTacticalAiEnabled() override;
  bool AnySideNeedsAiEveryFrame() override;
  // Not on the recorder panel nor while the main actor rehearses orders.
  void TickTacticalAi(float game) override;
  void FreeTacticalAi() override;
  // The saves (AppShellHooks.cpp).
  bool CanSave() override;
  void AutoSaveTick() override;
  bool SaveGame(const char* name, int slotKind) override;
  void LoadGame(const char* path) override;
  // The new game's sequence needs the strategic map: the demo level stands in.
  void RunNewGame() override;
};
