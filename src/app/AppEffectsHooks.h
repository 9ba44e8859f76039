// The effects in the running game: what the effects ask of the shell, the
// controller and the recorder.
// The sound manager joins the effect manager through AppEffectsHooks'
// OpenSoundDevice, CloseSoundDevice and TickSoundManager.
#pragma once
#include "effects/EffectsHooks.h"
#include "game/GameModes.h"

class AppEffectsHooks : public EffectsHooks {
 public:
  static AppEffectsHooks& Instance();
  // A hit's report to the tactical AI (AppAiHooks.cpp).
  void TellAttacked(ZMonster* target, ZMonster* shooter) override;

  FrameMode CurrentGameState() override;
  ScreenId CurrentHudState() override;
  bool IsGamePaused() override;
  void RequestBulletTime(float life) override;
  void PlaySoundAt(const char* name, const Vec3& at, float nearDistance, float farDistance) override;
  // Shells' flight sounds (AppSmokeHooks.cpp).
  int StartLoopSound(const char* list, const Vec3& at, float nearDistance, float farDistance) override;
  void MoveLoopSound(int sound, const Vec3& at) override;
  void StopLoopSound(int sound) override;
  // The camera shake (AppControllerHooks.cpp).
  void ShakeCamera(const Vec3& centre, float amplitude, float duration, int id) override;
  bool IsModeSubject(EffItem* item) override;
  void SendEffectRemoved(EffItem* item) override;
  void SendBulletArrived(ShootData* bullet, const ArrivalRecord& record) override;
  // Quest events of an explosion in key places (AppExplosiveHooks.cpp).
  void ExplosionAtKeyPlaces(const char* explosive, const Vec3& centre) override;

  // The sound device and the sound manager's step (defined in AppAudio.cpp).
  void OpenSoundDevice() override;
  void CloseSoundDevice() override;
  void TickSoundManager(float game, float real) override;
  // The actor's remark queue (near misses) still waits to speak.
  bool IsVoiceBusy(ZMonster* actor) override;
  void SayPhrase(ZMonster* actor, const char* event) override;

  // The automatic camera's "KilledEnemy" (AppAutoCamera.cpp).
  void PostKilledEnemy(ZMonster* shooter, ZMonster* target) override;
  void PostChargeNoticed(ZMonster* actor, const Vec3& at) override;
};

// The effects' message routes and the explosives' timers.
void ConnectEffects();
void DisconnectEffects();
