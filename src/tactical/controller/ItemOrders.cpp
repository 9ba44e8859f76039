// The item orders of the controller's modes: throw, launch, place, use,
// medikit, hand to hand, knife, the drop of an item and talk.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/SweepBox.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"
#include "tactical/controller/ThrowArc.h"

namespace {}  // namespace

void Controller::UpdateThrowArc() {
  m_ThrowArc.clear();
  ZMonster* a = MainSelected();
  Vec3 target;
  if (!a || !IsHoldingGrenade(*a) || !PickWorldPoint(&target, 0, false)) return;
  BuildThrowArc(*a, a->BodyInfo.GetItemInHands(), target, &target);
}

bool Controller::ShiftThrowArc(int previousY, int y) {
  if (y == previousY || !plat::window::IsKeyDown(plat::window::VK_SHIFT) || m_RightHeld) return false;
  ZMonster* a = MainSelected();
  if (!a) return false;
  if (m_Mode == kModeThrow ? !IsHoldingGrenade(*a) : (m_Mode != kModeItemOnCursor || !m_Payload.held.item))
    return false;
  m_Payload.throwArc = RaisedThrowApex(m_Payload.throwArc, previousY, y);
  return true;
}

bool Controller::ShiftAimHeight(int previousY, int y) {
  if (y == previousY || !plat::window::IsKeyDown(plat::window::VK_SHIFT) || m_RightHeld) return false;
  ZMonster* a = MainSelected();
  if (!a) return false;
  // Snap shots from the launcher go where the hip points: no height to set.
  if (m_Mode == kModeLaunch ? a->m_Aim.CursorAimingType == WeaponAim::Snap
                            : (m_Mode != kModeAim && m_Mode != kModeSweep))
    return false;
  const float before = m_AimHeight;
  m_AimHeight = std::clamp(m_AimHeight + float(previousY - y) * 0.005f, 0.0f, 30.0f);
  // The sweep's line starts as much higher or lower.
  if (m_Mode == kModeSweep) m_Payload.start.y += m_AimHeight - before;
  return true;
}

void Controller::BuildThrowArc(ZMonster& a, Item* item, const Vec3& target, const Vec3* end) {
  Vec3 from;
  a.m_Queue.GetQueuedEndPosition(from);
  Vec3 release, velocity;
  float angle = 0;
  ThrowRange range;
  if (m_Payload.throwArc < kNoApexWanted) range.wantedApex = m_Payload.throwArc;
  if (!a.m_Queue.ComputeThrowTrajectory(release, velocity, target, angle, &range, a.m_Queue.GetQueuedEndPose(), item,
                                        from))
    return;
  LevelArcQuery q;
  m_ThrowArc = BuildTrajectory(q, release, velocity, end, 1.0f);
}

bool Controller::OrderThrow() {
  ZMonster* a = MainSelected();
  if (!a || !IsHoldingGrenade(*a)) return false;
  UpdateThrowArc();
  // No arc, no throw (its last point is the throw's point).
  if (m_ThrowArc.empty()) return false;
  const Vec3 point = m_ThrowArc.back();
  a->m_Queue.ClearActions(false);
  a->m_Queue.QueueThrowAt(point, true);
  Confirm(3, a, &point);
  if (!m_Preview) SetMode(kModeMove, nullptr, false);
  return true;
}

bool Controller::OrderLaunch() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  // The rifle grenade on the weapon fires as a shot; else a grenade launcher.
  const bool addOn = ActorHasRifleGrenadeAddon(a) && ActorWeaponHasRounds(a, fkRifleGrenade);
  if (!addOn && !CanFire(*a, false)) {
    Refuse(4, a);
    return false;
  }
  Vec3 p;
  if (!PickWorldPoint(&p, m_AimHeight, false)) return false;
  if (!IsInAimArc(*a, p)) return false;
  const bool replace = !m_Host.AppendOrders();
  if (addOn)
    a->m_Queue.FireAt(nullptr, p, replace, true, false);
  else
    a->m_Queue.QueueLaunch(p, replace);
  if (!m_Preview) {
    PopMode();
    Confirm(4, a, nullptr);
  }
  return true;
}

const MineInfo* MineInHands(ZMonster* a) {
  Item* item = a ? a->BodyInfo.GetItemInHands() : nullptr;
  return item && item->This ? item->This->Mine() : nullptr;
}

bool IsStringMineInHands(ZMonster* a) {
  const MineInfo* m = MineInHands(a);
  return m && m->Type == kStringMine;
}

