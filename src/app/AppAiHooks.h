// The shell's calls into the tactical AI: whether it runs, whether a side
// needs it every frame, its tick and its clean-up. The shell's other entries
// (trade, strategic map, saves, multiplayer) keep their logged defaults.
#pragma once
#include "app/Hooks.h"

class AppShellHooks : public ShellHooks {
 public:
  static AppShellHooks& Instance();
  // False under `dev_ai off`.
  bool IsTacticalAiEnabled() override;
  bool AnySideNeedsAiEveryFrame() override;
  // Not on the recorder panel nor while the main actor rehearses orders.
  void TickTacticalAi(float game) override;
  void FreeTacticalAi() override;
};
