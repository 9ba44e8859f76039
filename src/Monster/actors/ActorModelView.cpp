// The actor as the model code sees it: its body, motion, pose, aim and the
// weapon in its hands.
#include <cmath>
#include <memory>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "models/ChooseMotions.h"
#include "models/MotionData.h"
#include "models/SceneModel.h"
#include "objects/ObjectModels.h"

namespace {

// The item in hands at one moment; compared by identity.
struct HandsItem : HandsItemSnapshot {
  // Holds a bare pointer to an item that it doesn't own, so the snapshot is good only for
  // comparing addresses, not for reading the item later.
  explicit HandsItem(const Item* i) : item(i) {}
  const Item* item;
};

}  // namespace

// Kind 0 always holds; the equipment kinds ask what is worn.
bool ZMonster::TestAnimCondition(int kind, int value) const {
  // The test of kind comes first, so an unconditional animation never reaches the hook.
  return kind == 0 || GetActionHooks().TestAnimCondition(this, kind, value);
}

int ZMonster::GetSkinVariant() const { return GetActionHooks().VestVariant(this); }

// The model's own world box wins. Without a model, or when it yields no box, the stored m_Bounds
// is shifted by the position; only an offset is added, so a turn of the actor does not show in
// that box.
void ZMonster::GetBounds(Vec3& min, Vec3& max) const {
  if (m_Model && ModelWorldBounds(m_Model, min, max)) return;
  min = m_Position + m_Bounds.min;
  max = m_Position + m_Bounds.max;
}

// Without a session manager no actor counts as hostile.
bool ZMonster::IsHostileToLocalSide() const { return gMultiPlayer && gMultiPlayer->IsHostileToLocal(SideIndex); }

SceneModel* ZMonster::BodyModel() const { return SceneOf(m_Model); }

ActorModelInstance* ZMonster::BodyInstance() const { return SkinOf(m_Model); }

int ZMonster::GetHandsType() const { return ActorHandsType(*this); }

// The movement factor's share of how fast the animations play.
float ZMonster::AnimationSpeedFactor() const { return m_Vitals.MoveFactor > 0 ? m_Vitals.MoveFactor : 1.0f; }

// An empty queue gives 0, the same as a head whose InitTime is 0; QueuedActionCount tells the two
// apart.
float ZMonster::HeadActionTime() const { return m_Queue.Actions ? m_Queue.Actions->InitTime : 0.0f; }

MStage* ZMonster::FindStageUsing(const Animation* anim) const {
  return MotionData ? MotionData->FindStageUsing(anim) : nullptr;
}

int ZMonster::QueuedActionCount() const { return CountActions(m_Queue.Actions); }

// Index 0 is the head of the queue. On false, for a negative index or one past the end, out is
// left untouched; on true it is reset first, so fields that the action's kind doesn't fill keep
// their defaults.
bool ZMonster::GetQueuedAction(int index, QueuedActionView& out) const {
  const QueuedAction* a = m_Queue.Actions;
  // A negative index skips this loop and leaves the head selected, hence the separate test of
  // index below.
  for (int i = 0; a && i < index; ++i) a = a->next;
  if (!a || index < 0) return false;
  out = QueuedActionView();
  out.kind = KindNumber(a->WType);
  out.walkType = m_CurWalkType;
  // What Options holds depends on the action's kind, so it is read as an animation state for these
  // three kinds only.
  if (a->WType == ActionKind::akStep || a->WType == ActionKind::akTurn || a->WType == ActionKind::akStepTurn)
    out.animState = a->Options.Int();
  if (a->WType == ActionKind::akHold) out.targetValue = a->Options.Int();
  out.point = a->Destination;
  // An aim and a raise name the point the weapon comes up to.
  if (a->WType == ActionKind::akAim) {
    // The record may be absent; the actor's current aim kind then stands in and the point stays at
    // Destination.
    const auto* order = a->Options.AsRecord<AimOrder>();
    const ZMonster* target = order ? order->Target.AsActor() : nullptr;
    out.hasTarget = true;
    out.targetValue = int(order ? order->AimKind : m_Aim.m_AimKind);
    // A non-absolute order with a target keeps Destination as an offset from that target: an
    // offset of (0, 1, 0) with the target at (10, 0, 5) gives (10, 1, 5).
    if (order && !order->Absolute && target) out.point = a->Destination + target->m_Position;
  } else if (a->WType == ActionKind::akPrepareFire) {
    out.hasTarget = true;
    out.targetValue = a->Options.Int();
  }
  return true;
}

