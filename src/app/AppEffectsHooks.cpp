/*
 * Joins the effects to the running game in both directions. The effects' questions about game
 * state, pause, bullet time and sounds are answered from the application's globals, and the
 * actors' requests for labels, blood, digits and timers become calls on the effects. Actors hold
 * plain item pointers, so a change of running state or position goes through Live first.
 * ConnectEffects must run for the messages and explosive timers to be in place.
 */
#include "app/AppEffectsHooks.h"

#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "MultiPlayer/Manager.h"
#include "app/AppActorHooks.h"
#include "app/GameApplication.h"
#include "app/GameState.h"
#include "app/TimeManager.h"
#include "audio/SoundManager.h"
#include "core/SafeList.h"
#include "effects/Blood.h"
#include "effects/DamageDigits.h"
#include "effects/EffectManager.h"
#include "effects/EffectMessages.h"
#include "effects/EffectTimer.h"
#include "effects/Explosions.h"
#include "effects/MuzzleFlash.h"
#include "effects/SpriteEffect.h"
#include "game/GameModes.h"
#include "items/Item.h"

AppEffectsHooks& AppEffectsHooks::Instance() {
  static AppEffectsHooks hooks;
  return hooks;
}

FrameMode AppEffectsHooks::CurrentGameState() { return GameState; }
ScreenId AppEffectsHooks::CurrentHudState() { return HUDState; }
bool AppEffectsHooks::IsGamePaused() { return gApp && gApp->m_Pauser.IsPaused(); }
void AppEffectsHooks::RequestBulletTime(float life) {
  if (gTimeManager) gTimeManager->RequestBulletTime(life);
}
void AppEffectsHooks::SendEffectRemoved(EffItem* item) { SendEffectRemovedMessage(item); }
void AppEffectsHooks::SendBulletArrived(ShootData* bullet, const ArrivalRecord& record) {
  SendBulletHitMessage(bullet, record);
}
void AppEffectsHooks::PlaySoundAt(const char* name, const Vec3& at, float nearDistance, float farDistance) {
  if (gSoundManager && name) gSoundManager->PlayAt(name, at, nearDistance, farDistance, 0, nullptr, 0, false, false);
}

namespace {

// False without a manager as well, so callers can use it as the one test before they touch an
// item.
bool Live(EffItem* item) { return gEffectManager && gEffectManager->Contains(item); }

// Adapts the timer's untyped callback to the speech: the pointer must be the SpeechState handed to
// StartSpeechTimer.
void SpeechTimerCall(void* speech, int counter) { static_cast<SpeechState*>(speech)->OnTimer(counter); }

}  // namespace

// A label sprite of 0.01 units a pixel, kept suspended until the actor shows it.
EffItem* AppActorHooks::SpawnLabelEffect(const Vec3& at, Texture* label, ZMonster*) {
  EffItem* item = SpawnSpriteEffect(label, at, 0.01f, 0, 0, nullptr, false);
  if (item) item->Suspend();
  return item;
}
bool AppActorHooks::IsEffectAlive(EffItem* item) { return Live(item); }
// The address passed is that of this parameter, so the caller's own pointer stays as it was and
// must be dropped there.
void AppActorHooks::DestroyEffect(EffItem* item) { DestroyEffItem(&item); }
void AppActorHooks::SetEffectRunning(EffItem* item, bool run) {
  // A List() of 0 counts as running, so SetRunning is called only on a real change: run true on an
  // item in list 0 does nothing.
  if (Live(item) && (item->List() == 0) != run) item->SetRunning(run);
}
void AppActorHooks::SetEffectPosition(EffItem* item, const Vec3& at) {
  // SetPosition takes a pointer to a changeable vector, hence the copy of the const argument.
  Vec3 p = at;
  if (Live(item)) item->SetPosition(&p);
}
void AppActorHooks::ShowDamageDigits(const char* text, const Vec3& at, std::uint32_t argb) {
  ::ShowDamageDigits(text, at, argb);
}
void AppActorHooks::SplashBlood(float amount, const Vec3& at, const Vec3& direction, ZMonster* actor) {
  SpawnBlood(amount, at, direction, actor);
}
bool AppActorHooks::CreateShotEffect(ZMonster* shooter, Item* weapon, const Vec3& start) {
  return weapon && ::CreateShotEffect(shooter, weapon->WeaponInfoOf(), start) != nullptr;
}
void AppActorHooks::DropActorEffects(ZMonster* actor) {
  if (gEffectManager) gEffectManager->ForgetActor(actor);
}
void AppActorHooks::FinishFollowEffects(ZMonster* actor) {
  if (gEffectManager) gEffectManager->ForgetActor(actor);
}
EffItem* AppActorHooks::StartSpeechTimer(float seconds, SpeechState* speech, int counter) {
  EffItem* item = StartEffectTimer(tfEnemySighting, seconds, speech, nullptr, false, false);
  if (item) {
    auto* t = static_cast<EffectTimer*>(item->data);
    // Filled in once the timer exists; the speech has to stay alive until the timer has fired or
    // been cancelled.
    t->callbackWithArgument = &SpeechTimerCall;
    t->argument = counter;
  }
  return item;
}
void AppActorHooks::CancelTimer(EffItem* timer) {
  EffectManager* m = gEffectManager;
  if (!m) return;
  // The old flag is put back afterwards, so a cancel made while safeDestroy is already set does
  // not clear it for the outer caller.
  const bool was = m->safeDestroy;
  m->safeDestroy = true;
  DestroyEffItem(&timer);
  m->safeDestroy = was;
}

void ConnectEffects() {
  InstallEffectMessageRoutes();
  // Grenades' fuses and placed explosives run on the effects' timers.
  InstallExplosiveTimers();
}

void DisconnectEffects() { RemoveEffectMessageRoutes(); }
