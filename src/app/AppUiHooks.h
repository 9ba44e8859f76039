// What the windows and screens ask of the game, answered by the shell: the
// application's run state, frames run from inside a modal loop, the deferred
// screen switch, the game state and the pause record.
#pragma once
#include "game/GameModes.h"
#include "ui/UiHooks.h"

class AppUiHooks : public UiHooks {
 public:
  static AppUiHooks& Instance();

  bool IsAppRunning() override;
  bool IsAppActive() override;
  bool CheckDevice() override;
  void FrameStep() override;
  void PostOpenScreen(ScreenId screen) override;
  bool IsLevelChanging() override;
  void SetGameState(ScreenId screen, FrameMode frameMode) override;

  int PauseBits() override;
  void SetPause(bool on) override;
  void SetHardPause(bool on) override;
  void SetSystemPause(bool on) override;
  void RequestSystemPause(bool on) override;
  // The pause record stays frozen while a modal loop runs.
  void SetModalMarker(bool on) override;

  WorldObject* MainSelectedActor() override;
  void SetMainSelected(WorldObject* actor) override;
  bool IsMainSelectedPlanning() override;
  // Filled by the quests (AppQuestHooks.cpp).
  bool RestartTalk() override;
};
