// The actor's side of animation states: which state plays, how long one
// lasts for what the actor holds, the open times of queued actions, the
// hands type, and which body part a point on the actor belongs to.
#include <cmath>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/SideView.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "items/WeaponRules.h"
#include "models/ChooseMotions.h"
#include "models/SceneModel.h"

namespace {

// A pose outside 0 to 2 counts as 2, standing, which keeps the index inside the table.
int ByPose(const int (&states)[3], int pose) { return states[pose >= 0 && pose <= 2 ? pose : 2]; }

// Null both for empty hands and for a held item without weapon data; callers need a fallback time
// for either.
const WeaponInfo* WeaponInHandsInfo(const ZMonster& a) {
  const Item* held = a.BodyInfo.GetItemInHands();
  return held ? held->WeaponInfoOf() : nullptr;
}

// The side is tested first, so the manager is not touched when there is no local side.
bool HostilesFaceLocalSide() {
  const int local = LocalSideIndex();
  return local != kNoSide && gMultiPlayer->CountHostileActors(local) > 0;
}

// A blow lasts its move's animation: the row the payload names, or the one
// the handler would choose now (it chooses again when the blow starts).
float HandToHandNodeDuration(ZMonster& a, const QueuedAction& n) {
  const auto* r = n.Options.AsRecord<HandToHandRecord>();
  if (!r) return 0.1f;
  int row = r->Row;
  if (row < 0)
    if (const ZMonster* opponent = r->Opponent.AsActor()) row = ChooseStrikeMove(a, *opponent, r->BodyPart, r->Strike);
  // Covers a row still negative because no opponent was found, as well as one past the table's
  // end; both get the short default instead of a table lookup.
  if (row < 0 || row >= kHandToHandRows) return 0.1f;
  return a.GetAnimStateDuration(HandToHandRow(row).state);
}

}  // namespace

void ZMonster::PlayAnimState(int state, QueuedAction*, bool hold) {
  // Without a skinned body there is no motion to switch: the state is kept.
  if (!BodyInstance() || !MotionData) {
    // Even without a body the state follows two rules: -1 is never stored, and a death state is
    // not replaced while the actor is dead or incapacitated.
    if (state != -1 && !(IsDeathState(LastAnimationState) && (IsDead() || IsIncapacitated())))
      LastAnimationState = state;
    return;
  }
  ::PlayAnimState(*this, state, hold);
}

MotionLadder* ZMonster::ChooseMotions(int state, int handsType, bool perState) {
  return BodyInstance() ? ::ChooseMotions(*this, state, handsType, perState) : nullptr;
}

float ZMonster::GetAnimStateDuration(int state) { return ::GetAnimStateDuration(*this, state); }

void ZMonster::PlayAnimStateInstant(int state) {
  PlayAnimState(state, nullptr, false);
  m_AnimationDirty = 1;
}

// Sets the pose at once, without a transition: the fields change first, then the matching idle
// state is started. Poses other than 0 and 1 get the standing idle.
void ZMonster::ForcePose(int pose, int walkType) {
  CurrentPose = pose;
  m_CurWalkType = walkType;
  PlayAnimStateInstant(pose == 0 ? asIdleLay : pose == 1 ? asIdleSit : asIdleStand);
}

