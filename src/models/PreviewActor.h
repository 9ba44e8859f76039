// A stand-in actor for tools and tests: it owns a scene model with an actor
// body (its pose buffer and combined matrices), its motion data and maybe a
// weapon in its right hand, and answers the model's questions from plain
// fields.
#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "models/ModelActor.h"

class ActorModelInstance;
class MotionData;
class SceneModel;

class PreviewActor : public ModelActor {
 public:
  PreviewActor();
  ~PreviewActor() override;

  // Loads the actor model at `path` as a scene model; false when no actor
  // model loads there.
  bool Load(std::string_view path);
  // Plays `state` (as the actor's animation update would).
  void Play(int state, bool hold = false);
  // One frame: advances the motion and, when the pose changed, applies it,
  // then places the body (world matrix, combined matrices, attachments).
  bool Step(float dt);
  // Places the body at the current pose without advancing.
  void Place();
  std::vector<Matrix4>& Bones();
  // Hangs a static model on the right hand (null takes it away); the aiming
  // points come from its "BACKPOINT" and "LEFTHAND".
  void HoldWeapon(SceneModel* weapon);
  SceneModel* Weapon() const { return weapon_; }

  // ---- fields the answers come from ----
  Vec3 position;
  float yaw = 0;  // world matrix = RotationY(-yaw), then the position
  int pose = 2;
  int walkType = 0;
  int handsType = 0;
  AimWeaponKind weaponKind = AimWeaponKind::kNone;
  std::string handsItem;  // what is held, by name (empty: nothing)
  HeldWeaponPoints weaponPoints;
  bool hasWeaponPoints = false;
  int aimKind = 0;
  int aimSubMode = 0;
  Vec3 aimPoint;
  Vec3 aimDirection{0, 0, 1};
  bool keepAiming = false;
  int lastAimingType = 0;
  AimingState aiming;
  std::vector<QueuedActionView> queue;
  float headActionTime = 0;
  float speedFactor = 1;
  bool visible = true;
  Vec3 camera{0, 1.5f, -4};
  bool dead = false, incapacitated = false, asleep = false;
  int skinVariant = -1;
  int currentState = -1;
  bool animationDirty = false;
  // Equipment (kind, value) pairs that hold; kind 0 always holds.
  std::vector<std::pair<int, int>> equipment;

  // ---- ModelActor ----
  bool TestAnimCondition(int kind, int value) const override;
  int GetSkinVariant() const override { return skinVariant; }
  void GetBounds(Vec3& min, Vec3& max) const override;
  bool IsHostileToLocalSide() const override { return false; }
  bool IsSelected() const override { return false; }
  bool IsHighlighted() const override { return false; }
  SceneModel* BodyModel() const override { return body_.get(); }
  ActorModelInstance* BodyInstance() const override;
  MotionData* Motion() const override { return motion_.get(); }
  int GetHandsType() const override { return handsType; }
  float AnimationSpeedFactor() const override { return speedFactor; }
  float HeadActionTime() const override { return headActionTime; }
  MStage* FindStageUsing(const Animation* anim) const override;
  int CurrentAnimState() const override { return currentState; }
  void SetCurrentAnimState(int state) override { currentState = state; }
  void SetAnimationDirty() override { animationDirty = true; }
  bool IsDead() const override { return dead; }
  bool IsIncapacitated() const override { return incapacitated; }
  bool IsAsleep() const override { return asleep; }
  Vec3 Position() const override { return position; }
  Matrix4 WorldMatrix() const override;
  int Pose() const override { return pose; }
  int WalkType() const override { return walkType; }
  int AimKind() const override { return aimKind; }
  int AimSubMode() const override { return aimSubMode; }
  Vec3 AimPoint() const override { return aimPoint; }
  Vec3 AimDirection() const override { return aimDirection; }
  bool KeepsAiming() const override { return keepAiming; }
  int LastAimingType() const override { return lastAimingType; }
  void SetLastAimingType(int type) override { lastAimingType = type; }
  AimingState& Aiming() override { return aiming; }
  int QueuedActionCount() const override { return int(queue.size()); }
  bool GetQueuedAction(int index, QueuedActionView& out) const override;
  int MoveClassOfState(int /*state*/) const override { return 0; }
  AimWeaponKind HeldWeaponKind() const override { return weaponKind; }
  bool HasAimableWeapon(bool moving) const override;
  std::unique_ptr<HandsItemSnapshot> SnapshotHandsItem() const override;
  bool IsSameHandsItem(const HandsItemSnapshot* snapshot) const override;
  bool GetHeldWeaponPoints(HeldWeaponPoints& out) const override;
  void AttachWeaponModel(bool /*aiming*/) override {}
  void UpdateTransform() override {}
  bool IsBodyVisible() const override { return visible; }
  Vec3 CameraPosition() const override { return camera; }

 private:
  std::unique_ptr<SceneModel> body_;
  std::unique_ptr<MotionData> motion_;
  SceneModel* weapon_ = nullptr;
};
