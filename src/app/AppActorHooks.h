// What actors ask of the shell: the application's state, deferred deaths,
// the dead actors, the clock and the pause, and the camera of the level
// view with the point under the cursor.
#pragma once
#include "Monster/actors/ActorHooks.h"
#include "inventory/pockets/PocketHookTables.h"

class AppActorHooks : public PocketActorHooks {
 public:
  static AppActorHooks& Instance();
  // A fired round's bullets (AppCombatHooks.cpp).
  void FireRound(ZMonster* shooter, const RoundRecord& round, int bullets) override;

  bool IsAppRunning() override;
  bool IsLevelChanging() override;
  bool IsGameCheated() override;
  int GameType() override;
  int HudState() override;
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

  // The shell's input routing stands in for the controller: there is one,
  // and it never holds an item on the cursor.
  bool HasController() override { return true; }
  // The ground window (AppGroundHooks.cpp).
  bool IsGroundWindowOpen() override;
  bool IsGroundWindowOpenedWithDoll() override;
  void OpenGroundWindow(ZMonster* actor) override;
  void CloseGroundWindow() override;
  // The current camera of the level view, and the ground under the cursor
  // seen through it.
  bool PickWorldPoint(Vec3* out) override;
  bool CameraPosition(Vec3* out) override;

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
};
