/*
 * Passes the senses' questions on to the controller, the smoke, the clock, the pause record and
 * the pocket copies. Nothing is cached, and while the clock or the application does not exist the
 * answers are zero and the pause requests do nothing.
 */
#include "app/AppSenseHooks.h"

#include "app/AppControllerHooks.h"
#include "app/GameApplication.h"
#include "app/TimeManager.h"
#include "effects/Smoke.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/windows/GroundWindow.h"

AppSenseHooks& AppSenseHooks::Instance() {
  static AppSenseHooks hooks;
  return hooks;
}

bool AppSenseHooks::ControllerPlanning() { return ControllerPlanningNow(); }
int AppSenseHooks::ControllerMode() { return ControllerModeNow(); }
CameraRecord* AppSenseHooks::Camera() { return ControllerCameraRecord(); }
// The leading :: picks the free function; without it the method would call itself without end.
void AppSenseHooks::CloseGroundWindow() { ::CloseGroundWindow(); }

bool AppSenseHooks::SmokePuffBlocks(int effect, int puff, const Vec3& from, const Vec3& to) {
  return SmokeSphereBlocks(effect, puff, from, to);
}

bool AppSenseHooks::FindBlockingSmoke(const Vec3& from, const Vec3& to, int* effect, int* puff) {
  return FindSmokeSphere(from, to, effect, puff);
}

float AppSenseHooks::FrameGameStep() { return gTimeManager ? gTimeManager->m_GameStep : 0.0f; }

int AppSenseHooks::PauseFlags() {
  if (!gApp) return 0;
  const Pauser& p = gApp->m_Pauser;
  // Each pause has its own bit, so they can be told apart when several hold: the plain pause (1)
  // with the system pause (4) gives 5.
  return (p.m_Pause ? 1 : 0) | (p.m_HardPause ? 2 : 0) | (p.m_SystemPause ? 4 : 0);
}

int AppSenseHooks::MultiplayerPauseFlag() { return gApp && gApp->m_Pauser.m_Slomo ? 1 : 0; }

void AppSenseHooks::RequestPause(bool on) {
  if (gApp) gApp->m_Pauser.RequestPause(on);
}

void AppSenseHooks::RequestHardPause(bool on) {
  if (gApp) gApp->m_Pauser.RequestHardPause(on);
}

void AppSenseHooks::RequestSystemPause(bool on) {
  if (gApp) gApp->m_Pauser.RequestSystemPause(on);
}

PocketSet* AppSenseHooks::ClonePocketSet(PocketSet* set) { return PlanningCopyOf(set); }

void* AppSenseHooks::PocketWidget(void* pocket) { return PocketWidgetOf(pocket); }
