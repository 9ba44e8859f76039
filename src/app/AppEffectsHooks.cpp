#include "app/AppEffectsHooks.h"

#include "Monster/actors/ActorSelection.h"
#include "Monster/senses/OrderPlanning.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "effects/EffectManager.h"

AppShellHooks& AppShellHooks::Instance() {
  static AppShellHooks hooks;
  return hooks;
}

void AppShellHooks::CreateEffectManager() { ::CreateEffectManager(); }
void AppShellHooks::FreeEffectManager() { ::FreeEffectManager(); }
void AppShellHooks::ResetEffectManager() {
  if (gEffectManager) gEffectManager->Reset();
}
void AppShellHooks::ClearEffectFrameFlag() {
  if (gEffectManager) gEffectManager->ClearFrameFlag();
}
void AppShellHooks::TickEffects(float game, float real) {
  if (gEffectManager) gEffectManager->Tick(game, real);
}

AppEffectsHooks& AppEffectsHooks::Instance() {
  static AppEffectsHooks hooks;
  return hooks;
}

int AppEffectsHooks::CurrentGameState() { return GameState; }
int AppEffectsHooks::CurrentHudState() { return HUDState; }
bool AppEffectsHooks::IsGamePaused() { return gApp && gApp->m_Pauser.IsPaused(); }
void AppEffectsHooks::RequestBulletTime(float life) {
  if (gTimeManager) gTimeManager->RequestBulletTime(life);
}
bool AppEffectsHooks::IsMainSelectedPlanning() { return ::IsMainSelectedPlanning(MainSelected()); }

void ConnectEffects() {
  // A test that installed shell hooks of its own keeps them.
  if (HookSlot<ShellHooks>::IsDefault()) SetShellHooks(&AppShellHooks::Instance());
  SetEffectsHooks(&AppEffectsHooks::Instance());
}

void DisconnectEffects() {
  SetEffectsHooks(nullptr);
  if (&Hooks() == &AppShellHooks::Instance()) SetShellHooks(nullptr);
}
