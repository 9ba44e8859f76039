// What the world scene reads of the shell: the clock, the pause, the open
// screen, the loading pump and the shadow casters.
#include "app/WorldHooks.h"
#include "Monster/actors/ShadowCasters.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "world/WorldEnv.h"
#include "world/WorldModelHooks.h"

namespace {

bool ReadClock(ClockReading* out) {
  if (!gTimeManager) return false;
  const TimeManager& t = *gTimeManager;
  out->hour = t.m_Hour;
  out->minute = t.m_Minute;
  out->seconds = t.m_Seconds;
  out->totalGameSeconds = t.m_GlobalTime;
  out->sunIndex = t.m_SunIndex;
  out->realStep = t.m_RealStep;
  return true;
}

bool IsGamePaused() { return gApp && gApp->m_Pauser.IsPaused(); }
int OpenScreen() { return HUDState; }
void LoadingPump(float progress) {
  if (gApp) gApp->RunLoadingPump(progress);
}

}  // namespace

// Hands the world scene what it reads of the shell.
void BindWorldEnv() {
  gWorldEnv.readClock = &ReadClock;
  gWorldEnv.isPaused = &IsGamePaused;
  gWorldEnv.openScreen = &OpenScreen;
  gWorldEnv.loadingPump = &LoadingPump;
  gWorldEnv.collectShadowCasters = &CollectLevelShadowCasters;
  InstallWorldModelHooks();
}
