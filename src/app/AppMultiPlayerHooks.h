// The side table's calls into the game: the pause record, the game type, the
// dead-actor list, and through the shell hooks the subsystems above.
#pragma once
#include "MultiPlayer/Manager.h"

class AppMultiPlayerHooks : public MultiPlayerHooks {
 public:
  static AppMultiPlayerHooks& Instance();

  void SetActorSide(WorldObject* a, int side) override;
  int ActorSideId(WorldObject* a) override;
  void KillActor(WorldObject* a) override;
  void RemoveFromAiGroup(WorldObject* a) override;
  void RenumberDeadActors(int from, int to) override;
  void OnSideRemovedFromAi(int side) override;
  bool IsMultiplayerGame() override;
  void CopyPauseSideSlot(int from, int to) override;
  void ClearPauseSideSlot(int slot) override;
  void UpdatePauseRealTime(float real) override;
  void ClearSlomoRule() override;
  std::string LastPlayerName() override;
  std::string DefaultPlayerName() override;
  void DispatchMessage(GameMessage& m) override;
  bool IsRecording() override;
  void RecorderTick(float real) override;
  int FacePortraitCount() override;
};
