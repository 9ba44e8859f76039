/*
 * Answers the actors' questions about the application, clock, pause and dead list, and passes
 * their store requests on with the one path kActorStorePath. While the application or time manager
 * does not exist yet, the queries fall back to false, zero or null, so actor code can ask at any
 * time.
 */
#include "app/AppActorHooks.h"

#include "Monster/actors/ZMonster.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "game/GameModes.h"
#include "save/ActorStore.h"
#include "save/SaveStores.h"

AppActorHooks& AppActorHooks::Instance() {
  static AppActorHooks hooks;
  return hooks;
}

bool AppActorHooks::IsAppRunning() { return gApp && gApp->m_Running; }
bool AppActorHooks::IsLevelChanging() { return gApp && gApp->IsLevelChanging(); }
ScreenId AppActorHooks::HudState() { return HUDState; }
float AppActorHooks::GameTime() { return gTimeManager ? gTimeManager->m_GlobalTime : 0.0f; }

bool AppActorHooks::IsPaused() {
  if (!gApp) return false;
  const Pauser& p = gApp->m_Pauser;
  return p.m_Pause || p.m_HardPause || p.m_SystemPause;
}

// The death is queued as a command carrying the record, not handled here; without an application
// it is dropped.
void AppActorHooks::PostDeathCommand(int gumid, const DeathRecord& record) {
  if (!gApp) return;
  AppCommand* c = gApp->PostCommand(acActorDied, gumid);
  c->killRecord = record;
}

SafeList* AppActorHooks::DeadActors() { return gApp ? gApp->m_DeadActors : nullptr; }

bool AppActorHooks::StoreToActorsSav(ZMonster* actor) { return actor && ::StoreToActorsSav(*actor, kActorStorePath); }

void AppActorHooks::RemoveMonsterRecord(ZMonster* actor) {
  if (actor) ::RemoveMonsterRecord(kActorStorePath, actor->GUMID);
}

bool AppActorHooks::LoadInventoryFromStore(ZMonster* actor) {
  return actor && ::LoadInventoryFromStore(*actor, kActorStorePath);
}
