// The actor: every mercenary, enemy and civilian standing in a tactical
// sector. A world object with an identity (GUMID, side, quest side, name,
// portraits), its health record, skills and statistics, its pockets, its
// action queue and behaviour-graph executor, and the working state that
// aiming, sight, movement, blocking and order planning keep in it.
#pragma once
#include <cstdint>

#include "Monster/actors/BodyInfo.h"
#include "Monster/actors/LastLookAtMe.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/senses/SpotState.h"
#include "models/ModelActor.h"
#include "objects/WorldObject.h"

class ActionExecutor;
class Control;
class Item;
class LinkButton;
class MotionData;
class MotionLadder;
class PocketData;
class PocketSet;
class PtrList;
class SafeList;
class StatsInfo;
class TextReader;
class TextWriter;
class Texture;
class CollisionObject;
struct BehInfo;
struct PathRequest;
struct EffItem;
struct EmergencyPlan;
struct NavEdge;
struct NavMark;
struct NavNode;
struct QueuedAction;
struct SpeechState;
struct KnifeHitRecord;
struct LaunchRecord;
struct ThrowRange;
struct ThrowRecord;
struct PutDownOrder;
struct LaunchOrder;

// The death carried by application command 2 (and the death message).
struct DeathRecord {
  std::int32_t seed = 0;
  std::int32_t killer = -1;  // GUMID, -1 none
  std::int32_t kind = 0;     // damage kind 0..12
};

// A node of the blocking lists.
struct ActorLink {
  ZMonster* actor = nullptr;
  ActorLink* next = nullptr;
};

// The burst record of the fire code.
struct BurstRecord {
  int MyFTBurstLen = 0;
};

// One entry of the weapon adaptation list.
struct WeaponAdoption {
  int weapon = 0;
  float value = 0;
  WeaponAdoption* next = nullptr;
};

// The global counter of actor ids (saved with the game).
extern int NextGUMID;

// The pose boxes: 0 lie, 1 sit, 2 stand, 3 scene objects.
extern BoundBox ActorPoseBoxes[4];
// Fills the pose boxes (one-time set-up).
void InitActorStatics();
inline void InitStaticBoxes() { InitActorStatics(); }
inline void InitStaticBoxes(int) { InitActorStatics(); }

class ZMonster : public WorldObject, public ModelActor {
 public:
  // The route tests of the tactical AI.
  using NavBlockTestFn = bool (*)(void* data, const NavNode* from, const NavEdge* edge);
  using NavRouteTestFn = bool (*)(void* data, const NavMark* start, const NavMark* destination, float cost);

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
  int AimKind() const override { return m_AimKind; }
  int AimSubMode() const override { return m_AimSubMode; }
  Vec3 AimPoint() const override { return m_AimPoint; }
  Vec3 AimDirection() const override { return m_AimDirection; }
  bool KeepsAiming() const override { return m_KeepAiming != 0; }
  int LastAimingType() const override { return m_LastAimingType; }
  void SetLastAimingType(int type) override { m_LastAimingType = type; }
  AimingState& Aiming() override { return m_Aiming; }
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
  void SetDeathEvent(const char* text);
  void SetRoomName(const char* text);
  int GetSex();
  bool IsOnLocalSide() const;

  // ---- label and portraits ----
  void RebuildNameLabel();
  // What the label shows: the name, or "CHEATER" for the main character of a
  // cheated game.
  const char* NameLabelText() const;
  void MakeNameLabel(const char* text, std::uint32_t argb);
  void TakeDownNameLabel();
  // The tick's label step: placed over the head, running or suspended.
  void PlaceNameLabel();
  void LoadFace(const char* name);
  void LoadLargeFace(const char* name);
  void LoadDummyPicture(const char* name);
  void SetPortraits(Texture* face, Texture* disabled, Texture* large);

  // ---- state tests ----
  bool IsDead() const override;
  bool IsIncapacitated() const override;
  bool IsStunned() const;
  bool IsTired() const;
  bool IsWounded() const;
  int SelectMoveAnimState(int kind, int walkType, int pose, bool right) const;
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
  void ReadBody(TextReader& r, bool skipInventory) { ReadDefinitionTail(r, skipInventory); }
  // The inventory section after "Inventory".
  void ReadInventory(TextReader& r);
  // The biography line of the actor's definition file (after a save is loaded).
  void ReloadBiography();

