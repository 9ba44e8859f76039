// What the actors' senses ask of the game above them: the controller and
// its camera, the ground window, smoke, the pause record and the clock, and
// the pocket copies of order planning. The game's one table of sense hooks,
// installed by ConnectGame.
#pragma once
#include "Monster/senses/SenseHooks.h"

class AppSenseHooks : public SenseHooks {
 public:
  static AppSenseHooks& Instance();

  bool ControllerPlanning() override;
  int ControllerMode() override;
  CameraRecord* Camera() override;
  void CloseGroundWindow() override;
  // The information window forgets the item under the cursor (AppTrade.cpp).
  void ClearItemInfo() override;
  bool SmokePuffBlocks(int effect, int puff, const Vec3& from, const Vec3& to) override;
  bool FindBlockingSmoke(const Vec3& from, const Vec3& to, int* effect, int* puff) override;
  float FrameGameStep() override;
  int PauseFlags() override;
  // Slow motion stands in for the pause in a multiplayer game: no planning then.
  int MultiplayerPauseFlag() override;
  void RequestPause(bool on) override;
  void RequestHardPause(bool on) override;
  void RequestSystemPause(bool on) override;
  // Order planning works on a copy of the pockets.
  PocketSet* ClonePocketSet(PocketSet* set) override;
  void* PocketWidget(void* pocket) override;
};
