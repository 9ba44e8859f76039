/*
 * A stand-alone actor that shows one skinned body, with an optional weapon in its right hand,
 * outside any scene. Load builds the body and a MotionData bound to its bone count; Play picks a
 * motion, and Step advances it, writes the bones and places the result in the world. The remaining
 * queries answer from plain fields such as equipment, queue and hands item. Motion and weapon both
 * depend on the body, so they are let go before it is replaced or destroyed.
 */
#include "models/PreviewActor.h"

#include <algorithm>

#include "core/Maths.h"
#include "models/ActorModelInstance.h"
#include "models/ChooseMotions.h"
#include "models/MotionData.h"
#include "models/SceneBones.h"
#include "models/SceneModel.h"

namespace {

struct NamedItem : HandsItemSnapshot {
  explicit NamedItem(std::string n) : name(std::move(n)) {}
  std::string name;
};

}  // namespace

PreviewActor::PreviewActor() = default;

PreviewActor::~PreviewActor() {
  // Stages hold animations of the body; drop them first.
  motion_.reset();
  HoldWeapon(nullptr);
  body_.reset();
}

// The former body is gone even when loading fails. A model without a skin counts as a failure and
// leaves the actor with no body and no motion.
bool PreviewActor::Load(std::string_view path) {
  motion_.reset();
  HoldWeapon(nullptr);
  body_ = std::make_unique<SceneModel>(nullptr, path, nullptr);
  if (!body_->IsSkinned()) {
    body_.reset();
    return false;
  }
  body_->owner = this;
  body_->skinned->SetOwner(this);
  // Keeps a pointer to the count inside the body's model, so the motion must not outlive the body.
  motion_ = std::make_unique<MotionData>(body_->skinned->Model().BoneCountPtr());
  Place();
  return true;
}

ActorModelInstance* PreviewActor::BodyInstance() const { return body_ ? body_->skinned.get() : nullptr; }

std::vector<Matrix4>& PreviewActor::Bones() {
  // One empty vector serves all actors without a body; callers must not fill it.
  static std::vector<Matrix4> none;
  return body_ ? body_->boneMatrices : none;
}

void PreviewActor::Play(int state, bool hold) { PlayAnimState(*this, state, hold); }

bool PreviewActor::Step(float dt) {
  if (!motion_) return false;
  bool changed = motion_->Advance(dt, dt);
  // An unchanged pose is still in the bones and needs no rewrite. Place runs either way, so a new
  // position or yaw shows at once.
  if (changed) motion_->Apply(body_->boneMatrices.data());
  Place();
  return changed;
}

void PreviewActor::Place() {
  if (!body_) return;
  Matrix4 w = WorldMatrix();
  body_->SetWorldMatrix(&w);
  body_->UpdateBoneMatrices();
  body_->UpdateWorldBounds(false);
  body_->MarkBonesChanged(true);
  // Comes last because the weapon follows the hand bone updated above.
  if (weapon_) weapon_->UpdateAttachment(true);
}

void PreviewActor::HoldWeapon(SceneModel* weapon) {
  // The old weapon is detached first, so a failed attach leaves the hand empty. The actor only
  // borrows the pointer and never deletes it.
  if (weapon_) weapon_->Detach();
  weapon_ = nullptr;
  hasWeaponPoints = false;
  if (!weapon || !body_) return;
  const int hand = body_->Point(kPointRightHand);
  if (hand < 0 || !body_->Attach(weapon, hand)) return;
  weapon_ = weapon;
  // The weapon's points in the hand's bind frame: its scene bones through its ".att" placing.
  weaponPoints = HeldWeaponPoints{};
  weaponPoints.bone = hand;
  const Matrix4 att = weapon->attTransform ? *weapon->attTransform : Matrix4::Identity();
  if (const SceneBones* bones = weapon->sceneBones.get()) {
    auto point = [&](const char* name, bool& has, Matrix4& out) {
      int b = bones->FindBone(name);
      if (b < 0) return;
      Matrix4 m = Matrix4::Identity();
      // Takes the bone's position but not its rotation; the product then carries that point
      // through the attachment matrix, which supplies the orientation.
      for (int c = 0; c < 3; ++c) m.m[3][c] = bones->matrices[std::size_t(b)].m[3][c];
      out = m * att;
      has = true;
    };
    point("BACKPOINT", weaponPoints.hasBackPoint, weaponPoints.backPoint);
    point("LEFTHAND", weaponPoints.hasLeftHand, weaponPoints.leftHand);
  }
  hasWeaponPoints = weaponPoints.hasBackPoint || weaponPoints.hasLeftHand;
  Place();
}

bool PreviewActor::TestAnimCondition(int kind, int value) const {
  // Kind 0 means no condition; other kinds need an exact pair in the equipment list.
  if (kind == 0) return true;
  return std::find(equipment.begin(), equipment.end(), std::make_pair(kind, value)) != equipment.end();
}

void PreviewActor::GetBounds(Vec3& min, Vec3& max) const {
  // A fixed box 0.8 wide and 1.9 high, standing on the position and not turned with the yaw.
  min = position + Vec3(-0.4f, 0, -0.4f);
  max = position + Vec3(0.4f, 1.9f, 0.4f);
}

MStage* PreviewActor::FindStageUsing(const Animation* anim) const {
  return motion_ ? motion_->FindStageUsing(anim) : nullptr;
}

Matrix4 PreviewActor::WorldMatrix() const {
  Matrix4 m;
  MatrixRotationY(m, -yaw);
  m.m[3][0] = position.x;
  m.m[3][1] = position.y;
  m.m[3][2] = position.z;
  return m;
}

bool PreviewActor::GetQueuedAction(int index, QueuedActionView& out) const {
  if (index < 0 || index >= int(queue.size())) return false;
  out = queue[std::size_t(index)];
  return true;
}

// Rifle-like weapons can be aimed on the move, pistols and grenade launchers only when standing.
bool PreviewActor::HasAimableWeapon(bool moving) const {
  switch (weaponKind) {
    case AimWeaponKind::kRifleLike:
      return true;
    case AimWeaponKind::kPistol:
    case AimWeaponKind::kGrenadeLauncher:
      return !moving;
    default:
      return false;
  }
}

std::unique_ptr<HandsItemSnapshot> PreviewActor::SnapshotHandsItem() const {
  if (handsItem.empty()) return nullptr;
  return std::make_unique<NamedItem>(handsItem);
}

bool PreviewActor::IsSameHandsItem(const HandsItemSnapshot* snapshot) const {
  // The cast gives null for a null snapshot or one of another type. Empty hands match nothing, in
  // line with SnapshotHandsItem returning null for them.
  auto* named = dynamic_cast<const NamedItem*>(snapshot);
  return named && !handsItem.empty() && named->name == handsItem;
}

bool PreviewActor::GetHeldWeaponPoints(HeldWeaponPoints& out) const {
  if (!hasWeaponPoints) return false;
  out = weaponPoints;
  return true;
}
