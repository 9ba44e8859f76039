// The actor: every mercenary, enemy and civilian standing in a tactical
// sector. A world object with an identity (GUMID, side, quest side, name,
// portraits), its health record, skills and statistics, its pockets, its
// action queue and behaviour-graph executor, and the working state that
// aiming, sight, movement, blocking and order planning keep in it.
#pragma once
#include <cstdint>
#include <memory>
#include <typeinfo>

#include "Monster/actors/ActionQueueState.h"
#include "Monster/actors/ActorAim.h"
#include "Monster/actors/ActorCarried.h"
#include "Monster/actors/ActorIdentity.h"
#include "Monster/actors/ActorPathState.h"
#include "Monster/actors/ActorPerception.h"
#include "Monster/actors/ActorVitals.h"
#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/DeathRecord.h"
#include "Monster/actors/SkillInfo.h"
#include "models/ModelActor.h"
#include "objects/WorldObject.h"

class Item;
class MotionData;
class MotionLadder;
class PocketSet;
class StatsInfo;
class TextReader;
struct EffItem;
struct QueuedAction;
struct SpeechState;

// The global counter of actor ids (saved with the game).
extern int NextGUMID;

// The pose boxes: 0 lie, 1 sit, 2 stand, 3 scene objects.
extern BoundBox ActorPoseBoxes[4];
// Fills the pose boxes (one-time set-up).
void InitActorStatics();

class ZMonster : public WorldObject, public ModelActor {
  friend class ActorAim;
  friend class ActorVitals;
  friend class ActorPathState;
  friend class ActorPerception;
  friend class ActionQueueState;

 public:
  static constexpr int kSides = 16;
  static constexpr int kQuestSides = 7;
  static constexpr int kFirstQuestSide = 1001;
  static constexpr int kNoSideIndex = 64;

  ZMonster(int id, const Vec3& position, const char* modelName, bool deferModel);
  ~ZMonster() override;

  // ---- virtual operations ----
  void SetVisible(bool visible) override;
  float OnBlast(const ExplosionWave& wave, float power) override { return OnBlastAt(&wave, power); }
  bool ReleaseModel() override;
  void Tick(float dt) override;
  BoundBox* GetCollisionBox() override;
  // The per-frame update the side lists run: the action queue and the
  // breathing. Virtual so that a test's actor can note its updates alone.
  virtual void Update(float dt, float scaledDt);
  // A placed actor takes its pose's idle state once and stands so until the
  // action code moves it.
  void StandIdle();

  // ---- the actor as the models see it ----
  using WorldObject::UpdateTransform;
  bool TestAnimCondition(int kind, int value) const override;
  int GetSkinVariant() const override;
  void GetBounds(Vec3& min, Vec3& max) const override;
  bool IsHostileToLocalSide() const override;
  bool IsSelected() const override { return Selected != 0; }
  bool IsHighlighted() const override { return HighlightTime > 0; }
  SceneModel* BodyModel() const override;
  ActorModelInstance* BodyInstance() const override;
  ::MotionData* Motion() const override { return MotionData; }
  int GetHandsType() const override;
  float AnimationSpeedFactor() const override;
  float HeadActionTime() const override;
  MStage* FindStageUsing(const Animation* anim) const override;
  int CurrentAnimState() const override { return LastAnimationState; }
  void SetCurrentAnimState(int state) override { LastAnimationState = state; }
  void SetAnimationDirty() override { m_AnimationDirty = 1; }
  bool IsAsleep() const override { return BodyInfo.IsSleepingNow; }
  Vec3 Position() const override { return m_Position; }
  // The frame the body is drawn in (the turn at the actor's place): the
  // aiming takes its target into the model's space through it.
  Matrix4 WorldMatrix() const override;
  int Pose() const override { return CurrentPose; }
  int WalkType() const override { return m_CurWalkType; }
  int AimKind() const override { return int(m_Aim.m_AimKind); }
  int AimSubMode() const override { return m_Aim.m_AimSubMode; }
  Vec3 AimPoint() const override { return m_Aim.m_AimPoint; }
  Vec3 AimDirection() const override { return m_Aim.m_AimDirection; }
  bool KeepsAiming() const override { return m_Aim.m_KeepAiming != 0; }
  int LastAimingType() const override { return m_Aim.m_LastAimingType; }
  void SetLastAimingType(int type) override { m_Aim.m_LastAimingType = type; }
  AimingState& Aiming() override { return m_Aim.m_Aiming; }
  int QueuedActionCount() const override;
  bool GetQueuedAction(int index, QueuedActionView& out) const override;
  int MoveClassOfState(int state) const override;
  AimWeaponKind HeldWeaponKind() const override;
  bool HasAimableWeapon(bool moving) const override;
  std::unique_ptr<HandsItemSnapshot> SnapshotHandsItem() const override;
  bool IsSameHandsItem(const HandsItemSnapshot* snapshot) const override;
  bool GetHeldWeaponPoints(HeldWeaponPoints& out) const override;
  void AttachWeaponModel(bool aiming) override;
  void UpdateTransform() override { WorldObject::UpdateTransform(true); }
  bool IsBodyVisible() const override { return IsVisible(); }
  Vec3 CameraPosition() const override;