  // ---- selection ----
  void Select(bool updateHud);
  void Deselect();

  // ---- voice reactions ----
  void OnEnemySighted();
  void SaySeesEnemy() { OnEnemySighted(); }

  // ---- death, leaving the side and standing places ----
  void PostDeath(ZMonster* killer, int damageKind);
  void Kill(ZMonster* killer, int kind) { PostDeath(killer, kind); }
  void Kill() { PostDeath(nullptr, 0); }
  bool IsDeathPosted() const { return m_DeathPosted; }
  // Carries out the death (application command 2); runs once per actor.
  void Die(const DeathRecord* record);
  void CheckNoMoreEnemies(bool flag);
  void LeaveSquads(bool strategic, bool = true);
  void NotifyAiOfRemoval();
  void RefreshSight(int = 0);
  void RemoveFromSideLists(int flag = 0) { RefreshSight(flag); }
  bool IsClearOfActors(const Vec3& p) const;
  bool IsNearOtherActor(const Vec3& p) const { return !IsClearOfActors(p); }
  BoundBox GetStandBox() const;
  bool CanStandAt(const Vec3& p) const;
  // Places the actor at a free point of a sector entry area (four corners).
  void PlaceAtEntry(const Vec3 (&corners)[4]);

  // ---- queries over carried items ----
  WorldObject* FindItemObjectById(int id);

  // ---- items between the actor and the world (ActorItems) ----
  // Throws an item out (from a matrix, else the box centre; with a launch
  // record, else a random toss). The ground object, or null on a network
  // client and during playback (the caller keeps the item then).
  WorldObject* ThrowItemOut(Item* item, const Matrix4* from, const LaunchRecord* record);
  // The world side of a throw (also a received throw message).
  WorldObject* ThrowItemOutAt(Item* item, int objectId, const LaunchRecord& record);
  // The item in hands leaves the inventory and is thrown out from the hand.
  WorldObject* DropItemFromHands(const LaunchRecord* record);
  // A client asks the server; otherwise DropItemFromHands.
  void DropHandsItem();
  // A new item of the named definition forced into the hands (scripts); null
  // for a name no definition has.
  Item* GiveNewItem(const char* itemName);
  // A flying knife meets the actor: true for a hit that does not stick.
  bool TryStickKnife(WorldObject* knife, const Vec3& velocity, KnifeHitRecord& record);
  void ApplyKnifeHit(const KnifeHitRecord& record);
  void StickKnife(WorldObject* knife, const Vec3& point);
  // Every stuck knife follows its bone (the animation step).
  void UpdateKnives();
  // Takes a knife out: its wound bleeds again, the object goes, its item comes back.
  Item* RemoveKnife(WorldObject* knife);
  int KnifeCount() const;
  // The nearest ground item with a burning fuse; the actor is sent to it.
  WorldObject* FindNearestGroundItem();
  void SuspectTrap(WorldObject* tripWire, bool add);

  // ---- small services (ActorServices) ----
  // Whether the actor fits at its place in the pose (CurrentPose unchanged).
  bool CanTakePose(int pose);
  // How close the state's animation brings a bone to the level; -1 without
  // motions, 1,000,000 when nothing is hit.
  float TestAnimStateClearance(int animState);
  float GetAnimStateLength(int animState) { return TestAnimStateClearance(animState); }
  // Queues a look to either side and back (breakable).
  void LookAround(float waitTime, float angle);
  void OnGraphEventNone(int, int, int) {}
  // Faces the first queued walk step.
  void GetQueueStartPose();
  bool CanUseHandsItem() const;
  bool HasOtherFireAction(const QueuedAction* except) const;
  // Points of the item in hands (add-ons and magazine first, then the hand
  // model), in world space; false without a hand model or point.
  bool GetInHandsAttachPoint(Vec3& out) const;
  // The support grip as a matrix, in world space or in the actor model's frame.
  bool GetWeaponAimPoint(Matrix4& out, bool world) const;
  bool GetLeftSidePoint(Vec3& out) const;
  bool GetLeftHandPoint(Vec3& out) const;
  bool GetIronSightPoint(Vec3& out) const;