Item* MineControllerInHands(ZMonster* a) {
  return a && IsHoldingMineController(*a) ? a->BodyInfo.GetItemInHands() : nullptr;
}

bool Controller::OrderDetonate() {
  ZMonster* a = MainSelected();
  Item* detonator = MineControllerInHands(a);
  // A preview only asks what a click would do: no charge may go off.
  if (!detonator || m_Preview) return false;
  a->m_Queue.TriggerRemoteMines(detonator);
  return true;
}

namespace {

// Within this of the patient the treatment starts where the actor stands.
constexpr float kTreatReach = 1.5f;
constexpr float kTreatStandOff = 0.27f;
constexpr float kReachableHeight = 1.2f;
// The kneeling check: the body lifted this much, swept this far each way.
constexpr float kTreatBoxLift = 0.2f, kTreatSweep = 0.1f;
// Talk: how often the two may turn to each other before it starts.
constexpr int kTalkTurns = 3;

float FlatDistance(const Vec3& a, const Vec3& b) {
  const float dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

}  // namespace

bool Controller::OrderPlaceItem() {
  ZMonster* a = MainSelected();
  const MineInfo* mine = MineInHands(a);
  if (!a || !mine) return false;
  // A mine already laid, or a man too worn out to lay it: refused.
  if (m_Mode != kModePlaceSecond && !CanPlaceMine(*a)) {
    if (!m_Preview) Refuse(1, a);
    return false;
  }
  Vec3 p;
  if (!PickWorldPoint(&p, a->m_Aim.GetMuzzleHeight(), false)) return false;
  Vec3 first, second;
  if (m_Mode == kModePlaceSecond) {
    // A string reaches no farther than its length from the first peg.
    first = m_Payload.start;
    const float length = mine->MaxStringLength;
    const float d = FlatDistance(p, first);
    if (length > 0 && d > length) {
      const float k = length / d;
      p.x = first.x + (p.x - first.x) * k;
      p.z = first.z + (p.z - first.z) * k;
    }
    second = PickGroundPoint(p, 0.0375f);
  } else {
    first = second = PickGroundPoint(p, 0.0375f);
  }
  if (!m_Host.AppendOrders()) a->m_Queue.ClearActions(false);
  const int before = CountActions(a->m_Queue.Actions);
  a->m_Queue.QueuePlaceMine(first, second);
  const bool queued = CountActions(a->m_Queue.Actions) > before;
  if (!m_Preview) {
    PopMode();
    if (queued)
      Confirm(1, a, &first);
    else
      Refuse(1, a);
  }
  return queued;
}

bool Controller::OrderTreat() {
  ZMonster* a = MainSelected();
  if (!a || !a->m_Queue.IsHoldingUsableMedikit()) return false;
  ZMonster* patient = NonHostileActorUnderCursor(m_CursorX, m_CursorY);
  if (!patient) return false;
  if (!m_Host.AppendOrders()) a->m_Queue.ClearActions(false);
  // The patient's feet on the ground, within reach of the hands.
  Vec3 point = PickGroundPoint(patient->m_Position + Vec3(0, 0.1f, 0), 0);
  if (std::fabs(point.y - patient->m_Position.y) > kReachableHeight) return false;
  Vec3 end;
  a->m_Queue.GetQueuedEndPosition(end);
  const float distance = FlatDistance(end, point);
  const bool far = distance > kTreatReach;
  if (far) {
    const float k = kTreatStandOff / distance;
    point.x += (end.x - point.x) * k;
    point.z += (end.z - point.z) * k;
  }
  if (patient != a)
    if (QueuedAction* turn = a->m_Queue.MakeTurnAction(point, a->WalkType(), false)) a->m_Queue.QueueActions(turn);
  if (far) {
    // His body, lifted off the ground, must fit where he will kneel.
    const BoundBox* body = a->GetCollisionBox();
    if (CollisionWorld* cw = CurrentCollisionWorld(); cw && body) {
      const Vec3 low(body->min.x, std::min(body->min.y + kTreatBoxLift, body->max.y), body->min.z);
      SweepBox sweep;
      sweep.Build(low, body->max, point - Vec3(kTreatSweep, 0, kTreatSweep), point + Vec3(kTreatSweep, 0, kTreatSweep));
      if (cw->SweepFirstHit(sweep, false, false)) {
        Refuse(1, a);
        return false;
      }
    }
    const int walk = a->WalkType();
    if (!a->m_Queue.QueueMoveTo(point, walk == 1 || walk == 2 || walk == 7 ? 1 : 0, 0)) {
      Refuse(1, a);
      return false;
    }
  }
  // Standing when he gets there, he stands up again after kneeling.
  const bool standing = a->m_Queue.GetQueuedEndPose() == 2;
  QueuedAction* n = MakeQueuedAction(nullptr, ActionKind::akFirstAid, point, point, -1);
  if (!n) return false;
  n->Options = ActionWord::Actor(patient);
  n->Options1 = 1;
  a->m_Queue.QueueActions(n);
  if (standing)
    if (QueuedAction* stand = NewPoseChange(a, 2, a->WalkType())) a->m_Queue.QueueActions(stand);
  if (!m_Preview) a->m_Perception.RecordOrderView(point, 0);
  Confirm(1, a, &point);
  return true;
}

bool Controller::OrderHandToHand() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  Vec3 hit;
  ZMonster* target = OtherSideActorUnderCursor(m_CursorX, m_CursorY, &hit);
  if (!target || target == a) {
    Refuse(2, a);
    return false;
  }
  const int part = target->GetBodyPartAt(&hit);
  const int strike = ActorHandsType(*a) == ahtKnife ? skKnife : ActorWeaponHasBayonet(a) ? skBayonet : skHand;
  if (!m_Host.AppendOrders()) a->m_Queue.ClearActions(false);
  if (!QueueHandToHand(*a, target, strike, part, !m_Preview)) {
    Refuse(2, a);
    return false;
  }
  // The one attacked turns on his attacker when his side sees it coming.
  if (!m_Preview) target->m_Queue.ReactToMeleeAttack(a);
  Confirm(2, a, nullptr);
  return true;
}

