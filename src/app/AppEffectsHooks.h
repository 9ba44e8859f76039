// The effects in the running game: the shell's effect entries (the manager
// made, reset, ticked and freed by the shell's set-up and frame) and what the
// effects ask of the shell, the controller and the recorder.
//
// The game's ShellHooks are AppShellHooks: subsystems that fill further
// shell entries override them in this class (or one derived from it), since
// one table is installed. The sound manager joins the effect manager through
// AppEffectsHooks' OpenSoundDevice, CloseSoundDevice and TickSoundManager.
#pragma once
#include "app/AppActorHooks.h"
#include "app/Hooks.h"
#include "effects/EffectsHooks.h"

class AppShellHooks : public ShellHooks {
 public:
  static AppShellHooks& Instance();

  void CreateEffectManager() override;
  void FreeEffectManager() override;
  void ResetEffectManager() override;
  void ClearEffectFrameFlag() override;
  void TickEffects(float game, float real) override;
  void EmptyEffectSlots() override;
  bool CompleteEffectsAfterTravel() override;
  // The main selected actor's name label runs only in a match's playing phase.
  void SetAttachedEffectRunning(WorldObject* actor, bool running) override;
  // The muzzle flashes' meshes and program.
  void CreateWeaponFireFx() override;
  void FreeWeaponFireFx() override;
  void ReleaseWeaponFireFxObjects() override;
  void RestoreWeaponFireFxObjects() override;
  // Explosion debris and smoke (defined in AppSmokeHooks.cpp).
  void LoadExplosionTextures() override;
  void LoadSmokeTextures() override;
  void CreateSmokeRenderer() override;
  void ReleaseSmokeRenderer() override;
  void DrawSmoke() override;

  // Sound (defined in AppAudio.cpp).
  void CreateSoundManager() override;
  void FreeSoundManager() override;
  void PlayUiSound(const char* name) override;
  void PauseSoundGroups(bool on) override;
  void UpdateSoundGroups(bool stopAll) override;
  void FreeLevelSounds() override;
  void SoundGameStateChanged(int screen, int mode) override;
  void LoadSoundTables() override;
  void FreeSoundTables() override;
  void LoadPhrases() override;
  void FreePhrases() override;
  void ResetPhrases() override;
  void TickPhrases() override;
  void AmbienceFade(float game) override;
  void PlayEnvironmentSound() override;
  void ResetAmbience() override;
  void ShowDeathVideo(const char* text) override;  // AppVideo.cpp

  // Hand to hand (defined in AppCombatHooks.cpp).
  void LoadHandToHandTable() override;

  // Pockets (defined in AppPocketHooks.cpp).
  void GiveTimeOutPenalty(WorldObject* member) override;

  // Music (defined in AppMusic.cpp).
  void CreateMusicStreamPlayer() override;
  void FreeMusicStreamPlayer() override;
  void StepMusicStream(float real) override;
  void MusicGraphEvent(int slot) override;
  void CreateMusicManager() override;
  void FreeMusicManager() override;
  void MusicTick(float real) override;
  void PostMusicEvent(int event) override;

  // Quests (defined in AppQuestHooks.cpp).
  void CheckKeyPlaces() override;
  void UpdateScriptSectorName(bool force) override;
  void RaiseQuestEvent(const char* name) override;
  void RaiseTutorialEvent(const char* name) override;
  void FreeQuestScripts() override;
  void FreeQuestSides() override;
};

class AppEffectsHooks : public EffectsHooks {
 public:
  static AppEffectsHooks& Instance();
  // A bullet's hit on an actor (AppCombatHooks.cpp).
  float TakeBulletHit(ZMonster* target, ZMonster* shooter, int damageKind, float speedFactor, Item* bullet,
                      int bodyPart, const Vec3& start) override;

  int CurrentGameState() override;
  int CurrentHudState() override;
  bool IsGamePaused() override;
  void RequestBulletTime(float life) override;
  bool IsMainSelectedPlanning() override;
  bool IsActorEffect(EffItem* item) override;
  void PlaySoundAt(const char* name, const Vec3& at, float nearDistance, float farDistance) override;
  // Shells' flight sounds (AppSmokeHooks.cpp).
  int StartLoopSound(const char* list, const Vec3& at, float nearDistance, float farDistance) override;
  void MoveLoopSound(int sound, const Vec3& at) override;
  void StopLoopSound(int sound) override;
  // The camera shake (AppControllerHooks.cpp).
  void ShakeCamera(const Vec3& centre, float amplitude, float duration, int id) override;
  void SendEffectRemoved(EffItem* item) override;
  void SendBulletArrived(ShootData* bullet, const ArrivalRecord& record) override;
  // Quest events of an explosion in key places (AppExplosiveHooks.cpp).
  void ExplosionAtKeyPlaces(const char* explosive, const Vec3& centre) override;

  // The sound device and the sound manager's step (defined in AppAudio.cpp).
  void OpenSoundDevice() override;
  void CloseSoundDevice() override;
  void TickSoundManager(float game, float real) override;
};

// The actors' effects: name labels, timers of their voice remarks, the
// effects they leave behind. The rest of what actors ask of the game is
// AppActorHooks'.
class AppEffectActorHooks : public AppActorHooks {
 public:
  static AppEffectActorHooks& Instance();

  EffItem* SpawnLabelEffect(const Vec3& at, Texture* label, ZMonster* actor) override;
  bool IsEffectAlive(EffItem* item) override;
  void DestroyEffect(EffItem* item) override;
  void SetEffectRunning(EffItem* item, bool run) override;
  void SetEffectPosition(EffItem* item, const Vec3& at) override;
  void ShowDamageDigits(const char* text, const Vec3& at, std::uint32_t argb) override;
  void SplashBlood(float amount, const Vec3& at, const Vec3& direction, ZMonster* actor) override;
  bool CreateShotEffect(ZMonster* shooter, Item* weapon, const Vec3& start) override;
  // The blast figures of a grenade or mine (AppExplosiveHooks.cpp).
  bool ExplosionRecord(const ItemDef* def, float* radius, float* factor, int* damageKind) override;
  void DropActorEffects(ZMonster* actor) override;
  void FinishFollowEffects(ZMonster* actor) override;
  EffItem* StartSpeechTimer(float seconds, SpeechState* speech, int counter) override;
  void CancelTimer(EffItem* timer) override;
};

// Installs (or takes away) the tables; shell and actor hooks that a test
// installed before the game started stay.
void ConnectEffects();
void DisconnectEffects();
