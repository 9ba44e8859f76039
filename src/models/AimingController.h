// Bends a private copy of an aiming, shooting or creeping animation so that
// the head follows the target's elevation, the weapon points at the target
// and the support hand stays on the weapon. The bone chains are solved once
// at the copy's last frame; other frames get the same corrections when they
// are first sampled.
#pragma once
#include <memory>
#include <vector>

#include "core/MathTypes.h"
#include "models/IKSolver.h"
#include "models/ModelActor.h"

class ActorModel;
class Animation;

// Aiming types.
enum AimingType : int {
  kAimNone = 0,
  kAimCreep = 1,   // support hand only
  kAimState = 2,   // AIM, RAIM, RSHOOT, SHOOT states
  kAimAiming = 3,  // AIMING, RAIMING states
  kAimCarry = 4,   // other queued actions
  kAimStored = 6,  // a stored aim direction
};

// One solved bone chain and the corrections it leaves on its bones.
class IKChain {
 public:
  int kind = 0;            // 0: the end bone's pivot is the effector; 1: a point it carries
  std::vector<int> bones;  // root .. end
  std::vector<int> dof;    // per bone
  std::vector<IKJoint> joints;
  std::vector<Matrix4> corrections;  // per bone except the end bone

  // Carries the corrections to another frame of the copy.
  void ApplyToFrame(const ActorModel& model, Animation& copy, int frame) const;
};

class AimingController {
 public:
  AimingController(ModelActor* actor, const ActorModel* model);
  ~AimingController();

  // Records the type on the actor, snapshots the item in hands and the
  // pose, fills the aiming state and picks the chain bones.
  void Setup(int type);
  // Solves the chains at the copy's last frame.
  void Apply(Animation& copy, Animation& base);
  // Runs the stored corrections on one more frame.
  void ApplyToFrame(Animation& copy, int frame);
  bool NeedsRefresh(bool strict) const;

  int Type() const { return type_; }
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool on) { enabled_ = on; }
  const AimingState& State() const { return state_; }
  AimingState& State() { return state_; }
  const std::vector<IKChain>& Chains() const { return solved_; }
  // Sum of solver iterations of the last Apply.
  int LastIterations() const { return iterations_; }

 private:
  struct Pose;
  void SpineStep(Pose& pose);
  void WeaponArmStep(Pose& pose, bool secondPass);
  void SupportHandStep(Pose& pose);
  // Solves one chain to the target; false (logged once) when a bone is missing.
  bool SolveChain(Pose& pose, int end, int root, int kind, const Vec3& effectorPoint, const IKEffectorSpec& spec,
                  int objective, IKFrame target);
  void Missing(const char* what) const;

  ModelActor* actor_;
  const ActorModel* model_;
  int type_ = kAimNone;
  bool enabled_ = true;
  int aimFrame_ = 0;
  AimWeaponKind weapon_ = AimWeaponKind::kNone;
  int pose_ = 2;
  std::unique_ptr<HandsItemSnapshot> item_;
  AimingState state_;
  // Chain end and root bones: 0 weapon arm, 1 support arm, 2 spine and head.
  int ends_[3] = {-1, -1, -1};
  int roots_[3] = {-1, -1, -1};
  std::vector<IKChain> solved_;
  Vec3 neckToLeft_, neckToRight_;
  int iterations_ = 0;
};

// The controller for an aiming state of the actor, or null (dead, asleep,
// no aimable weapon, a state that is not bent).
AimingController* CreateAimingController(ModelActor& actor, const ActorModel& model, int state);
// The aiming type a state gives by itself (0 for none).
int AimingTypeOfState(int state);
