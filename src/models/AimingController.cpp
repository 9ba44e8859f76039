/*
 * Bends an animation copy so that the actor's spine, weapon arm and support hand follow an aim
 * point or a stored direction. CreateAimingController picks the aiming type from the action queue
 * and the animation state, and Setup records the actor's state and the bone chains for that type.
 * Apply then solves the copy's last frame step by step, each step handing a chain to SolveChain,
 * which writes new keys and stores the corrections. ApplyToFrame replays those corrections on
 * other frames, so it has to follow Apply. NeedsRefresh compares the recorded state with the
 * actor's present one.
 */
#include "models/AimingController.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "core/Log.h"
#include "core/Maths.h"
#include "models/ActorModel.h"
#include "models/AnimInfo.h"
#include "models/Animation.h"

namespace {

constexpr float kBendDistanceSq = 2500.0f;  // 50 units from the camera
constexpr float kSpineShare = 0.7f;         // of the target's elevation
constexpr float kStoredAimReach = 20.0f;

Vec3 Translation(const Matrix4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// (0, 1, 0) made orthogonal to `axis`.
Vec3 UpFor(const Vec3& axis) {
  Vec3 up(0, 1, 0);
  Vec3 a = Vec3Normalize(axis);
  // Removes the part of "up" that lies along the axis. A vertical axis leaves nothing, and the z
  // axis is used in its place.
  Vec3 o = up - a * Dot(up, a);
  return Vec3IsZero(o) ? Vec3(0, 0, 1) : Vec3Normalize(o);
}

Matrix4 RotationOnly(const Matrix4& m) {
  Matrix4 r = m;
  r.m[3][0] = r.m[3][1] = r.m[3][2] = 0;
  r.m[0][3] = r.m[1][3] = r.m[2][3] = 0;
  r.m[3][3] = 1;
  return r;
}

// Drops the translation the matrix had and keeps only its rotation, placed about `pivot`. Keys
// need this whenever their joint has moved.
Matrix4 AboutPivot(const Matrix4& m, const Vec3& pivot) {
  Matrix4 out;
  MatrixRotateAbout(out, RotationOnly(m), pivot);
  return out;
}

int FindPoint(const ActorSkeleton& sk, const char* name, const char* fallback = nullptr) {
  int b = sk.FindBone(name);
  if (b < 0 && fallback) b = sk.FindBone(fallback);
  return b;
}

// Each missing piece is reported once per model.
void LogOnce(const ActorModel* model, const char* what) {
  // The set lives as long as the program, so the message is not repeated for each animation copy
  // or refresh.
  static std::set<std::pair<const ActorModel*, std::string>> seen;
  if (seen.emplace(model, what).second)
    LogMessage(4, "%s: aiming skips a step: %s is missing", model ? model->Path().c_str() : "?", what);
}

// Offsets of the bones hanging below a chain, kept across its change.
struct ChildOffsets {
  std::vector<int> bones;
  std::vector<Matrix4> offsets;

  // Must run before any chain key changes, because `composed` has to match the keys still in the
  // animation.
  void Save(const ActorSkeleton& sk, const Matrix4* snap, const std::vector<std::uint8_t>& inChain,
            const std::vector<Matrix4>& composed, const Animation& anim, int frame) {
    bones.clear();
    offsets.clear();
    std::vector<std::uint8_t> below(std::size_t(sk.Count()), 0);
    for (int b = 1; b < sk.Count(); ++b) {
      int p = sk.Parent(b);
      // A bone counts as below when its parent is in the chain or is itself below; parents come
      // first, so one pass is enough. Chain bones are left out of the list since the solver sets
      // their keys.
      below[std::size_t(b)] = below[std::size_t(p)] || inChain[std::size_t(p)];
      if (!below[std::size_t(b)] || inChain[std::size_t(b)]) continue;
      // x is the bone's reference frame carried by its parent. Writing the key as x * key *
      // inverse(x) expresses it in that frame, which makes it independent of where the parent is.
      // A frame that cannot be inverted leaves the bone unsaved, with its key untouched.
      Matrix4 x = snap[b] * composed[std::size_t(p)], xi;
      if (!MatrixInverse(xi, nullptr, x)) continue;
      bones.push_back(b);
      offsets.push_back(x * anim.Key(frame, b) * xi);
    }
  }

  // Rebuilds the composed pose from the keys, re-expressing the saved bones
  // under their parents' new frames.
  void Restore(const ActorSkeleton& sk, const Matrix4* snap, std::vector<Matrix4>& composed, Animation& anim,
               int frame) const {
    std::size_t next = 0;
    for (int b = 0; b < sk.Count(); ++b) {
      int p = sk.Parent(b);
      // The saved bones are in ascending order, so one cursor is enough. Every bone is visited,
      // saved or not, because a child needs its parent's new matrix first.
      if (next < bones.size() && bones[next] == b) {
        Matrix4 x = snap[b] * composed[std::size_t(p)], xi;
        // The reverse of Save: the stored offset is brought back to model space through the
        // parent's new frame, then placed about the joint's new position.
        if (MatrixInverse(xi, nullptr, x))
          anim.MutableKey(frame, b) = AboutPivot(xi * offsets[next] * x, Translation(x));
        ++next;
      }
      composed[std::size_t(b)] = p >= 0 ? composed[std::size_t(p)] * anim.Key(frame, b) : anim.Key(frame, b);
    }
  }
};

std::vector<std::uint8_t> ChainMarks(const ActorSkeleton& sk, const std::vector<int>& bones) {
  std::vector<std::uint8_t> in(std::size_t(sk.Count()), 0);
  for (int b : bones) in[std::size_t(b)] = 1;
  return in;
}

// Takes the stored keys of one frame without interpolating and composes them into model-space
// matrices.
void ComposeFrame(const ActorSkeleton& sk, const Animation& anim, int frame, std::vector<Matrix4>& m) {
  m.resize(std::size_t(sk.Count()));
  for (int b = 0; b < sk.Count(); ++b) m[std::size_t(b)] = anim.Key(frame, b);
  sk.Compose(m.data());
}

}  // namespace

// ---- the pose of one frame of the copy ----

struct AimingController::Pose {
  // `m` is valid only for the keys it was built from. Build refreshes it before a step, and
  // SolveChain leaves it up to date through ChildOffsets::Restore.
  Animation& copy;
  int frame;
  const ActorSkeleton& sk;
  const Matrix4* snap;
  std::vector<Matrix4> m;

