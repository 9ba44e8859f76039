// The item orders of the controller's modes: throw, launch, place, use,
// medikit, hand to hand, knife, the drop of an item and talk. Builders that
// the game does not have yet are refused aloud (logged once), never ignored.
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/Trajectory.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "tactical/controller/Controller.h"
#include "tactical/controller/ControllerInternal.h"
#include "tactical/controller/ThrowArc.h"

bool Controller::NotYet(const char* order, int kind) {
  static std::set<std::string> told;
  if (told.insert(order).second) LogMessage(4, "Controller: %s needs an action the game does not have yet", order);
  Refuse(kind, MainSelected());
  return false;
}

void Controller::UpdateThrowArc() {
  m_ThrowArc.clear();
  ZMonster* a = MainSelected();
  Vec3 target;
  if (!a || !IsHoldingGrenade(*a) || !PickWorldPoint(&target, 0, false)) return;
  Vec3 from;
  a->GetQueuedEndPosition(from);
  Vec3 release, velocity;
  float angle = 0;
  ThrowRange range;
  if (m_Payload.throwArc < kNoApexWanted) range.wantedApex = m_Payload.throwArc;
  if (!a->ComputeThrowTrajectory(release, velocity, target, angle, &range, a->GetQueuedEndPose(),
                                 a->BodyInfo.GetItemInHands(), from))
    return;
  LevelArcQuery q;
  m_ThrowArc = BuildTrajectory(q, release, velocity, &target, 1.0f);
}

bool Controller::OrderThrow() {
  ZMonster* a = MainSelected();
  if (!a || !IsHoldingGrenade(*a)) return false;
  UpdateThrowArc();
  // No arc, no throw (its last point is the throw's point).
  if (m_ThrowArc.empty()) return false;
  const Vec3 point = m_ThrowArc.back();
  a->ClearActions(false);
  a->QueueThrowAt(point, true);
  Confirm(3, a, &point);
  if (!m_Preview) SetMode(kModeMove, nullptr, false);
  return true;
}

bool Controller::OrderLaunch() {
  ZMonster* a = MainSelected();
  if (!a) return false;
  if (!CanFire(*a, false)) {
    Refuse(4, a);
    return false;
  }
  Vec3 p;
  if (!PickWorldPoint(&p, m_AimHeight, false)) return false;
  a->QueueLaunch(p, !m_Host.AppendOrders());
  if (!m_Preview) {
    PopMode();
    Confirm(4, a, nullptr);
  }
  return true;
}

bool Controller::OrderPlaceItem() { return NotYet("placing a mine", 1); }
bool Controller::OrderTreat() { return NotYet("first aid", 1); }
bool Controller::OrderHandToHand() { return NotYet("hand to hand", 2); }

bool Controller::OrderKnifeThrow() {
  ZMonster* a = MainSelected();
  CursorTarget t;
  if (!a || !ClassifyUnderCursor(m_CursorX, m_CursorY, &t) || !t.actor || t.actor == a) return false;
  const Vec3 offset = t.point - t.actor->m_Position;
  a->QueueThrowToMonster(t.actor, offset.x, offset.y, offset.z, false);
  if (!m_Preview) SetMode(kModeHandToHand, nullptr, false);
  return true;
}

bool Controller::OrderUse() {
  ZMonster* a = MainSelected();
  Vec3 p;
  if (!a || !PickWorldPoint(&p, 0.0375f, false)) return false;
  a->ClearActions(false);
  // The ground under the point must be within reach of the hands.
  const Vec3 ground = PickGroundPoint(p + Vec3(0, 0.1f, 0), 0);
  if (std::fabs(ground.y - p.y) > 1.2f) return false;
  const bool ok = a->GoToAndUse(nullptr, p, a->WalkType());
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
    point = actor->m_Position + Vec3(-std::sin(yaw) * 1.5f, 0, std::cos(yaw) * 1.5f);
  }
  actor->QueuePutItem(item, point, true, false);
  return true;
}

void Controller::StartTalk(ZMonster* speaker, ZMonster* listener) {
  if (!listener || speaker == listener) return;
  if (!m_Host.OpenDialogue(speaker, listener)) NotYet("talk", 1);
}