  // ---- senses and paths (ShotTrace, SightTable, Spotting, PathBuilder,
  // OrderPlanning, LookAtViews) ----
  // Shot points: a point of the model a shot from the shooter reaches, and a
  // point near the actor that it misses.
  void TraceShot(Vec3& aim, const Vec3& shooter, bool tryGiven, bool needClearLine);
  void ComputeShotDirection(Vec3& aim, const Vec3& shooter, float accuracy);
  void GetHeadPosition(Vec3& out) const;
  void GetRightHandPosition(Vec3& out) const;
  void GetLeftHandPosition(Vec3& out) const;
  void GetCentrePosition(Vec3& out) const;
  float GetRightHandHeight() const;
  bool GetMuzzlePosition(Vec3& out, bool launcher);
  float GetMuzzleHeight();
  // The bounds from the posed skeleton (world box, also set on the model).
  void UpdateBounds();
  void TouchModelParts() {}

  // Sight and line of fire.
  int GetPendingAimKind(bool searchQueue) const;
  float GetViewHalfAngle() const;
  float GetAimHalfAngle() const;
  bool IsInViewCone(const Vec3& point) const;
  bool CanSeePoint(const Vec3& point, bool needCone, const CollisionObject* object);
  bool CanSeeActor(ZMonster* target, bool noticing, bool* blocked, bool fromWeapon, bool poseTest);
  bool CanSee(ZMonster* target, bool noticing) { return CanSeeActor(target, noticing, nullptr, false, false); }
  bool HasLineOfFire(ZMonster* target, bool noticing, bool poseTest) {
    return CanSeeActor(target, noticing, nullptr, true, poseTest);
  }
  bool HasLineOfFireFromPose(int pose, ZMonster* target, int handsType, bool poseTest);
  int LineOfFireByPose(ZMonster* target, bool needCone, std::uint8_t* poses, std::uint8_t* raised);
  bool SeesNoEnemy();
  bool IsAimedAt(const Vec3& point, bool needAiming) const;
  ZMonster* UpdateSeenEnemies();
  ZMonster* UpdateCovers() { return UpdateSeenEnemies(); }
  void SetSeenByPlayer(int side, bool seen);
  void SetSeenBySide(int side, bool seen) { SetSeenByPlayer(side, seen); }
  void SendSpotter(int side, ZMonster* spotter);
  // The actor that leaves the sector or dies is forgotten: its entries in
  // this actor's spotted-by list and seen-enemy list go.
  void ForgetActor(const ZMonster* gone);

  // Spotting, light and the floor.
  void UpdateSpottedBy(ZMonster* observer);
  void TickSpottedBy(float dt);
  float GetLightLevel();
  float GetStealth() const;
  float ActionVisibilityFactor(float x) const;
  float GetConcealment();
  bool UpdateFloor(bool force);
  // The floor material under the actor (1..14, 0 for none); readAgain
  // searches the floor first.
  int FloorMaterial(bool readAgain);
  ZMonster* GetSpotter(int side) const;
  ZMonster* GetLocalSideSpotter() const;
  ZMonster* GetEnemySpotter() const;

  // Paths.
  QueuedAction* BuildPath(const Vec3& destination, int walkType, bool now, int approach, PathRequest* request);
  // A path from the actor's position to the mark's point exists (built and
  // freed again).
  bool CanReachMark(NavMark* mark);
  bool BoxFitsAlong(const Vec3& from, const Vec3& to, const BoundBox* box = nullptr);
  bool BoxFitsAlong(const BoundBox* box, const Vec3& from, const Vec3& to, bool /*ignoreBlockers*/) {
    return BoxFitsAlong(from, to, box);
  }

  // Order planning in hard pause.
  int RequestOrderPlanning();
  void BeginOrderPlanning();
  QueuedAction* EndOrderPlanning();
  void RestorePlanningPose();
  QueuedAction* TakePlannedActions(QueuedAction* list);
  bool IsPlanningOrders() const { return m_PlanningState == 1; }
  void SetPendingUse(Item* item, void* pocket);
  bool HasPlanningAction() const;
  bool CancelOrdersFrom(QueuedAction* from);
  // The rehearsal's record: the count rises and a copy of the queue (made
  // by the action code, taken over here) joins the planned list with a
  // kind-37 marker at its end.
  void AppendPlannedBatch(QueuedAction* copy);

  // Camera views.
  void RememberSelectionView();
  void RecordOrderView(const Vec3& target, int type);
  bool FrameWith(const Vec3& point, bool pointIsFirst, ZMonster* other, bool acceptAny);
  bool FrameFireLine(const Vec3& point, bool pointIsFirst, ZMonster* other, bool acceptAny) {
    return FrameWith(point, pointIsFirst, other, acceptAny);
  }
  void GetAnglesFrom(const Vec3& from, Vec3& angles) const;
  void CameraAnglesToward(const Vec3& from, Vec3& angles) const { GetAnglesFrom(from, angles); }

