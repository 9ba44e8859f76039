// The actor as the models see it: what actor models read when they draw an
// actor's body, build its motion and bend it into aiming poses. The actor
// class implements it; PreviewActor stands in for tools and tests.
#pragma once
#include <cstdint>
#include <memory>

#include "core/MathTypes.h"

class ActorModelInstance;
class Animation;
class MotionData;
struct MStage;
class SceneModel;

// What an actor holds, as the aiming code classifies it.
enum class AimWeaponKind : int {
  kNone = 0,             // nothing aimable
  kPistol = 1,           // aimed only while not moving
  kGrenadeLauncher = 2,  // aimed only while not moving
  kRifleLike = 3,        // always aimed
};

// The item in hands at some moment, to tell later whether it changed.
class HandsItemSnapshot {
 public:
  virtual ~HandsItemSnapshot() = default;
};

// A queued action as the aiming code reads it.
struct QueuedActionView {
  int kind = -1;
  int walkType = 0;    // moves (kind 0)
  int animState = -1;  // the state the action plays
  bool hasTarget = false;
  int targetValue = 0;  // the aim kind the action carries
  Vec3 point;           // its aim or target point (world)
};

// The actor's aiming record (14 integers as the actor keeps it).
struct AimingState {
  Vec3 targetPoint;  // world
  int aimKind = 0;   // 1 snap, 2 rough, 3 aimed, 4 optic, 5 launcher
  int subMode = 0;
  Vec3 direction;  // a stored aim direction
  int reserved[6] = {};
};

// Points of the held weapon's model that aiming needs, as frames in the
// space of the actor bone the weapon hangs on (bind frame of that bone:
// actor model space = frame x B_bone x D_bone).
struct HeldWeaponPoints {
  int bone = -1;  // the actor bone carrying the weapon
  bool hasBackPoint = false;
  bool hasLeftHand = false;
  Matrix4 backPoint = Matrix4::Identity();  // butt
  Matrix4 leftHand = Matrix4::Identity();   // support grip
};

class ModelActor {
 public:
  virtual ~ModelActor() = default;

  // ---- drawing the body ----
  // Equipment condition of a mesh part (kind 0 always holds).
  virtual bool TestAnimCondition(int kind, int value) const = 0;
  // -1 none, 0..2: the body skin variants.
  virtual int GetSkinVariant() const = 0;
  // The actor's box in world coordinates (camera-inside test).
  virtual void GetBounds(Vec3& min, Vec3& max) const = 0;
  virtual bool IsHostileToLocalSide() const = 0;
  virtual bool IsSelected() const = 0;
  // The actor's highlight timer runs (its weapon shows the red silhouette).
  virtual bool IsHighlighted() const = 0;

  // ---- motion ----
  virtual SceneModel* BodyModel() const = 0;
  virtual ActorModelInstance* BodyInstance() const = 0;
  virtual MotionData* Motion() const = 0;
  virtual int GetHandsType() const = 0;
  virtual float AnimationSpeedFactor() const = 0;
  // InitTime of the head queued action; 0 without one.
  virtual float HeadActionTime() const = 0;
  // The stage of the actor's motion that plays the animation, or null.
  virtual MStage* FindStageUsing(const Animation* anim) const = 0;
  // The state that plays (saved with the actor), and the flag raised when
  // a new ladder is installed.
  virtual int CurrentAnimState() const = 0;
  virtual void SetCurrentAnimState(int state) = 0;
  virtual void SetAnimationDirty() = 0;

  // ---- aiming ----
  virtual bool IsDead() const = 0;
  virtual bool IsIncapacitated() const = 0;
  virtual bool IsAsleep() const = 0;
  virtual Vec3 Position() const = 0;
  // The frame the body is drawn in: the turn, and the position in the
  // fourth row (the aim's target goes into the model's space through it).
  virtual Matrix4 WorldMatrix() const = 0;
  virtual int Pose() const = 0;  // 0 lie, 1 sit, 2 stand
  virtual int WalkType() const = 0;
  virtual int AimKind() const = 0;
  virtual int AimSubMode() const = 0;
  virtual Vec3 AimPoint() const = 0;
  virtual Vec3 AimDirection() const = 0;
  virtual bool KeepsAiming() const = 0;
  virtual int LastAimingType() const = 0;
  virtual void SetLastAimingType(int type) = 0;
  virtual AimingState& Aiming() = 0;
  virtual int QueuedActionCount() const = 0;
  // False when there is no such action. Index 0 of a kind-6 action is
  // refreshed through the action code first.
  virtual bool GetQueuedAction(int index, QueuedActionView& out) const = 0;
  // Movement class of an animation state (3: the state decides).
  virtual int MoveClassOfState(int state) const = 0;
  virtual AimWeaponKind HeldWeaponKind() const = 0;
  virtual bool HasAimableWeapon(bool moving) const = 0;
  virtual std::unique_ptr<HandsItemSnapshot> SnapshotHandsItem() const = 0;
  // False when nothing is held or it differs from the snapshot.
  virtual bool IsSameHandsItem(const HandsItemSnapshot* snapshot) const = 0;
  virtual bool GetHeldWeaponPoints(HeldWeaponPoints& out) const = 0;
  virtual void AttachWeaponModel(bool aiming) = 0;
  // World matrix from position and angles, pushed into the model.
  virtual void UpdateTransform() = 0;
  // The model is visible and within reach of the camera.
  virtual bool IsBodyVisible() const = 0;
  virtual Vec3 CameraPosition() const = 0;
};
