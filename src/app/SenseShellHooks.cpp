// What the actors' senses read of the running game: the frame's game step
// and the pause record.
#include "Monster/objects/ObjectLists.h"
#include "Monster/senses/SenseHooks.h"
#include "app/AppControllerHooks.h"
#include "app/GameApplication.h"
#include "app/SenseDevCommands.h"
#include "app/TimeManager.h"
#include "effects/Smoke.h"
#include "inventory/pockets/PocketHookTables.h"
#include "inventory/windows/GroundWindow.h"

namespace {

// What the senses ask of the shell: the frame's game step and the pause record.
class AppSenseHooks : public PocketSenseHooks {
 public:
  bool ControllerPlanning() override { return ControllerPlanningNow(); }
  int ControllerMode() override { return ControllerModeNow(); }
  SafeList* TrapList() override { return LevelLists().mines; }
  bool SmokePuffBlocks(int effect, int puff, const Vec3& from, const Vec3& to) override {
    return SmokeSphereBlocks(effect, puff, from, to);
  }
  bool FindBlockingSmoke(const Vec3& from, const Vec3& to, int* effect, int* puff) override {
    return FindSmokeSphere(from, to, effect, puff);
  }
  CameraRecord* Camera() override { return ControllerCameraRecord(); }
  void CloseGroundWindow() override { ::CloseGroundWindow(); }
  float FrameGameStep() override { return gTimeManager ? gTimeManager->m_GameStep : 0.0f; }
  int PauseFlags() override {
    if (!gApp) return 0;
    const Pauser& p = gApp->m_Pauser;
    return (p.m_Pause ? 1 : 0) | (p.m_HardPause ? 2 : 0) | (p.m_SystemPause ? 4 : 0);
  }
  // Slow motion stands in for the pause in a multiplayer game: no planning then.
  int MultiplayerPauseFlag() override { return gApp && gApp->m_Pauser.m_Slomo ? 1 : 0; }
  void RequestPause(bool on) override {
    if (gApp) gApp->m_Pauser.RequestPause(on);
  }
  void RequestHardPause(bool on) override {
    if (gApp) gApp->m_Pauser.RequestHardPause(on);
  }
  void RequestSystemPause(bool on) override {
    if (gApp) gApp->m_Pauser.RequestSystemPause(on);
  }
};

}  // namespace

SenseHooks& GameSenseHooks() {
  static AppSenseHooks hooks;
  return hooks;
}
