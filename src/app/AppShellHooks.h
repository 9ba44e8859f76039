// The shell's table: the entries the game answers (the tactical AI, the
// strategic map, the network game); the others wait for their subsystems
// and answer their logged defaults.
#pragma once
#include "app/Hooks.h"

class AppShellHooks : public ShellHooks {
 public:
  static AppShellHooks& Instance();
  // Hard pause stops the main selected actor's graph and going on resumes it (AppGraphHooks.cpp).
  void PauseActionExecutor(bool paused) override;
  // The tactical AI (AppAiHooks.cpp). False under `dev_ai off`.
  bool IsTacticalAiEnabled() override;
  bool AnySideNeedsAiEveryFrame() override;
  // Not on the recorder panel nor while the main actor rehearses orders.
  void TickTacticalAi(float game) override;
  void FreeTacticalAi() override;
  // The strategic map (AppStrategic.cpp): the squads' tick, the HUD's leave
  // button, the map's clock, entering a sector's level afresh.
  void StrategicTick(float game) override;
  // The sector view's placement of level pictures and the key places' signs.
  void LoadSectorMapParams() override;
  void FreeSectorMapParams() override;
  void CreateStrategicNameTable() override;
  void FreeStrategicNameTable() override;
  void LeaveSectorSquads() override;
  void SetStrategicMapIdle() override;
  // After strategic time passed: the member's queue tidied (its walk out of
  // the level kept last), others' members at their queued end, wounds and
  // health caught up; then every member's place and sight made current.
  void CatchUpActorAfterTravel(WorldObject* member, bool localSide) override;
  void FinishTravel() override;
  // The server tells every player the pause state (AppMultiPlayerHooks.cpp).
  void BroadcastPauseState() override;
  // The scenario and its match (AppScenario.cpp).
  void FreeScenario() override;
  bool ScenarioTimeOutPenalty() override;
  bool IsSidePlayerPresent(int side) override;
  // The message pool's kept messages go at shutdown.
  void FreeMultiplayerNodes() override;
  void SyncAllPositions() override;
};