  // ---- the action queue (Monster/actions) ----
  // Queries over the queue: the state after every queued action, or the
  // actor's own when no node says otherwise.
  void PopAction();
  float GetQueueDuration() const;
  QueuedAction* GetLastAction() const;
  void GetQueuedEndPosition(Vec3& out) const;
  void GetQueuedEndHeading(Vec3& out) const;
  int GetQueuedEndPose() const;
  int GetQueuedEndWalkType() const;
  int GetQueuedEndLadder() const;
  void SetQueuedEndPosition(const Vec3& p);
  bool HasMoveQueued() const;
  bool CanHandleItems() const;

  // Editing: cut at a time from now without tearing a running action apart.
  QueuedAction* SplitActionsAt(float t, QueuedAction*& done, QueuedAction*& rest);
  void ClearActions(bool all);
  void CutActionsAfter(float t);
  QueuedAction* ReplaceQueue(QueuedAction* node);
  void InsertActions(QueuedAction* list);
  void RemoveBreakableMoves();
  QueuedAction* FindHandToHandOrClear(const ZMonster* opponent, bool all);
  QueuedAction* MakePrepareFireAction(const Vec3& origin, const Vec3& destination, int aimKind, QueuedAction* next);
  void ApplyGait(int pose, int walkType);
  void StraightenPath();
  void RunHeadActionAtOnce(int netId);
  // Appends a list (owned from here on) fitted to the queue's end state.
  void QueueActions(QueuedAction* list);

  // Adrenaline (cause 0 the passing of time, 1 sights and scripts, 3 hits,
  // 4 near misses) and the stun it brings: a pause at the queue's head.
  void ChangeAdrenaline(int cause, float amount);
  void AddAdrenaline(int cause, float amount);
  void UpdateAdrenalineHistory(float dt);
  // seconds -1: the actor's own stun time.
  void Stun(float seconds, bool clearAfter);
  void StunLocal(float seconds, bool clearAfter);
  // Which sides see the actor, who spots it for each, and the player's
  // reactions to a new or returning enemy.
  void UpdatePerception(float dt);
  void OnEnemySpotted(ZMonster* seen, int flags);
  // Out of strength: a collapse; short of breath: a slower gait.
  void UpdateBreath();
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

