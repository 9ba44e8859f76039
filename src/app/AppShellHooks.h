// What the shell asks of the game's subsystems, in the running game: the
// effect, sound and music managers, hand to hand, pockets, quests, and (from
// the two templates) the controller and camera, the HUD and the automatic
// camera. The game's one table of shell hooks, installed by ConnectGame; its
// entries are defined with the subsystem they reach (the file named at each
// group). Tests that run the game may install an instance of their own
// first: the tactical screen then stays bare unless they ask for the HUD.
#pragma once
#include "app/AppHudHooks.h"
#include "app/Hooks.h"

class AppShellHooks : public WithHudHooks<WithControllerHooks<ShellHooks>> {
 public:
  static AppShellHooks& Instance();

  // The effect manager (AppEffectsHooks.cpp).
  void CreateEffectManager() override;
  void FreeEffectManager() override;
  void ResetEffectManager() override;
  void FreeEffectItems() override;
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

  // The front end (AppMenus.cpp): the new game until saves build it, the
  // System page's gamma.
  void RunNewGame() override;
  void ApplyGammaRamp() override;
  bool GammaPreviewActive() override;
  void CreateGameStats() override;
  void FreeGameStats() override;
  void CountPause() override;
  void AddHallOfFameEntry() override;

  // Sound (defined in AppAudio.cpp).
  void CreateSoundManager() override;
  void FreeSoundManager() override;
  // The heard-noise marker over a long unseen enemy.
  void AddNoTargetMarker(WorldObject* actor) override;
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

  // Hand to hand and the shots in flight (defined in AppCombatHooks.cpp).
  void LoadHandToHandTable() override;
  // A mercenary whose rounds still fly is not idle yet.
  bool IsHeldByActions(WorldObject* member) override;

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
