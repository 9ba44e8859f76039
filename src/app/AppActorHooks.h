// What actors ask of the game: the application's state, deferred deaths,
// the dead actors, the clock and the pause, sound, quests, the effects, the
// controller and camera, the HUD and the pockets. The game's one table of
// actor hooks, installed by ConnectGame; its entries are defined with the
// subsystem they reach (the file named at each group).
#pragma once
#include "Monster/actors/ActorHooks.h"
#include "game/GameModes.h"

class AppActorHooks : public ActorHooks {
 public:
  static AppActorHooks& Instance();
  // The tactical AI's groups (AppAiHooks.cpp).
  int CreateAiGroup(int side, ZMonster* const* actors, int count, int behaviour, int aiLevel, const Vec3* checkpoints,
                    int pointCount) override;
  int AdoptBehInfo(int side, ZMonster* actor, BehInfo* info) override;
  BehInfo* CopyGroupBehInfo(int side, int group) override;
  void DestroyBehInfo(BehInfo* info) override;
  // Every actor's behaviour graph (AppGraphHooks.cpp).
  ActionExecutor* CreateActionExecutor(ZMonster* a) override;
  void DestroyActionExecutor(ActionExecutor* e) override;
  void TickActionExecutor(ZMonster* a, float dt) override;
  // A hand-to-hand attacker: the actor attacks on sight.
  void StartEmergencyPlan(ZMonster* a, ZMonster* attacker) override;
  // Notices of sightings and losses, kept out while no level is ready and
  // during a recording's playback.
  void NotifyAiEvent(int side, int group, int kind, ZMonster* a, ZMonster* other) override;
  // A fired round's bullets (AppCombatHooks.cpp).
  void FireRound(ZMonster* shooter, const RoundRecord& round, int bullets) override;

  // Actions in a network game wait for the server (AppMultiPlayerHooks.cpp).
  bool SyncPosition(ZMonster* a) override;
  bool SyncActionQueue(ZMonster* a, QueuedAction* head) override;
  void ClearReplicatedActions(ZMonster* a) override;

  // The game's statistics (AppMenus.cpp).
  void CountGameStat(GameStat stat) override;

  bool IsAppRunning() override;
  bool IsLevelChanging() override;
  ScreenId HudState() override;
  float GameTime() override;
  bool IsPaused() override;
  void PostDeathCommand(int gumid, const DeathRecord& record) override;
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

  // The strategic map (AppStrategic.cpp): character entries, the fallen,
  // the current sector's places.
  void* CharacterEntry(int gumid) override;
  void SetOutOfSector(void* entry, bool out) override;
  void AddFallenCharacter(ZMonster* actor) override;
  void RemoveCharacterEntry(int gumid) override;
  bool SectorEntryPoint(bool secondKind, Vec3* position, float* radius) override;
  void RemoveFromStratSquads(ZMonster* actor, void* entry) override;
  // The squad links of computer squads brought into the level.
  void LeaveSquadLinks(ZMonster* actor, bool lost) override;
  void OnCombatStarted(ZMonster* actor) override;
  // The squad of a sleeping member wakes (true: the actor is in a squad).
  bool WakeMembers(ZMonster* actor) override;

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
  void ClearHoverTarget() override;
  void RememberSelectionView(ZMonster* actor) override;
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
  void DropActorWidgets(ZMonster* actor) override;
  // The doll window on the HUD (AppDollHooks.cpp).
  bool HasInventoryWindow() override;
  bool IsDollOpen(PocketSet* set) override;
  void SetDollOpen(PocketSet* set, bool open) override;
  void DetachInventoryWindow(PocketSet* set) override;
  void RefreshPocketSet(PocketSet* set) override;

  // The pockets (AppActorPockets.cpp): the body doll, its pockets and the
  // items in them, and the item messages that name an item by its place.
  PocketSet* CreateDollPocketSet(ZMonster* actor) override;
  void DestroyPocketSet(PocketSet* set) override;
  void SetDollFemale(PocketSet* set, bool female) override;
  Item* PocketItem(PocketSet* set, int pocket) override;
  Item* FindPlaceItem(PocketSet* set, const ItemPlace& place) override;
  Item* ReadItemForm(const std::uint8_t* data, std::size_t size, std::size_t* used) override;
  bool StaysOnFallenBody(PocketSet* set, const Item* item) override;
  Item* PlaceInPocket(PocketSet* set, int pocket, Item* item, int x, int y) override;
  PocketData* FindPocketByType(PocketSet* set, int type) override;
  Item* PocketDataItem(PocketData* pocket) override;
  bool RefreshPocket(PocketSet* set, int type) override;
  Item* PlaceInPocketData(PocketData* pocket, Item* item, int x, int y) override;
  Item* RemoveFromPocketData(PocketData* pocket, Item* item) override;
  bool DropPendingIntoPocket(PocketData* pocket, int x, int y, ZMonster* actor) override;
  bool FitsAnywhere(PocketData* pocket, Item* item) override;
  float PocketDataWeight(PocketData* pocket) override;
  bool AutoPlace(PocketSet* set, Item* item) override;
  bool RemoveFromSet(PocketSet* set, Item* item) override;
  float PocketSetWeight(PocketSet* set) override;
  void ForEachSetItem(PocketSet* set, void (*fn)(Item*, void*), void* data) override;
  void SetDollPicture(PocketSet* set, const char* path) override;
  void CentrePanel(PocketSet* set) override;
  void WearItems(PocketSet* set, float amount) override;
  int PocketDataType(PocketData* pocket) override;
  float PocketDataAccessTime(PocketData* pocket) override;
  void SendGiveItem(ZMonster* actor, Item* item, int objectId) override;
  void SendItemUse(ZMonster* actor, Item* item, bool toAll) override;
  // Items thrown out, dropped from a client's hands, a knife hit (AppNetworkItems.cpp).
  void SendThrow(ZMonster* actor, WorldObject* object, const ItemPlace* place, bool newItem) override;
  // A death in a match (AppScenario.cpp).
  void OnActorDeath(ZMonster* actor) override;
  void SendDropFromHands(ZMonster* actor, Item* item) override;
  void SendKnifeHit(ZMonster* actor, const void* record) override;
  // Stamina past one of its marks, from the server to everybody.
  void SendStamina(int gumid, float ph) override;
  // The actor store.
  bool StoreToActorsSav(ZMonster* actor) override;
  void RemoveMonsterRecord(ZMonster* actor) override;
  bool LoadInventoryFromStore(ZMonster* actor) override;
  // The gameplay recorder (AppRecorder.cpp).
  void SendHealth(ZMonster* actor, float hp, float ph, bool legs) override;
  void SendDeath(ZMonster* actor, const DeathRecord& record) override;
  void FreeRecordedAction(ZMonster* actor) override;
  bool RecorderShowsAll() override;
  void RecordQueuedActions(ZMonster* actor) override;
  void RecordFinishedAction(ZMonster* actor, const QueuedAction* head) override;
};