int ZMonster::MoveClassOfState(int state) const { return GetAnimStateMoveClass(state); }

// Empty hands, an item without weapon info and a class not listed here all give kNone, which
// HasAimableWeapon takes as nothing to aim.
AimWeaponKind ZMonster::HeldWeaponKind() const {
  const Item* item = BodyInfo.GetItemInHands();
  const WeaponInfo* weapon = item ? item->WeaponInfoOf() : nullptr;
  if (!weapon) return AimWeaponKind::kNone;
  switch (weapon->Class) {
    case 1:
      return AimWeaponKind::kPistol;
    case 8:
      return AimWeaponKind::kGrenadeLauncher;
    case 2:
    case 3:
    case 4:
    case 5:
    case 6:
      return AimWeaponKind::kRifleLike;
    default:
      return AimWeaponKind::kNone;
  }
}

// Rifle-like weapons can be aimed on the move; pistols and grenade launchers only while the actor
// is not moving.
bool ZMonster::HasAimableWeapon(bool moving) const {
  switch (HeldWeaponKind()) {
    case AimWeaponKind::kRifleLike:
      return true;
    case AimWeaponKind::kPistol:
    case AimWeaponKind::kGrenadeLauncher:
      return !moving;
    default:
      return false;
  }
}

// Empty hands give null, and IsSameHandsItem answers false for null, so hands that were empty then
// and are empty now don't count as the same.
std::unique_ptr<HandsItemSnapshot> ZMonster::SnapshotHandsItem() const {
  const Item* item = BodyInfo.GetItemInHands();
  if (!item) return nullptr;
  return std::make_unique<HandsItem>(item);
}

bool ZMonster::IsSameHandsItem(const HandsItemSnapshot* snapshot) const {
  const auto* held = dynamic_cast<const HandsItem*>(snapshot);
  const Item* now = BodyInfo.GetItemInHands();
  return held && now && held->item == now;
}

// The leading :: is needed: without it the lookup stops at this member, whose parameters don't fit
// the call.
bool ZMonster::GetHeldWeaponPoints(HeldWeaponPoints& out) const { return ::GetHeldWeaponPoints(*this, out); }

void ZMonster::AttachWeaponModel(bool aiming) { ::AttachWeaponModel(*this, aiming); }

Vec3 ZMonster::CameraPosition() const {
  Vec3 p;
  if (!ActorNeighbours().CameraPosition(&p)) p = m_Position;
  return p;
}

// Does nothing without motion data or a skinned model, since the pose is written straight into the
// bone matrices.
void ZMonster::StandIdle() {
  if (!MotionData) return;
  SceneModel* s = BodyModel();
  if (!s || !s->IsSkinned()) return;
  // Poses 0, 1 and 2 index kIdle as lying, sitting and standing; a value outside that range, such
  // as -1 or 3, falls back to standing and keeps the index inside the table.
  const int pose = CurrentPose >= 0 && CurrentPose <= 2 ? CurrentPose : 2;
  static constexpr int kIdle[3] = {asIdleLay, asIdleSit, asIdleStand};
  ::PlayAnimState(*this, kIdle[pose], false);
  // The order matters: the motion is advanced, its pose is written to the bones, and only then are
  // the transform, the bone matrices and the bounds brought up to date from it.
  MotionData->Advance(0.01f, 0.01f);
  MotionData->Apply(s->boneMatrices.data());
  UpdateTransform();
  s->UpdateBoneMatrices();
  s->UpdateWorldBounds(false);
  s->MarkBonesChanged(true);
  // The box follows the pose's bones, as it does after every animation step.
  UpdateBounds();
}