bool Controller::OrderTalk() {
  ZMonster* a = MainSelected();
  CursorTarget t;
  if (!a || !ClassifyUnderCursor(m_CursorX, m_CursorY, &t) || t.kind != ckFriendlyActor || !t.actor) return false;
  ZMonster* partner = t.actor;
  if (!m_Preview && !m_Host.AppendOrders()) a->m_Queue.ClearActions(false);
  // The talk action walks up, turns the two to each other and opens the
  // dialogue; the controller only queues it.
  const QueuedAction* before = a->m_Queue.GetLastAction();
  a->m_Queue.QueueApproachMonster(partner, false, 0, kTalkTurns);
  const QueuedAction* last = a->m_Queue.GetLastAction();
  if (!last || last == before || last->WType != ActionKind::akTalk) {
    Refuse(1, a);
    return false;
  }
  Confirm(1, a, nullptr);
  return true;
}

bool Controller::OrderKnifeThrow() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  // Only at an enemy seen or in sight: a knife is never thrown at a friend.
  Vec3 hit;
  ZMonster* target = OtherSideActorUnderCursor(m_CursorX, m_CursorY, &hit);
  if (!target || target == a || !gMultiPlayer || !gMultiPlayer->IsHostileToLocal(target->SideIndex)) return false;
  const Vec3 offset = hit - target->m_Position;
  a->m_Queue.QueueThrowToMonster(target, offset.x, offset.y, offset.z, false);
  if (!m_Preview) SetMode(kModeHandToHand, nullptr, false);
  return true;
}

bool Controller::OrderUse() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  // A ground item under the pointer is used where it lies (not while it
  // still rolls); else the point the pointer picks.
  WorldObject* object = UsableObjectUnderCursor(m_CursorX, m_CursorY);
  Vec3 p;
  if (object) {
    if (LengthSq(object->m_Velocity) > 0.4f) return false;
    p = object->m_Position;
  } else if (!PickWorldPoint(&p, 0.0375f, false)) {
    return false;
  }
  // The ground under the point must be within reach of the hands.
  const Vec3 ground = PickGroundPoint(p + Vec3(0, 0.1f, 0), 0);
  if (std::fabs(ground.y - p.y) > 1.2f) return false;
  a->m_Queue.ClearActions(false);
  const bool ok = a->m_Queue.GoToAndUse(object, p, a->WalkType());
  if (ok) Confirm(1, a, &p);
  return ok;
}

bool Controller::DropItemFromCursor(ZMonster* actor, Item* item, bool withCursor) {
  if (!actor || !item) return false;
  Vec3 point;
  if (withCursor) {
    if (!PickWorldPoint(&point, 0, false)) return false;
  } else {
    // Pushed out of the hands: it falls beside the actor, within 45 degrees
    // of where it looks.
    const float yaw = actor->m_Angles.y + (RandomFloat() - 0.5f) * 1.5707964f;
    point = actor->m_Position + HeadingDirection(yaw) * 1.5f;
  }
  actor->m_Queue.QueuePutItem(item, point, true, false);
  return true;
}
