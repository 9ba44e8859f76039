#include "models/PreviewActor.h"

#include <algorithm>

#include "core/Maths.h"
#include "models/ActorModelInstance.h"
#include "models/ChooseMotions.h"
#include "models/MotionData.h"

namespace {

struct NamedItem : HandsItemSnapshot {
  explicit NamedItem(std::string n) : name(std::move(n)) {}
  std::string name;
};

}  // namespace

PreviewActor::PreviewActor() = default;

PreviewActor::~PreviewActor() {
  // Stages hold animations of the instance; drop them first.
  motion_.reset();
  instance_.reset();
}

bool PreviewActor::Load(std::string_view path) {
  motion_.reset();
  instance_.reset(CreateActorModelInstance(path, bones_));
  if (!instance_) return false;
  instance_->SetOwner(this);
  motion_ = std::make_unique<MotionData>(instance_->Model().BoneCountPtr());
  return true;
}

void PreviewActor::Play(int state, bool hold) { PlayAnimState(*this, state, hold); }

bool PreviewActor::Step(float dt) {
  if (!motion_) return false;
  bool changed = motion_->Advance(dt, dt);
  if (changed) motion_->Apply(bones_.data());
  return changed;
}

bool PreviewActor::TestAnimCondition(int kind, int value) const {
  if (kind == 0) return true;
  return std::find(equipment.begin(), equipment.end(), std::make_pair(kind, value)) != equipment.end();
}

void PreviewActor::GetBounds(Vec3& min, Vec3& max) const {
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
  auto* named = dynamic_cast<const NamedItem*>(snapshot);
  return named && !handsItem.empty() && named->name == handsItem;
}

bool PreviewActor::GetHeldWeaponPoints(HeldWeaponPoints& out) const {
  if (!hasWeaponPoints) return false;
  out = weaponPoints;
  return true;
}