  // ---- construction and identity ----
  void InitByName(int id, const Vec3& position, const char* modelName, bool deferModel);
  // False (nothing changes) for a side outside 1001..1007.
  bool SetQuestSide(int side);
  // The relation byte toward a quest side; 3 (nothing) outside 1001..1007.
  std::uint8_t GetAttitude(int questSide) const;
  void SetName(const char* name, bool keepLabel = false);
  void SetDeathEvent(std::optional<std::string> text);
  // The actor record of saves and stores, after the caller's "Monster":
  // the summary, and the details for the sector the actor stands in. The
  // reader runs after the caller read "GUMID", the id and the model name and
  // made the actor; false (logged) for a damaged record.
  void SaveRecord(TextWriter& w, bool detailed);
  bool LoadRecord(TextReader& r, bool summaryOnly);
  void SaveDetails(TextWriter& w);
  bool LoadDetails(TextReader& r);
  void SetRoomName(std::optional<std::string> text);
  int GetSex();
  bool IsOnLocalSide() const;

  // ---- state tests ----
  bool IsDead() const override;
  bool IsIncapacitated() const override;
  bool IsStunned() const;
  bool IsTired() const;
  bool IsWounded() const;
  int SelectMoveAnimState(ActionKind kind, int walkType, int pose, bool right) const;
  float GetCombatRating() const;
  // Head height: the head point, else the top of the collision box.
  float GetHeadHeight() const;

  // ---- blasts and landing ----
  // Pushed by a blast (null: at the point under the cursor, no damage); the
  // blast's push distance.
  float OnBlastAt(const ExplosionWave* wave, float power);
  // The physics stopped after a blast: knocked down or not, then a place
  // with a way out.
  void OnLanded();
  // On the ground over a navigation mark from which a path leads on; false
  // (back where it landed) when none is found.
  bool FindLandingPlace();
  bool IsBlastKnockedDown() const;
  bool IsFallAnimationOver() const;

  // ---- leaving and entering sectors ----
  void Unload(bool save);
  void Reload(bool restore);
  void ResetState(bool leaveFlag, bool save);
  // Reloads, joins a side and an AI group, tells the quests, and stands at a
  // free point of the entry area (four corners) when one is given.
  void EnterSector(const Vec3 (*entry)[4]);
  void ChangeModel(const char* name);

  // ---- attitudes and small services ----
  void StartTemporaryAttitude();
  void RestoreAttitude();

  // ---- definitions ----
  // Skills, health, movement factor, inventory (or its skip), "Death",
  // "Room", "Biography".
  void ReadDefinitionTail(TextReader& r, bool skipInventory);
  // The inventory section after "Inventory".
  void ReadInventory(TextReader& r);
  // The biography line of the actor's definition file (after a save is loaded).
  void ReloadBiography();

  // ---- selection ----
  void Select(bool updateHud);
  void Deselect();

  // ---- voice reactions ----
  void OnEnemySighted();

  // ---- death, leaving the side and standing places ----
  void PostDeath(ZMonster* killer, int damageKind);
  void Kill(ZMonster* killer, int kind) { PostDeath(killer, kind); }
  void Kill() { PostDeath(nullptr, 0); }
  // Carries out the death (application command 2); runs once per actor.
  void Die(const DeathRecord* record);
  void CheckNoMoreEnemies(bool flag);
  void LeaveSquads(bool strategic, bool = true);
  void NotifyAiOfRemoval();
  void RefreshSight(int = 0);
  bool IsClearOfActors(const Vec3& p) const;
  BoundBox GetStandBox() const;
  bool CanStandAt(const Vec3& p) const;
  // Places the actor at a free point of a sector entry area (four corners).
  void PlaceAtEntry(const Vec3 (&corners)[4]);