  // Builders: every order starts from the state at the end of the queue
  // unless `now` asks for it to run next.
  bool MoveTo(const Vec3& destination, int walkType, int doorMode);
  bool QueueMoveTo(const Vec3& destination, int walkType, int doorMode);
  QueuedAction* MakeTurnAction(const Vec3& lookAt, int walkType, bool fromCurrent);
  QueuedAction* TurnTo(const Vec3& lookAt, int walkType, bool now);
  void SetPose(int pose, int walkType, bool now);
  void QueueVictoryPose(float seconds);
  void RemoveHoldActions();
  void CancelShotsAt(const ZMonster* target);
  void FireAt(ZMonster* target, const Vec3& point, bool replace, bool rifleGrenade, bool repeat);
  void QueueThrowAt(const Vec3& point, bool now);
  void QueuePutItem(Item* item, const Vec3& point, bool now, bool instant);
  float GetPocketAccessTime(PocketData* pocket, Item* item);
  void QueueInventoryAction(float seconds, PocketData* pocket, int value, bool now);
  // Item orders (actions/ItemOrders.cpp); `from` is where the flight starts
  // (the queue's end or the actor's own place).
  void QueueThrowToMonster(ZMonster* target, float x, float y, float z, bool now);
  void QueueLaunch(Vec3& point, bool now);
  void QueueAmmoTransfer(int rounds, Item* from, Item* to, bool now);
  QueuedAction* QueueReload(bool now, bool launcher);
  QueuedAction* QueueLauncherReload(bool now) { return QueueReload(now, true); }
  void QueueWeaponCheck(bool now);
  bool GoToAndUse(WorldObject* object, Vec3& point, int walkType);
  void ReactToMeleeAttack(ZMonster* attacker);
  // Some pocket holds rounds or a magazine with rounds to load.
  bool HasSpareAmmo() const;
  // An aimer pushed off his place walks (or side-steps) back, faces the
  // aim point and aims again; the rest of the queue follows.
  void ReturnToAimPoint(Vec3* origin, Vec3* lookAt, int aimKind);
  bool ComputeThrowTrajectory(Vec3& release, Vec3& velocity, const Vec3& target, float& angle, ThrowRange* range,
                              int pose, Item* item, const Vec3& from);
  bool ComputeLaunchTrajectory(Vec3& release, Vec3& launch, Vec3& target, float& angle, int pose, Item* item, bool snap,
                               const Vec3& from);
  // Their executors (actions/ItemExecutors.cpp).
  void ExecuteGrenadeThrow(const Vec3& destination, const Vec3& velocity);
  bool PrepareGrenadeThrow(ThrowRecord& record, const Vec3& destination, const Vec3& velocity);
  WorldObject* ReleaseGrenade(const ThrowRecord& record);
  WorldObject* ReleaseItem(const Vec3& destination, PutDownOrder& order);
  void ThrowAtMonster(ZMonster* target, float x, float y, float z, int objectId);
  bool ExecuteLaunch(const Vec3& destination, LaunchOrder* order);
  // Executors of turns and turning walk legs (the head node).
  bool ExecuteTurn();
  bool ExecuteAnimatedMove();
  // Picking up, first aid and the small item nodes (actions/FirstAid.cpp).
  void ExecutePickUp(WorldObject* object, bool throwAway);
  // The patient is the node's first word, cleared when the treatment cannot go on.
  bool TreatActor(QueuedAction& node, float dt, bool first);
  bool UseMedikitOnSelf(Item* medikit);
  bool IsHoldingUsableMedikit() const;
  void SetHearVisCam(int mode);
  void QueueLeaveSector(float seconds);
  // Timed handiwork with the actor's items (tying a trip wire, cleaning a
  // weapon): a kit node of that many seconds.
  void QueueItemWork(float seconds);
  // Talk (actions/TalkActions.cpp): walk up to another actor and talk, or
  // two computer actors taking turns; the graph's resume mark.
  void QueueApproachMonster(ZMonster* other, bool now, float seconds, int value);
  void StartNpcChat(QueuedAction* talk, ZMonster* other);
  void QueueGraphMark();
  // The queue set aside while another actor comes to talk, back after it.
  void RestoreParkedActions();
  // Mines (actions/MineActions.cpp).
  void QueuePlaceMine(const Vec3& first, const Vec3& second);
  void ExecutePlaceMine(const Vec3& point, int mode, QueuedAction* node);
  bool QueueDisarm(WorldObject* mine);
  void ExecuteDisarm(WorldObject* mine);
  void TriggerRemoteMines(Item* controller);
  float GetMineLayingRisk() const;
  float GetMineDisarmRisk(WorldObject*) const { return 0; }
  // The weapon light, the laser and night vision (actions/WeaponLight.cpp).
  void UpdateWeaponLightAndLaser();
  Item* GetNightVision(bool any, bool activeOnly);
  // The camera (actions/CameraFraming.cpp).
  bool IsSeenByCamera(bool extraTest);
  bool IsNearCamera();
  ZMonster* FindNearestVisibleEnemy();
  void UpdateLookAtMe();
  bool CheckLookAtLine(const Vec3& point, bool pointIsFirst, ZMonster* target, bool retry);
  bool TestCameraView(const Vec3& cameraPos, const Vec3& cameraAngles, bool hideTest);
  void FrameFromOpponent(ZMonster* opponent);
  void FrameWithCamera();