  void Build() { ComposeFrame(sk, copy, frame, m); }
  const Matrix4& ParentOf(int bone) const {
    static const Matrix4 kIdentity = Matrix4::Identity();
    int p = sk.Parent(bone);
    return p >= 0 ? m[std::size_t(p)] : kIdentity;
  }
  // Where the bone's joint is now.
  Vec3 RefPivot(int bone) const { return Translation(snap[bone] * ParentOf(bone)); }
  // The origin of a named point's frame.
  Vec3 PointPos(int bone) const { return Translation(snap[bone] * m[std::size_t(bone)]); }
  // A frame given in the bind frame of a bone, in model space.
  Vec3 Carried(const Matrix4& frame, int bone) const { return Translation(frame * snap[bone] * m[std::size_t(bone)]); }
};

// ---- chains ----

void IKChain::ApplyToFrame(const ActorModel& model, Animation& copy, int frame) const {
  const ActorSkeleton& sk = model.Skeleton();
  const Matrix4* snap = model.ReferenceKeys();
  // There is one correction fewer than there are bones, since the end bone is not turned, so a
  // single bone has nothing to apply.
  if (bones.size() < 2) return;
  std::vector<Matrix4> m;
  ComposeFrame(sk, copy, frame, m);
  ChildOffsets children;
  children.Save(sk, snap, ChainMarks(sk, bones), m, copy, frame);
  int rootParent = sk.Parent(bones.front());
  Matrix4 p = rootParent >= 0 ? m[std::size_t(rootParent)] : Matrix4::Identity();
  for (std::size_t k = 0; k + 1 < bones.size(); ++k) {
    int b = bones[k];
    Vec3 pivot = Translation(snap[b] * (p * copy.Key(frame, b)));
    // The frame's own rotation comes first and the correction second, both about the same pivot,
    // so the joint itself stays in place.
    Matrix4 key = AboutPivot(copy.Key(frame, b), pivot) * AboutPivot(corrections[k], pivot);
    copy.MutableKey(frame, b) = key;
    p = p * key;
    int nb = bones[k + 1];
    // Turning this bone has moved the next joint, so the next key is placed about its new position
    // before its own turn in the loop.
    copy.MutableKey(frame, nb) = AboutPivot(copy.Key(frame, nb), Translation(snap[nb] * p));
  }
  children.Restore(sk, snap, m, copy, frame);
}

// ---- controller ----

AimingController::AimingController(ModelActor* actor, const ActorModel* model) : actor_(actor), model_(model) {}

AimingController::~AimingController() = default;

void AimingController::Missing(const char* what) const { LogOnce(model_, what); }

// Takes a snapshot of what the solution depends on: held item, pose, weapon kind and aim.
// NeedsRefresh later compares against it, so a value that should trigger a refresh has to be
// recorded here.
void AimingController::Setup(int type) {
  type_ = type;
  if (!actor_ || !model_) return;
  actor_->SetLastAimingType(type);
  item_ = actor_->SnapshotHandsItem();
  pose_ = actor_->Pose();
  weapon_ = actor_->HeldWeaponKind();
  state_.targetPoint = actor_->AimPoint();
  QueuedActionView a;
  // A queued action of kind 6 or 13 that has a target overrides the actor's own aim point.
  if (actor_->GetQueuedAction(0, a) && (a.kind == 6 || a.kind == 13) && a.hasTarget) state_.targetPoint = a.point;
  state_.aimKind = actor_->AimKind();
  state_.subMode = actor_->AimSubMode();
  if (type == kAimStored) state_.direction = actor_->AimDirection();

  const ActorSkeleton& sk = model_->Skeleton();
  const bool pistol = weapon_ == AimWeaponKind::kPistol;
  const bool snap = state_.aimKind == 1;
  // Slot 0 is the weapon arm, 1 the support hand and 2 the spine, except that creeping keeps its
  // left arm in slot 0. A slot left at -1 makes SolveChain report it and skip the step.
  std::fill(ends_, ends_ + 3, -1);
  std::fill(roots_, roots_ + 3, -1);
  int rhand = FindPoint(sk, "RHAND", "Bip01 R Hand"), lhand = FindPoint(sk, "LHAND", "Bip01 L Hand");
  switch (type) {
    case kAimCreep:
      ends_[0] = lhand, roots_[0] = sk.FindBone("Bip01 L UpperArm");
      break;
    case kAimState:
    case kAimAiming:
      if (pistol)
        ends_[0] = sk.FindBone("Bip01 R ForeArm"), roots_[0] = sk.FindBone("Bip01 R Clavicle");
      else
        ends_[0] = rhand, roots_[0] = sk.FindBone("Bip01 R UpperArm");
      ends_[1] = lhand, roots_[1] = sk.FindBone("Bip01 L UpperArm");
      ends_[2] = sk.FindBone("Bip01 HeadNub");
      roots_[2] = sk.FindBone(snap || pistol ? "Bip01 Spine1" : "Bip01 Spine2");
      break;
    case kAimCarry:
      ends_[0] = rhand, roots_[0] = sk.FindBone("Bip01 R UpperArm");
      ends_[1] = lhand, roots_[1] = sk.FindBone("Bip01 L UpperArm");
      break;
    case kAimStored:
      if (snap)
        ends_[0] = sk.FindBone("Bip01 R Hand"), roots_[0] = sk.FindBone("Bip01 R ForeArm");
      else
        ends_[0] = rhand, roots_[0] = sk.FindBone("Bip01 R UpperArm");
      ends_[1] = lhand, roots_[1] = sk.FindBone("Bip01 L UpperArm");
      ends_[2] = sk.FindBone("Bip01 HeadNub"), roots_[2] = sk.FindBone("Bip01 Spine1");
      break;
    default:
      break;
  }
}

// Turns the chain from `root` down to `end` so that its effector meets the target, and writes the
// result into the frame's keys. With kind 0 the effector is the end bone's joint; with kind 1 it
// is `effectorPoint`, added as one more record. Returns false, with the keys unchanged, when a
// bone is missing or `root` is not above `end`.
bool AimingController::SolveChain(Pose& pose, int end, int root, int kind, const Vec3& effectorPoint,
                                  const IKEffectorSpec& spec, int objective, IKFrame target) {
  const ActorSkeleton& sk = pose.sk;
  if (end < 0 || root < 0) {
    Missing("a chain bone");
    return false;
  }
  std::vector<int> bones;
  for (int b = end; b >= 0; b = sk.Parent(b)) {
    bones.push_back(b);
    if (b == root) break;
  }
  if (bones.back() != root) {
    Missing("a chain whose root is above its end");
    return false;
  }
  // The walk went from the end up to the root; the solver and the corrections need the root first.
  std::reverse(bones.begin(), bones.end());

  int neck = sk.FindBone("Bip01 Neck"), lu = sk.FindBone("Bip01 L UpperArm"), ru = sk.FindBone("Bip01 R UpperArm");
  if (neck >= 0 && lu >= 0) neckToLeft_ = Vec3Normalize(pose.RefPivot(lu) - pose.RefPivot(neck));
  if (neck >= 0 && ru >= 0) neckToRight_ = Vec3Normalize(pose.RefPivot(ru) - pose.RefPivot(neck));

  IKChain chain;
  chain.kind = kind;
  chain.bones = bones;
  // The solver works relative to the root joint, so joints, effector and target all have this
  // origin subtracted.
  const Vec3 o = pose.RefPivot(root);
  std::vector<int> lastRecord;
  // An ordinary bone becomes three records at one pivot, for the z, y and x axes. The right upper
  // arm gets one, about the line from the neck, and the end bone gets one without an axis of its
  // own. Right upper arm, forearm and end thus make 1 + 3 + 1 = 5 records with lastRecord 0, 3, 4,
  // and kind 1 adds a sixth.
  for (int b : bones) {
    Vec3 piv = pose.RefPivot(b) - o;
    IKJoint j;
    j.pivot = piv;
    if (b == end) {
      chain.joints.push_back(j);
      chain.dof.push_back(1);
    } else if (sk.At(b).name.find("R UpperArm") != std::string::npos) {
      j.axis = neckToRight_;
      chain.joints.push_back(j);
      chain.dof.push_back(1);
    } else {
      for (Vec3 axis : {Vec3(0, 0, 1), Vec3(0, 1, 0), Vec3(1, 0, 0)}) {
        j.axis = axis;
        chain.joints.push_back(j);
      }
      chain.dof.push_back(3);
    }
    lastRecord.push_back(int(chain.joints.size()) - 1);
  }
  if (kind == 1) {
    IKJoint j;
    j.pivot = effectorPoint - o;
    chain.joints.push_back(j);
  }
  target.position -= o;
  IKFrame reached;
  IKSolveStats stats = IKSolve(reached, int(chain.joints.size()), chain.joints.data(), objective, target, spec);
  iterations_ += stats.iterations;

  // Corrections: each chain bone turns by its last record's accumulated rotation.
  ChildOffsets children;
  children.Save(sk, pose.snap, ChainMarks(sk, bones), pose.m, pose.copy, pose.frame);
  // The pivots go back to model space before the forward pass, so that the accumulated rotations
  // can be applied to the composed matrices directly.
  for (IKJoint& j : chain.joints) j.pivot += o;
  IKForwardKinematics(int(chain.joints.size()), chain.joints.data());
  Matrix4 p = pose.ParentOf(root);
  for (std::size_t k = 0; k + 1 < bones.size(); ++k) {
    int b = bones[k];
    const Matrix4& r = chain.joints[std::size_t(lastRecord[k])].matrix;
    Matrix4& key = pose.copy.MutableKey(pose.frame, b);
    p = p * key;
    Matrix4 pi, c = Matrix4::Identity();
    // The bone should end up at its old composed matrix times r. p already holds the corrected
    // parents times the old key, so c = inverse(p) * (m * r) is what remains to be added. If p
    // cannot be inverted, c stays the identity, and a correction is still stored so the list lines
    // up with the bones.
    if (MatrixInverse(pi, nullptr, p)) c = pi * (pose.m[std::size_t(b)] * r);
    key = key * c;
    p = p * c;
    chain.corrections.push_back(c);
  }
  // pose.m kept the old matrices through the loop above, which reads them; this call brings it in
  // line with the new keys.
  children.Restore(sk, pose.snap, pose.m, pose.copy, pose.frame);
  solved_.push_back(std::move(chain));
  return true;
}

// Leans the spine by 0.7 of the target's elevation. The head's joint is rotated about the chain's
// root to find where it should be, and the chain is solved for that position alone. A stored aim
// has its own direction and does not need "BACKPOINT_H".
void AimingController::SpineStep(Pose& pose) {
  const ActorSkeleton& sk = pose.sk;
  int lc = sk.FindBone("Bip01 L Clavicle"), lu = sk.FindBone("Bip01 L UpperArm");
  int bh = sk.FindBone("BACKPOINT_H");
  if (lc < 0 || lu < 0) return Missing("\"Bip01 L Clavicle\" or \"Bip01 L UpperArm\"");
  if (ends_[2] < 0 || roots_[2] < 0) return Missing("a spine chain bone");
  Vec3 axis = Vec3Normalize(pose.RefPivot(lu) - pose.RefPivot(lc));
  Vec3 d;
  if (type_ == kAimStored) {
    d = state_.direction;
  } else {
    if (bh < 0) return Missing("\"BACKPOINT_H\"");
    d = state_.targetPoint - pose.RefPivot(bh);
  }
  float len = Vec3Length(d);
  float elevation = 0;
  if (len > 0) {
    // The angle between the direction and the horizontal plane, negative when it points down. For
    // (3, 4, 0) it is acos(3/5), about 53 degrees, so the spine takes about 37. A zero direction
    // is skipped to avoid dividing by zero and gives no lean.
    elevation = std::acos(std::clamp(std::sqrt(d.x * d.x + d.z * d.z) / len, -1.0f, 1.0f));
    if (!(d.y > 0)) elevation = -elevation;
  }
  Matrix4 rot, about;
  MatrixRotationAxis(rot, axis, kSpineShare * elevation);
  MatrixRotateAbout(about, rot, pose.RefPivot(roots_[2]));
  IKFrame target;
  Vec3TransformCoord(target.position, pose.RefPivot(ends_[2]), about);
  SolveChain(pose, ends_[2], roots_[2], 0, Vec3(), IKEffectorSpec{}, kIKPosition, target);
}

// Picks the point of the weapon to move, the frame it should reach and how strictly to match it,
// then solves the weapon arm. Any missing bone or weapon point ends the step before a key is
// changed.
void AimingController::WeaponArmStep(Pose& pose, bool secondPass) {
  const ActorSkeleton& sk = pose.sk;
  const bool pistol = weapon_ == AimWeaponKind::kPistol;
  const bool snap = state_.aimKind == 1;
  int flash = sk.FindBone("FLASH"), centre = FindPoint(sk, "CENTER", "Bip01 Spine1");
  if (flash < 0 || centre < 0) return Missing("\"FLASH\" or \"CENTER\"");
  Vec3 f = pose.PointPos(flash);
  IKEffectorSpec spec;
  // The weapon's present frame: axis2 runs from the centre point to "FLASH", and axis1 is the up
  // direction made orthogonal to it.
  spec.axis2 = Vec3Normalize(f - pose.PointPos(centre));
  spec.axis1 = UpFor(spec.axis2);

  HeldWeaponPoints wp;
  // Not having the weapon's points is no error yet; it is reported only by a branch that asks for
  // one, and the pistol branch does not.
  bool haveWeapon = actor_->GetHeldWeaponPoints(wp) && wp.bone >= 0 && wp.bone < sk.Count();
  auto weaponPoint = [&](bool back, Vec3& out) {
    if (!haveWeapon || !(back ? wp.hasBackPoint : wp.hasLeftHand)) {
      Missing(back ? "the weapon's \"BACKPOINT\"" : "the weapon's \"LEFTHAND\"");
      return false;
    }
    out = pose.Carried(back ? wp.backPoint : wp.leftHand, wp.bone);
    return true;
  };
  auto frameAlong = [](const Vec3& pos, const Vec3& dir) {
    IKFrame t;
    t.position = pos;
    t.axis2 = Vec3Normalize(dir);
    t.axis1 = UpFor(t.axis2);
    return t;
  };

  const Vec3 aim = state_.targetPoint;
  Vec3 effector;
  IKFrame target;
  int objective;
  if (pistol) {
    effector = f;
    target.position = aim;
    objective = kIKAim;
  } else if (type_ == kAimStored) {
    if (!weaponPoint(true, effector)) return;
    if (snap) {
      target = frameAlong(effector + state_.direction * kStoredAimReach, state_.direction);
      // The back point only served as the start of the line; the point moved onto it is "FLASH".
      effector = f;
      objective = kIKAlongLine;
    } else {
      int bh = sk.FindBone("BACKPOINT_H");
      if (bh < 0) return Missing("\"BACKPOINT_H\"");
      target = frameAlong(pose.RefPivot(bh), state_.direction);
      objective = kIKFullFrame;
    }
  } else if (secondPass) {
    int lhand = FindPoint(sk, "LHAND", "Bip01 L Hand");
    if (lhand < 0) return Missing("\"LHAND\"");
    if (!weaponPoint(false, effector)) return;
    // The support hand has been solved by now and may not have reached the weapon, so this pass
    // brings the weapon's left-hand point to the hand.
    Vec3 hand = pose.PointPos(lhand);
    target = frameAlong(hand, aim - hand);
    objective = kIKFullFrame;
  } else if (snap) {
    Vec3 back;
    if (!weaponPoint(true, back)) return;
    effector = f;
    target = frameAlong(aim, aim - back);
    objective = kIKAlongLine;
  } else {
    int bh = sk.FindBone("BACKPOINT_H");
    if (bh < 0) return Missing("\"BACKPOINT_H\"");
    if (!weaponPoint(true, effector)) return;
    Vec3 shoulder = pose.RefPivot(bh);
    target = frameAlong(shoulder, aim - shoulder);
    objective = kIKFullFrame;
  }
  SolveChain(pose, ends_[0], roots_[0], 1, effector, spec, objective, target);
}

void AimingController::SupportHandStep(Pose& pose) {
  const bool pistol = weapon_ == AimWeaponKind::kPistol;
  const bool snap = state_.aimKind == 1;
  // This range test depends on the numeric order of the aiming type constants, so reordering them
  // changes which types move a pistol's support hand.
  if (pistol && (snap || type_ < kAimCreep || type_ > kAimAiming)) return;
  if (!pistol && type_ == kAimCreep && snap) return;
  const int chain = type_ == kAimCreep ? 0 : 1;
  const ActorSkeleton& sk = pose.sk;
  int lhand = FindPoint(sk, "LHAND", "Bip01 L Hand");
  if (lhand < 0) return Missing("\"LHAND\"");
  HeldWeaponPoints wp;
  if (!actor_->GetHeldWeaponPoints(wp) || !wp.hasLeftHand || wp.bone < 0 || wp.bone >= sk.Count())
    return Missing("the weapon's \"LEFTHAND\"");
  IKFrame target;
  // The grip point is carried by the bone that holds the weapon, so the pose must already include
  // the weapon arm's new keys.
  target.position = pose.Carried(wp.leftHand, wp.bone);
  SolveChain(pose, ends_[chain], roots_[chain], pistol ? 1 : 0, pose.PointPos(lhand), IKEffectorSpec{}, kIKPosition,
             target);
}

// Solves the last frame only and starts a new list of chains, so corrections from an earlier call
// are gone. The copy must have the skeleton's bone count and at least one frame, otherwise it is
// left alone.
void AimingController::Apply(Animation& copy, Animation& /*base*/) {
  if (!enabled_ || !actor_ || !model_) return;
  const ActorSkeleton& sk = model_->Skeleton();
  if (copy.BoneCount() != sk.Count() || !copy.HasFrames()) return;
  aimFrame_ = copy.FrameCount() - 1;
  copy.SetFrameCorrected(aimFrame_, true);
  solved_.clear();
  iterations_ = 0;

  // Targets in the model's space.
  AimingState world = state_;
  Matrix4 inv;
  if (!MatrixInverse(inv, nullptr, actor_->WorldMatrix())) return;
  Vec3TransformCoord(state_.targetPoint, world.targetPoint, inv);
  Vec3TransformNormal(state_.direction, world.direction, inv);
  // The inverse world matrix may scale, so the direction needs its unit length restored.
  state_.direction = Vec3Normalize(state_.direction);

  Pose pose{copy, aimFrame_, sk, model_->ReferenceKeys(), {}};
  auto step = [&](void (AimingController::*fn)(Pose&)) {
    pose.Build();
    (this->*fn)(pose);
  };
  const bool pistol = weapon_ == AimWeaponKind::kPistol;
  switch (type_) {
    case kAimState:
    case kAimAiming:
    case kAimStored:
      step(&AimingController::SpineStep);
      pose.Build();
      WeaponArmStep(pose, false);
      step(&AimingController::SupportHandStep);
      // Each arm depends on where the other ended up, so both are solved a second time for weapons
      // held in two hands.
      if (!pistol && type_ != kAimStored) {
        pose.Build();
        WeaponArmStep(pose, true);
        step(&AimingController::SupportHandStep);
      }
      break;
    case kAimCreep:
    case kAimCarry:
      step(&AimingController::SupportHandStep);
      break;
    default:
      break;
  }
  state_ = world;
}

void AimingController::ApplyToFrame(Animation& copy, int frame) {
  if (!enabled_ || !model_) return;
  // The chains go in the order they were solved, since each was worked out on a pose already bent
  // by the ones before it.
  for (const IKChain& c : solved_) c.ApplyToFrame(*model_, copy, frame);
}

// Tells whether the solved aim no longer fits the actor. Hidden or distant bodies answer no
// whatever has changed. Creeping, carrying and `strict` calls look only at the held item;
// otherwise the aim kind, pose and aim direction count as well.
bool AimingController::NeedsRefresh(bool strict) const {
  if (!actor_) return false;
  if (!actor_->IsBodyVisible() || Vec3LengthSq(actor_->Position() - actor_->CameraPosition()) > kBendDistanceSq)
    return false;
  if (type_ == kAimCreep || type_ == kAimCarry) return !actor_->IsSameHandsItem(item_.get());
  if (type_ != kAimState && type_ != kAimAiming && type_ != kAimStored) return false;
  if (!actor_->IsSameHandsItem(item_.get())) return true;
  if (strict) return false;
  int key = actor_->AimKind();
  Vec3 point = actor_->AimPoint();
  QueuedActionView a;
  if (actor_->GetQueuedAction(0, a)) {
    if ((a.kind == 1 || a.kind == 8 || a.kind == 27) && type_ != kAimStored) {
      // the actor's own aim
    } else if (a.kind == 4 || a.kind == 13 || a.kind == 6) {
      key = a.targetValue;
      point = a.point;
    } else {
      // During any other queued action the present aim is kept.
      return false;
    }
  }
  if (key != state_.aimKind || actor_->Pose() != pose_) return true;
  Vec3 from = actor_->Position();
  // Directions are compared as seen from the actor's present position, so walking can cause a
  // refresh even when the target stands still.
  Vec3 was = Vec3Normalize(state_.targetPoint - from), now = Vec3Normalize(point - from);
  // Only the height of a stored aim counts, so turning sideways does not refresh it. Near the
  // horizontal, 0.1 is a little under 6 degrees.
  if (type_ == kAimStored) return std::fabs(was.y - now.y) > 0.1f;
  // 0.9986 is the cosine of about 3 degrees; smaller changes keep the solved pose.
  return Dot(was, now) <= 0.9986f;
}

// ---- choosing the type ----

int AimingTypeOfState(int state) {
  switch (state) {
    case 2:   // AIMING_STAND
    case 3:   // AIMING_SIT
    case 4:   // AIMING_LAY
    case 80:  // RAIMING_STAND
      return kAimAiming;
    case 5:   // AIM_STAND
    case 6:   // AIM_SIT
    case 7:   // AIM_LAY
    case 81:  // RAIM_STAND
    case 88:  // RSHOOT_STAND
      return kAimState;
    case 140:  // CREEP_STAND .. RUNCREEP_SIT
    case 141:
    case 142:
    case 143:
      return kAimCreep;
    default:
      return state >= 92 && state <= 97 ? kAimState : kAimNone;  // SHOOT_STAND .. SHOOT_ILAUNCHER_LAY
  }
}

// Returns a new controller that the caller owns, or null when the actor cannot aim or no aiming
// type applies. The action queue is asked first, then the animation state, and the checks after
// that can still cancel or change the type.
AimingController* CreateAimingController(ModelActor& actor, const ActorModel& model, int state) {
  if (actor.IsDead() || actor.IsIncapacitated() || actor.IsAsleep()) return nullptr;
  // A hidden or distant actor still gets a controller, but a disabled one whose Apply does
  // nothing.
  bool enabled = actor.IsBodyVisible() && Vec3LengthSq(actor.Position() - actor.CameraPosition()) <= kBendDistanceSq;
  actor.AttachWeaponModel(true);

  int type = kAimNone;
  bool decided = false;
  if (actor.Pose() != 0) {
    QueuedActionView a;
    if (!actor.GetQueuedAction(0, a)) {
      type = actor.AimSubMode() == 5 || (actor.AimKind() >= 1 && actor.AimKind() <= 5) ? kAimAiming : kAimCarry;
      decided = true;
    } else {
      switch (a.kind) {
        case 0:
          if (a.walkType == 6 || a.walkType == 7) {
            // Move class 3 leaves the type open, so the animation state decides it further down.
            if (actor.MoveClassOfState(a.animState) != 3) type = kAimCreep, decided = true;
          } else {
            type = kAimCarry, decided = true;
          }
          break;
        case 1:
        case 2:
        case 4:
        case 27:
          type = kAimCarry, decided = true;
          break;
        case 10:
          type = kAimStored, decided = true;
          break;
        case 6:
        case 13: {
          bool seenAim = a.kind == 6;
          QueuedActionView n;
          // Looks ahead for an action of kind 10 and stops at one of kind 8 or 13, or at a second
          // one of kind 6. A queue of 13, 6, 10 therefore gives kAimStored, while 6, 6, 10 stays
          // undecided.
          for (int i = 1; actor.GetQueuedAction(i, n); ++i) {
            if (n.kind == 8 || n.kind == 10 || n.kind == 13 || (n.kind == 6 && seenAim)) {
              if (n.kind == 10) type = kAimStored, decided = true;
              break;
            }
            if (n.kind == 6) seenAim = true;
          }
          break;
        }
        default:
          break;
      }
    }
  }
  if (!decided) type = AimingTypeOfState(state);
  // The hurt states win even over a type the queue has decided.
  if (state == 62 || state == 64 || state == 65 || state == 68) type = kAimNone;  // hurt states
  if (type != kAimNone && !actor.HasAimableWeapon(type == kAimCarry)) type = kAimNone;
  if (type == kAimCreep && actor.HeldWeaponKind() == AimWeaponKind::kPistol && actor.AimKind() == 1) type = kAimNone;
  // Has to come before Setup, which overwrites the actor's last aiming type.
  if (actor.KeepsAiming() && (type == kAimState || type == kAimAiming) && actor.LastAimingType() == kAimStored)
    type = kAimStored;
  if (type == kAimNone) return nullptr;

  auto* c = new AimingController(&actor, &model);
  c->SetEnabled(enabled);
  c->Setup(type);
  if (type == kAimCreep || type == kAimState || type == kAimAiming || type == kAimStored) {
    // An actor that keeps aiming passes its earlier aim to the new controller, replacing what
    // Setup read; otherwise the new aim is stored on the actor for the next one. Carrying does
    // neither.
    if (actor.KeepsAiming())
      c->State() = actor.Aiming();
    else
      actor.Aiming() = c->State();
    actor.UpdateTransform();
  }
  return c;
}
