// Small services of an actor: whether a pose or an animation fits where it
// stands, a scripted look around, and a few questions about its queue and
// hands.
#include <algorithm>
#include <cstring>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "models/MotionData.h"
#include "platform/text/Encoding.h"

namespace {

// The level geometry an animation must keep clear of.
constexpr std::uint32_t kClearanceFlags = 65727;
// Stands for "clear all round": the value TestAnimStateClearance returns when no tested bone meets
// geometry.
constexpr float kNothingHit = 1000000.0f;

bool NameHas(const char* name, const char* part) { return name && plat::text::ContainsNoCase(name, part); }

Vec3 Translation(const Matrix4& m) { return {m.m[3][0], m.m[3][1], m.m[3][2]}; }

// The state has motions for the actor's model.
bool StateHasMotions(ZMonster& a, int state) {
  // ChooseMotions hands over a ladder that has to be freed here; only whether one came back
  // matters to the callers.
  MotionLadder* ladder = a.ChooseMotions(state, a.GetHandsType(), false);
  delete ladder;
  return ladder != nullptr;
}

}  // namespace

// ---- poses and animations ----

bool ZMonster::CanTakePose(int pose) {
  // Indexed by pose: 0 lies, 1 sits, 2 stands.
  static constexpr int kIdle[3] = {asIdleLay, asIdleSit, asIdleStand};
  if (pose < 0 || pose > 2) return false;
  // Remembered before PlayAnimState, so that the actor can be put back as it was after the trial.
  const int playing = LastAnimationState;
  PlayAnimState(kIdle[pose]);
  // The tiny step brings the model into the new state at once, so that UpdateBounds measures the
  // tried pose and not the old one.
  AnimateActorModel(*this, 0.001f, 0.001f, true);
  UpdateBounds();
  const int saved = CurrentPose;
  // The pose is swapped in for the test alone. It must be back before the restoring state is
  // chosen below, which reads CurrentPose.
  CurrentPose = pose;
  const bool fits = CanStandAt(m_Position);
  CurrentPose = saved;
  // A negative state means nothing was playing, so the actor gets the plain hold state of its own
  // pose.
  const int restore =
      playing >= 0 ? playing : SelectMoveAnimState(ActionKind::akHold, m_CurWalkType, CurrentPose, false);
  PlayAnimState(restore);
  AnimateActorModel(*this, 0.01f, 0.01f, true);
  UpdateBounds();
  // The trial moved the skeleton under the weapon, so a model in the hands is attached again to
  // the restored pose.
  if (InHandsModel) ::AttachWeaponModel(*this, m_Aim.m_KeepAiming != 0);
  return fits;
}

// Returns -1 when the model has no motions for the state, kNothingHit when nothing is in the way,
// otherwise the distance from the actor's position to the nearest hit. It plays the state on the
// real model, so bone positions are only valid between the two AnimateActorModel calls.
float ZMonster::TestAnimStateClearance(int animState) {
  if (!StateHasMotions(*this, animState)) return -1.0f;
  const int playing = LastAnimationState;
  PlayAnimState(animState);
  AnimateActorModel(*this, 10.0f, 10.0f, true);
  float nearest = kNothingHit;
  CollisionWorld* world = CurrentCollisionWorld();
  const int bones = m_Model ? ModelBoneCount(m_Model) : 0;
  for (int b = 0; world && b < bones; ++b) {
    // Each bone is tested as the segment from its parent to itself; a root has no parent and so no
    // segment.
    const int parent = BoneParent(m_Model, b);
    if (parent < 0) continue;
    const char* name = BoneName(m_Model, b);
    // Hands and fingers may touch geometry without making the animation unfit.
    if (NameHas(name, "hand") || NameHas(name, "finger")) continue;
    Matrix4 mb, mp;
    if (!BoneWorldMatrix(m_Model, b, &mb) || !BoneWorldMatrix(m_Model, parent, &mp)) continue;
    Vec3 from = Translation(mp), to = Translation(mb);
    // Both ends are lifted by the same amount, so that bones lying close to the ground do not
    // count the ground as an obstacle.
    from.y += 0.2f;
    to.y += 0.2f;
    SegmentHit hit;
    if (!world->TestSegment(from, to, kClearanceFlags, 0xFFFFFFFFu, hit) || hit.m_T >= 1.0f) continue;
    float d = Vec3Distance(m_Position, hit.m_Point);
    // Collar bone hits weigh less: one at 1.5 counts as 5.5, so a hit of another bone at 2 decides
    // the result.
    if (NameHas(name, "clavicle")) d += 4.0f;
    nearest = std::min(nearest, d);
  }
  PlayAnimState(playing >= 0 ? playing : animState);
  AnimateActorModel(*this, 0.01f, 0.01f, true);
  return nearest;
}

// ---- scripted movement ----

void ZMonster::LookAround(float waitTime, float angle) {
  const float h = m_Angles.y;
  // Half the angle to one side, half to the other, then back. With a heading of 1 and an angle of
  // 1 the actor faces 0.5, 1.5 and 1 again.
  const float headings[3] = {h - angle * 0.5f, h + angle * 0.5f, h};
  QueuedAction* list = nullptr;
  // Points at the link to fill next, so that actions are appended in playing order without walking
  // the list.
  QueuedAction** tail = &list;
  auto append = [&](QueuedAction* a) {
    if (!a) return;
    a->Breakable = 1;
    *tail = a;
    tail = &a->next;
  };
  Vec3 facing = m_Angles;
  for (int i = 0; i < 3; ++i) {
    if (QueuedAction* turn = NewQueuedAction(ActionKind::akTurn)) {
      // Each turn starts from the heading the one before it ended at, since facing carries over
      // between rounds.
      turn->Origin = facing;
      facing.y = headings[i];
      turn->Destination = facing;
      append(turn);
    }
    // No wait follows the final turn; the two halves before it add up to waitTime.
    if (i == 2) break;
    if (QueuedAction* wait = NewQueuedAction(ActionKind::akWait)) {
      wait->Time = wait->InitTime = waitTime * 0.5f;
      wait->Origin = wait->Destination = m_Position;
      append(wait);
    }
  }
  m_Queue.QueueActions(list);
}

// ---- queue and hands ----

bool ZMonster::CanUseHandsItem() const {
  // In this fire mode the answer is yes whatever the hands hold.
  if (m_Aim.FireMode == 6) return true;
  Item* item = BodyInfo.GetItemInHands();
  if (!item) return true;
  if (item->Family() == ifWeapon) return false;
  const AddonInfo* addon = item->AddonInfoOf();
  // Empty hands and ordinary items pass; weapons and bayonet addons do not.
  return !addon || addon->Place != apBayonet;
}

// Lets a caller ask about the rest of the queue while its own action is still in it. With null no
// action is left out.
bool ZMonster::HasOtherFireAction(const QueuedAction* except) const {
  for (const QueuedAction* a = m_Queue.Actions; a; a = a->next) {
    if (a == except) continue;
    if (a->WType == ActionKind::akAim || a->WType == ActionKind::akShot || a->WType == ActionKind::akLaunch ||
        a->WType == ActionKind::akPrepareFire)
      return true;
  }
  return false;
}