  // ---- fields, in the record's order ----
  int GUMID = -1;
  std::uint8_t AttachDirty = 1;
  int ForcedAnimFrames = 3;
  ::MotionData* MotionData = nullptr;
  ::MotionData* PrevMotionData = nullptr;
  ModelRef* InHandsModel = nullptr;
  ::LastLookAtMe LastLookAtMe;
  Control* DollWindow = nullptr;
  // The button on the HUD's enemy column, made the first time the side pass
  // shows this actor there as a seen enemy; owned.
  LinkButton* PortraitButton = nullptr;
  char* FaceMapName = nullptr;
  Texture* Face = nullptr;
  Texture* FaceDisabled = nullptr;
  Texture* LargeFace = nullptr;
  Texture* CorpseTexture = nullptr;
  char* ININame = nullptr;
  char* Biography = nullptr;
  std::uint8_t Selected = 0;
  EffItem* NameLabelEffect = nullptr;
  Texture* NameLabelTexture = nullptr;
  Texture* NameLabelMaster = nullptr;
  int BulletsInFlight = 0;  // fired and not yet ended
  char* Name = nullptr;
  int m_PathStamp = 0;
  ActorLink* BlockedBy = nullptr;
  ActorLink* HandlingBlocker = nullptr;
  std::uint8_t MoveFreely = 0;
  float Adrenaline[7] = {};
  // Said once per spell of breathlessness.
  bool m_OutOfBreath = false;
  int PulseSampleCount = 0;
  float PulseSampleInterval = 0;
  float PulseTime = 0;
  float* PulseSamples = nullptr;
  QueuedAction* Actions = nullptr;
  ActionExecutor* ActionGraph = nullptr;
  int LastPerformedAction = 4;
  int AssignedToGroup = -1;
  BehInfo* PendingBehInfo = nullptr;
  std::uint8_t SideIndex = kNoSideIndex;
  std::uint8_t SavedFlag = 1;
  int QuestSide = 1002;
  std::uint8_t* Attitudes = nullptr;
  int SideType = 1;
  int InitialSideType = 1;
  std::uint8_t TempNPC = 0;
  ZMonster* SpotterSlots[kSides] = {};
  Vec3 m_FloorSearchPos;
  int m_Building = -1;
  int m_Storey = -1;
  int m_Room = -1;
  int OnLadderID = -1;
  // The floor search: the floor tag, the floor point and whether a floor
  // record (building, storey, room) was found.
  int m_FloorTag = 0;
  Vec3 m_FloorPoint;
  std::uint8_t m_HasFloorRecord = 0;
  ::SpotState SpotState;
  SeenEnemyList m_SeenEnemies;
  float LastTimeSinceIWasSeen[kSides] = {};
  float Value = 0;
  float Experience = 0;
  float PerformIdleChecks = 0;
  EmergencyPlan* m_EmergencyPlan = nullptr;
  PocketSet* Inventory = nullptr;
  int DeathAnim = -1;
  ::BodyInfo BodyInfo;
  int CurrentPose = 2;
  int m_CurWalkType = 0;
  float BlastShock = 0;
  PtrList* Knives = nullptr;
  float OverdueStamp = -1;
  int CursorAimingType = 2;
  int CursorBurstType = 0;
  Vec3 m_AimPoint;
  std::uint8_t IsAimingPoint = 0;
  ::SkillInfo SkillInfo;
  ::StatsInfo* StatsInfo = nullptr;
  float HearVisCam[3] = {0, 1, 1};
  char* DeathEvent = nullptr;
  void* CurPlace = nullptr;
  char* RoomName = nullptr;
  std::uint8_t IsNPCWithSide = 0;
  ::SpeechState* SpeechState = nullptr;
  int FootstepVariant = 1;
  // The walk cycle's progress at the last footstep test; the last order's kind.
  float m_StepProgress = 0;
  int m_OrderKind = 0;
  BurstRecord* m_BurstRecord = nullptr;
  int LastAnimationState = -1;
  WeaponAdoption* WeaponAdoptationList = nullptr;
  float ResourceDecreaseDuringSleep = 0;
  int m_NavSlot = 0;
  void* m_NavBlockTestData = nullptr;
  NavBlockTestFn m_NavBlockTest = nullptr;
  NavRouteTestFn m_NavRouteTest = nullptr;
  std::uint8_t AvoidFreshCorpses = 0;
  float TimeIAmDead = 0;
  // Order planning in hard pause.
  void* m_PendingUse = nullptr;
  int m_PlanningState = 0;
  int m_SavedPauseFlags = 0;
  int m_PlannedOrderCount = 0;
  QueuedAction* m_PlannedList = nullptr;
  QueuedAction* m_PlannedTail = nullptr;
  Vec3 m_SavedHeading;
  Vec3 m_SavedPosition;
  int m_SavedPose = 2;
  int m_SavedWalkType = 0;
  // The real pockets, set aside while planning works on a copy.
  PocketSet* m_PlanningInventory = nullptr;
  // The queue parked while another actor comes to talk, and the heading then.
  QueuedAction* m_ParkedActions = nullptr;
  Vec3 m_ParkedAngles;
  float AttitudeTimer = -1;
  std::uint8_t SavedAttitude = 3;
  int IsFemale = 0;