// Stores the same value in Time and InitTime, so calling it again restarts the node's countdown.
// The length is worked out for the pose passed in, not for CurrentPose.
void ZMonster::ComputeActionAnimTime(QueuedAction* n, int pose) {
  if (!n) return;
  const int p = pose >= 0 && pose <= 2 ? pose : 2;
  float t = 0.1f;
  switch (n->WType) {
    case ActionKind::akPose: {
      const auto* change = n->Options.AsRecord<PoseChange>();
      // Nothing to change means no time at all. Otherwise the target pose picks the state: from 2
      // to 1 the node lasts as long as state 152.
      if (!change || change->Pose == p) {
        t = 0;
      } else {
        t = GetAnimStateDuration(change->Pose == 0 ? 150 : change->Pose == 1 ? 152 : 153);
      }
      break;
    }
    case ActionKind::akShot: {
      // A round with another behind it keeps the burst's rhythm.
      const WeaponInfo* w = WeaponInHandsInfo(*this);
      // Depends on the following node being linked already. Of three shots in a row, the first two
      // get the burst time and the last one the single-fire time.
      if (n->next && n->next->WType == ActionKind::akShot)
        t = w ? w->BurstFireTime : 0.5f;
      else
        t = w ? w->SingleFireTime : 1.0f;
      break;
    }
    case ActionKind::akThrow:
    case ActionKind::akPutDown:
    case ActionKind::akThrowToActor:
      t = GetAnimStateDuration(ByPose(kPoseThrowStates, p));
      break;
    case ActionKind::akLaunch:
      t = GetAnimStateDuration(ByPose(kPoseShootStates, p));
      break;
    case ActionKind::akSetTrap: {
      const Item* held = BodyInfo.GetItemInHands();
      t = held && held->Family() == ifMine ? 1.3f : 0.1f;
      break;
    }
    case ActionKind::akDisarm:
      t = 1.3f;
      break;
    case ActionKind::akPrepareFire:
      // Option 5 takes its time from an animation state; the other options go by the weight of the
      // held item, with class 0 if it has no weapon data.
      if (n->Options.Int() == 5) {
        t = GetAnimStateDuration(p == 1 ? 1 : 0);
      } else if (const Item* held = BodyInfo.GetItemInHands()) {
        // Readying the weapon takes longer the heavier it is for its class.
        const WeaponInfo* w = held->WeaponInfoOf();
        t = WeaponClassCurve(w ? w->Class : 0, held->GetWeight());
      } else {
        t = 0.1f;
      }
      break;
    case ActionKind::akReload:
      // Out of combat a reload takes no time.
      if (!HostilesFaceLocalSide()) {
        t = 0;
        break;
      }
      t = GetAnimStateDuration(ByPose(n->Options.Int() == 1 ? kPoseLauncherReloadStates : kPoseReloadStates, p));
      break;
    case ActionKind::akPickUp:
    case ActionKind::akDoor:
    case ActionKind::akLightSwitch:
    case ActionKind::akFirstAid:
      t = GetAnimStateDuration(ByPose(kPoseUseStates, p));
      break;
    case ActionKind::akInventory:
    case ActionKind::akWakeUp:
      t = GetAnimStateDuration(asSleepToStand);
      break;
    case ActionKind::akHandToHand:
      t = HandToHandNodeDuration(*this, *n);
      break;
    default:
      t = 0.1f;
      break;
  }
  // Zero passes as a valid time; a negative, infinite or NaN length becomes 0.5.
  n->Time = n->InitTime = std::isfinite(t) && t >= 0 ? t : 0.5f;
}

// Starts from the held item's type, which depends on its alternate mode, or 0 with empty hands. A
// throw at the head of the queue overrides this with 2, and a negative type is returned as 0.
int ActorHandsType(const ZMonster& a) {
  const Item* item = a.BodyInfo.GetItemInHands();
  int type = item && item->This ? item->This->GetHandsType(item->AltMode != 0) : 0;
  if (a.m_Queue.Actions && a.m_Queue.Actions->WType == ActionKind::akThrow) type = 2;
  return type < 0 ? 0 : type;
}

// Tries the arms and the head first, by distance to the line between two bones, and the first
// segment that fits wins. What is left is split into body and legs along the line from neck to
// pelvis. Without a point or a model the answer is the body.
int ZMonster::GetBodyPartAt(const Vec3* point) const {
  SceneModel* model = BodyModel();
  if (!point || !model) return bpBody;
  auto bone = [model](const char* name, Vec3& out) {
    Matrix4 m;
    const int b = model->FindBone(name);
    if (b < 0 || !model->GetBoneWorldMatrix(b, &m)) return false;
    // The bone's position is the translation in the matrix's fourth row.
    out = {m.m[3][0], m.m[3][1], m.m[3][2]};
    return true;
  };
  struct Segment {
    const char* from;
    const char* to;
    float limit;  // 0: no limit
    int part;
  };
  static const Segment segments[] = {
      {"Bip01 R UpperArm", "Bip01 R ForeArm", 0.01f, bpRightArm},
      {"Bip01 R ForeArm", "Bip01 R Finger11", 0.01f, bpRightArm},
      {"Bip01 L UpperArm", "Bip01 L ForeArm", 0.01f, bpLeftArm},
      {"Bip01 L ForeArm", "Bip01 L Finger11", 0.01f, bpLeftArm},
      {"Bip01 Head", "Bip01 Neck", 0.04f, bpHead},
  };
  for (const Segment& s : segments) {
    Vec3 a, b;
    // A model lacking one of the bones just loses that segment.
    if (!bone(s.from, a) || !bone(s.to, b)) continue;
    float t = 0;
    const float d = PointSegmentDistSq(*point, a, b - a, &t);
    // The limits are squared distances: 0.01 means within 0.1 of an arm line, 0.04 within 0.2 of
    // the head line. The test on t turns away points lying at or past the segment's far end.
    if (d < s.limit && t < 1) return s.part;
  }
  Vec3 neck, pelvis;
  if (!bone("Bip01 Neck", neck) || !bone("Bip01", pelvis)) return bpBody;
  float t = 0;
  PointSegmentDistSq(*point, neck, pelvis - neck, &t);
  // Only the place along the line counts here, not the distance from it: short of the pelvis is
  // body, at or beyond it legs.
  return t < 1 ? bpBody : bpLegs;
}