  // ---- small services (ActorServices) ----
  // Whether the actor fits at its place in the pose (CurrentPose unchanged).
  bool CanTakePose(int pose);
  // How close the state's animation brings a bone to the level; -1 without
  // motions, 1,000,000 when nothing is hit.
  float TestAnimStateClearance(int animState);
  // Queues a look to either side and back (breakable).
  void LookAround(float waitTime, float angle);
  bool CanUseHandsItem() const;
  bool HasOtherFireAction(const QueuedAction* except) const;

  void GetHeadPosition(Vec3& out) const;
  void GetRightHandPosition(Vec3& out) const;
  void GetLeftHandPosition(Vec3& out) const;
  void GetCentrePosition(Vec3& out) const;
  // The bounds from the posed skeleton (world box, also set on the model).
  void UpdateBounds();

  // Upright and creeping gaits (noSend: a change that came from the network).
  void SetCreeping(bool on, bool noSend);

  // Animation states: play, build, measure.
  void PlayAnimState(int state, QueuedAction* node = nullptr, bool hold = false);
  MotionLadder* ChooseMotions(int state, int handsType, bool perState);
  float GetAnimStateDuration(int state);
  void ComputeActionAnimTime(QueuedAction* node, int pose);
  void PlayAnimStateInstant(int state);
  void ForcePose(int pose, int walkType);
  // Body part 0..4 of a point on the actor.
  int GetBodyPartAt(const Vec3* point) const;

  // The weapon light, the laser and night vision (actions/WeaponLight.cpp).
  void UpdateWeaponLightAndLaser();
  Item* GetNightVision(bool any, bool activeOnly);

  // ---- the parts ----
  ActorIdentity m_Identity;
  ActorVitals m_Vitals{*this};
  ActionQueueState m_Queue{*this};
  ActorPerception m_Perception{*this};
  ActorPathState m_Path{*this};
  ActorAim m_Aim{*this};
  ActorCarried m_Carried{*this};

  // ---- the actor's own fields ----
  int GUMID = -1;
  char* Name = nullptr;
  std::uint8_t SideIndex = kNoSideIndex;
  PocketSet* Inventory = nullptr;
  ::BodyInfo BodyInfo;
  ::SkillInfo SkillInfo;
  std::unique_ptr<::StatsInfo> StatsInfo;
  std::unique_ptr<::SpeechState> SpeechState;
  int CurrentPose = 2;
  int m_CurWalkType = 0;
  // The body model: attachments to refresh, frames forced after a change,
  // the motions, the model in hands, the last animation state.
  std::uint8_t AttachDirty = 1;
  int ForcedAnimFrames = 3;
  ::MotionData* MotionData = nullptr;
  ::MotionData* PrevMotionData = nullptr;
  ModelRef* InHandsModel = nullptr;
  int LastAnimationState = -1;
  std::uint8_t m_AnimationDirty = 0;
  // The walk cycle's progress at the last footstep test.
  float m_StepProgress = 0;
  // Selection: the flag, the highlight, the night highlight, the input mode
  // to restore, the marker.
  std::uint8_t Selected = 0;
  float HighlightTime = 0;
  std::uint8_t m_NightHighlight = 0;
  int m_RememberedInputMode = -1;
  EffItem* m_OwnMarker = nullptr;

 private:
  bool m_DeathPosted = false;
  bool m_Died = false;
};

// The actor behind a world object, or null. Nearly every object asked is a
// plain actor, which its exact type answers without the cast's search of
// the classes (the frame asks for every actor of a side, many times).
inline ZMonster* AsActor(WorldObject* object) {
  if (object && typeid(*object) == typeid(ZMonster)) return static_cast<ZMonster*>(object);
  return dynamic_cast<ZMonster*>(object);
}
inline const ZMonster* AsActor(const WorldObject* object) {
  if (object && typeid(*object) == typeid(ZMonster)) return static_cast<const ZMonster*>(object);
  return dynamic_cast<const ZMonster*>(object);
}