  // ---- working state of neighbours ----
  // Selection: the night highlight, the input mode to restore, the marker.
  std::uint8_t m_NightHighlight = 0;
  int m_RememberedInputMode = -1;
  EffItem* m_OwnMarker = nullptr;
  // The idle check of the tactical frame saw the actor busy.
  std::uint8_t m_MarkedBusy = 0;
  // Actions and combat (neutral until they act).
  int m_AimKind = 0;
  int m_AimSubMode = 0;
  Vec3 m_AimDirection;
  std::uint8_t m_KeepAiming = 0;
  int m_LastAimingType = 0;
  AimingState m_Aiming;
  // The aim in progress: time aimed, settled, the fire kind and distance.
  float m_AimingTime = 0;
  std::uint8_t m_AimedInfo = 0;
  int m_BurstType = 0;
  float m_AimingDistance = 0;
  // Hits may turn a neutral actor on its attacker (quest scripts switch it).
  std::uint8_t m_AttackReaction = 1;
  // A round passed close by while its side was neutral to the shooter's: the
  // next one turns it.
  std::uint8_t m_Provoked = 0;
  // "Out of ammo" was said; cleared when the weapon has rounds again.
  std::uint8_t m_SaidOutOfAmmo = 0;
  std::uint8_t m_AnimationDirty = 0;
  int FireMode = 0;
  Item* ItemUse = nullptr;
  std::uint8_t NightVision = 0;
  std::uint8_t Exhausted = 0;
  float HandsWeightFactor = 1.0f;
  float MoveFactor = 1.0f;
  Vec3 BipodTest[2] = {{1000000, 1000000, 1000000}, {1000000, 1000000, 1000000}};
  // The bipod's support, sitting and standing: -1 unknown, 0 none, 1 found.
  int BipodSupport[2] = {-1, -1};
  float HighlightTime = 0;
  // Per side: the side currently sees the actor.
  std::uint8_t SeenBySide[kSides] = {};
  // What the definition's inventory gave, for tools: the variant taken and
  // the limit of its LEVEL block (-1: none).
  int DefinitionVariant = -1;
  int DefinitionLevelBlock = -1;

 private:
  bool m_DeathPosted = false;
  bool m_Died = false;
};

// Every actor alive, in creation order.
int LiveActorCount();
ZMonster* LiveActor(int index);
// Takes every actor out of the sides and the dead actors and deletes it.
void DeleteAllActors();

// Any actor that still exists (alive or dead, on a side or not) by GUMID;
// null when none carries it.
ZMonster* FindActorByGUMID(int gumid);
// Look-ups over the side table (and the dead actors).
ZMonster* FindMonsterByGUMID(int gumid, bool includeDead);
ZMonster* FindMonsterByName(const char* name);
// The actor behind a world object, or null.
ZMonster* AsActor(WorldObject* object);
const ZMonster* AsActor(const WorldObject* object);

// Actor references of saved data: the GUMID, -1 for none.
void WriteMonsterRef(TextWriter& w, const ZMonster* actor);
// Registers the slot to be filled once the whole save is read.
void ReadMonsterRef(TextReader& r, ZMonster** slot);
ZMonster* ReadMonsterRefNow(TextReader& r);
// The record of an actor away from the sector is older than (1 + rnd) days.
bool IsActorOverdue(const ZMonster* actor);

// The overhead marker rule: scale and lift for a camera distance (the lift is
// left as preset below 2 units).
void OverheadMarkerScale(float distance, float& scale, float& lift);
inline void AnimBlendWeights(float distance, float& scale, float& lift) { OverheadMarkerScale(distance, scale, lift); }
// Edge of the power-of-two label texture for a text extent (at least 16).
int LabelTextureEdge(int textExtent);

// Whether a name from data, saves or peers may become part of a game path:
// not empty, no "..", no root or drive, no control byte. A refusal is logged
// with `what`.
bool IsSafeDataName(const char* name, const char* what);

// Controlled on this machine: a local game, the local player's side, or a
// bot side on the server.
bool IsControlledHere(const ZMonster* actor);
// A recording is played back (a network client: IsNetworkClient in
// MultiPlayer/Manager.h).
bool IsPlayingBack();
// A multiplayer game, or a recording being made: actors' changes go out as messages.
bool IsMultiplayerOrRecording();
// The player name of a side; "" for none.
const char* SidePlayerName(int sideIndex);
