// What actors ask of the game: the application's state, deferred deaths,
// the dead actors, the clock and the pause, sound, quests, the effects, the
// controller and camera, and the HUD. The game's one table of actor hooks,
// installed by ConnectGame; its entries are defined with the subsystem they
// reach (the file named at each group).
#pragma once
#include "Monster/actors/ActorHooks.h"
#include "game/GameModes.h"
#include "inventory/pockets/PocketHookTables.h"

class AppActorHooks : public PocketActorHooks {
 public:
  static AppActorHooks& Instance();
  // A fired round's bullets (AppCombatHooks.cpp).
  void FireRound(ZMonster* shooter, const RoundRecord& round, int bullets) override;

  bool IsAppRunning() override;
  bool IsLevelChanging() override;
  ScreenId HudState() override;
  float GameTime() override;
  bool IsPaused() override;
  void PostDeathCommand(int gumid, DeathRecord* record) override;
  SafeList* DeadActors() override;

  // Sound (defined in AppAudio.cpp): phrases, the death cry (a positional
  // sound of the sound manager) and the fall (a sound of the effect list).
  void SayPhrase(ZMonster* actor, const char* event) override;
  void PlaySoundAt(const char* name, const Vec3& at, float a, float b, float c, ZMonster* owner) override;
  const char* PickDeathCry(bool female) override;
  const char* PickBodyFall(int material) override;
  void PlayFootstep(ZMonster* actor) override;
  void PostMusicEvent(int event) override;
  void OnNearMiss(ZMonster* actor, float delay, float distanceSq, int kind, bool sayPhrase) override;
  void OnShot() override;
  void MakeNoise(ZMonster* actor, const Vec3& at, float noiseRadius) override;

  // The ground window (AppGroundHooks.cpp).
  bool IsGroundWindowOpen() override;
  bool IsGroundWindowOpenedWithDoll() override;
  void OpenGroundWindow(ZMonster* actor) override;
  void CloseGroundWindow() override;

  // Quests (defined in AppQuestHooks.cpp).
  void RaiseQuestEvent(const char* name) override;
  void RaiseTutorialEvent(const char* name) override;
  void HoldQuestEvents() override;
  void FlushQuestEvents() override;
  void QuestGroupAdd(void* group, ZMonster* actor) override;
  void LeaveQuestGroups(ZMonster* actor) override;
  int CurrentGameLevel() override;
  void RecomputeRelations() override;
  void SetSideRelation(ZMonster* actor, int questSide, std::uint8_t relation) override;
  void RemoveRelationPairs(ZMonster* actor) override;
  void QuestDeathByName(const char* name) override;
  void OnAttackQuestHook(ZMonster* victim, ZMonster* attacker) override;

  // Blocking between walkers over the network (AppActionMessages.cpp).
  void SendBlocking(int sideA, int sideB, ZMonster* walker, ZMonster* blocker, float duration) override;
  void SendRelease(int sideA, int sideB, ZMonster* walker, ZMonster* blocker, bool removeActions, bool force) override;

  // The effects (AppEffectsHooks.cpp): name labels, timers of voice
  // remarks, the effects actors leave behind.
  EffItem* SpawnLabelEffect(const Vec3& at, Texture* label, ZMonster* actor) override;
  bool IsEffectAlive(EffItem* item) override;
  void DestroyEffect(EffItem* item) override;
  void SetEffectRunning(EffItem* item, bool run) override;
  void SetEffectPosition(EffItem* item, const Vec3& at) override;
  void ShowDamageDigits(const char* text, const Vec3& at, std::uint32_t argb) override;
  void SplashBlood(float amount, const Vec3& at, const Vec3& direction, ZMonster* actor) override;
  bool CreateShotEffect(ZMonster* shooter, Item* weapon, const Vec3& start) override;
  void DropActorEffects(ZMonster* actor) override;
  void FinishFollowEffects(ZMonster* actor) override;
  EffItem* StartSpeechTimer(float seconds, SpeechState* speech, int counter) override;
  void CancelTimer(EffItem* timer) override;
  // The blast figures of a grenade or mine (AppExplosiveHooks.cpp).
  bool ExplosionRecord(const ItemDef* def, float* radius, float* factor, int* damageKind) override;
  // The heard-noise markers of the actor (AppAudio.cpp).
  void DropActorMarkers(ZMonster* actor) override;

  // The tactical controller and camera (AppControllerHooks.cpp).
  bool HasController() override { return true; }
  int ControllerMode() override;
  void PushControllerMode() override;
  void SetControllerMode(int mode) override;
  void ClearSelectionFlags() override {}
  void ClearHoverTarget() override;
  void SetMainMarkerRunning(bool) override {}
  void SetOwnMarkerRunning(ZMonster*, bool) override {}
  void EndOrderPlanningOf(ZMonster*) override {}
  void RememberSelectionView(ZMonster* actor) override;
  void SetCameraJump(bool) override {}
  float ControllerThrowApex() override;
  bool ControllerEventsSuppressed() override;
  // (AppAutoCamera.cpp)
  void DropCameraEvents(ZMonster* actor) override;
  void DropItemFromCursor(ZMonster* actor, Item* item) override;
  // The ground under the cursor, and the tactical camera's position.
  bool PickWorldPoint(Vec3* out) override;
  bool CameraPosition(Vec3* out) override;

  // The tactical HUD (AppHudHooks.cpp).
  void HudMessage(const char* text, std::uint32_t argb) override;
  bool HasMainHud() override;
  void RebuildLinks() override;
  bool IsFirePanelShown() override;
  void AddLinkButton(ZMonster*) override;
  void ShowTargetInfo(ZMonster*) override;
  void UpdateFireTrigger(ZMonster*) override;
  void ClickHudPanel() override;
  void ToggleFirePanel() override;
  // The portrait buttons of the side pass.
  void HidePortrait(ZMonster* actor) override;
  void DrawPortrait(ZMonster* actor) override;
  void ShowPortraitAt(ZMonster* actor, float x, float y) override;
  // The doll window on the HUD (AppDollHooks.cpp).
  bool HasInventoryWindow() override;
  bool IsDollOpen(PocketSet* set) override;
  void SetDollOpen(PocketSet* set, bool open) override;
  void DetachInventoryWindow(PocketSet* set) override;
  void RefreshPocketSet(PocketSet* set) override;
  void DestroyDollWindow(Control* window) override;
};
