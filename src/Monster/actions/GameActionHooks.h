// The action code's answers to the actor code's seams: the queue, its end
// state, durations, animation states and poses. Installed by the game's
// composition root; tests that want the real queue install it too.
#pragma once
#include "Monster/actions/ActionHooks.h"

class GameActionHooks : public ActionHooks {
 public:
  // Every table made (this one or the game's derived one) has the performers
  // of the action kinds installed.
  GameActionHooks();
  static GameActionHooks& Instance();

  std::uint8_t DefaultBreakable(int kind) override;
  void ClearActions(ZMonster* actor, bool all) override;
  void QueueActions(ZMonster* actor, QueuedAction* list) override;
  void QueueVictoryPose(ZMonster* actor, float seconds) override;
  bool HasMoveQueued(const ZMonster* actor) override;
  void FreePendingList(ZMonster* actor) override;
  void ActorTick(ZMonster* actor, float dt) override;
  void ActorUpdate(ZMonster* actor, float dt, float scaledDt) override;
  void AnimateModel(ZMonster* actor, float dtAnim, float dtBlend, bool force) override;
  float AnimationSpeedFactor(const ZMonster* actor) override;
  int HandsType(const ZMonster* actor) override;
  void PlayAnimState(ZMonster* actor, int state) override;
  bool HasStateMotions(const ZMonster* actor, int state) override;
  void ForcePose(ZMonster* actor, int pose, int walkType) override;
  void SetActionDuration(ZMonster* actor, QueuedAction* action) override;
  Vec3 GetQueuedEndPosition(const ZMonster* actor) override;
  Vec3 GetQueuedEndHeading(const ZMonster* actor) override;
  int GetQueuedEndPose(const ZMonster* actor) override;
  int GetQueuedEndLadder(const ZMonster* actor) override;
  void SetQueuedEndPosition(ZMonster* actor, const Vec3& p) override;
  Vec3 QueuedMoveVelocity(const ZMonster* actor) override;
  float RouteCost(const ZMonster* actor, const Vec3* points, const BoundBox& box) override;
  void SendSighting(int side, const std::uint8_t* payload, int size) override;
  // A hit's pause at the head of the queue and its adrenaline.
  void Delay(ZMonster* actor, float seconds, int mode) override;
  void ChangeHealth(ZMonster* actor, int cause, float amount) override;
  // The weapon in hands and aiming (WeaponInHands.cpp).
  void AttachHandModel(ZMonster* actor, const char* model) override;
  void AttachWeaponModel(ZMonster* actor, bool aiming) override;
  bool CanUseAimKind(const ZMonster* actor, int aimKind, int fireMode) override;
  void CancelAiming(ZMonster* actor, bool notify) override;
  bool IsAiming(const ZMonster* actor) override;
  bool CanDeployBipod(ZMonster* actor) override;
  // Hits (Hits.cpp).
  float TakeBlastHit(ZMonster* actor, ZMonster* master, int damageKind, float factor, Item* item, int part,
                     const Vec3& hitPoint, const Vec3& actorPoint) override;
  void TakeImpact(ZMonster* actor, ZMonster* attacker, const Vec3& point, float angle, float speed) override;
  // Fire orders (Shots.cpp).
  bool QueueTargetsActor(const ZMonster* actor, const ZMonster* target) override;
  int AimKindOfPayload(const QueuedAction* action) override;
  void DecrementEasyStart() override;
  // Nothing in the actions shakes an aim yet: every actor is fully steady.
  float Steadiness(const ZMonster*) override { return 1.0f; }
  // Night vision, walking over to pick up, the camera's tests and flights
  // (ItemUseActionHooks.cpp).
  Item* GetLightSource(ZMonster* actor, bool any, bool onlyIfOn) override;
  void GoToAndUse(ZMonster* actor, WorldObject* object, const Vec3& point, int mode) override;
  bool IsSeenByCamera(ZMonster* actor, bool extraTest) override;
  bool TestLineOfFire(const Vec3& point, const Vec3& cameraPos, const Vec3& cameraAngles, bool pickCheck,
                      ZMonster* target, bool hideTest) override;
  void PickPointFromCamera(const Vec3& cameraPos, const Vec3& cameraAngles, Vec3* out) override;
  void BeginFireLine(ZMonster* actor, const Vec3& cameraPos, const Vec3& cameraAngles, Vec3* out) override;
  // Hand to hand (HandToHand.cpp).
  void ReleaseHandToHand(void* record) override;
};
