// The HUD's own orders for the squad: the weapon raised, the aim held while
// idle, the orders stopped, the reload from the pockets and the flight back
// to the stored camera view. The keys and the buttons share them.
#include <vector>

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/CameraFraming.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Maths.h"
#include "items/Item.h"
#include "items/ItemTables.h"
#include "tactical/hud/MainHud.h"

namespace {

bool IsCreeping(const ZMonster& a) { return a.WalkType() == 6 || a.WalkType() == 7; }

// A firearm in the hands: an item of the weapon family that is no grenade.
bool HoldsFirearm(ZMonster& a) {
  Item* item = a.BodyInfo.GetItemInHands();
  return item && item->Family() == ifWeapon && !IsHoldingGrenade(a);
}

bool QueueEndsIdle(const ZMonster& a) { return a.m_Queue.Actions == nullptr; }

}  // namespace

void hud::RaiseWeaponsOrder(bool all) {
  for (ZMonster* a : SelectedMembers(all))
    if (!a->IsIncapacitated() && HoldsFirearm(*a)) {
      RaiseWeapon(*a);
      a->m_Perception.RecordOrderView(a->m_Position, 0);
    }
}

bool hud::ShowLineOfFire(ZMonster& a) {
  Vec3 head;
  a.GetHeadPosition(head);
  if (!Finite(head)) return false;
  // Level along the heading; while aiming, tilted toward the aimed point.
  Vec3 angles(0, a.m_Angles.y, 0);
  const bool aiming = a.m_Aim.IsAimingPoint || (a.m_Queue.Actions && a.m_Queue.Actions->WType == ActionKind::akAim);
  if (aiming && Finite(a.m_Aim.m_AimPoint)) {
    const float dx = a.m_Aim.m_AimPoint.x - head.x, dz = a.m_Aim.m_AimPoint.z - head.z;
    const float horizontal = std::sqrt(dx * dx + dz * dz);
    if (horizontal > 1e-3f) angles.x = std::atan2(a.m_Aim.m_AimPoint.y - head.y, horizontal);
  }
  Vec3 seen;
  if (!PickPointFromCamera(head, angles, &seen)) return false;
  StartCameraFlight(head, angles, seen);
  return true;
}

void hud::QueueAimForIdle() {
  for (ZMonster* a : LocalMembers())
    if (QueueEndsIdle(*a) && !a->IsIncapacitated()) QueueAim(*a);
}

void hud::SetAimKindOrder(WeaponAim aimKind) {
  for (ZMonster* a : SelectedMembers(false)) {
    if (a->IsIncapacitated()) continue;
    WeaponAim kind = aimKind;
    if (kind == WeaponAim::Optic && !CanUseAimKind(*a, WeaponAim::Optic, a->m_Aim.CursorBurstType))
      kind = WeaponAim::Aimed;
    if (!a->m_Queue.Actions) {
      if (kind == WeaponAim::None)
        QueueAim(*a);
      else
        StartAiming(*a, kind);
    } else if (a->m_Queue.Actions->WType == ActionKind::akHold) {
      a->m_Queue.ClearActions(false);
      if (kind != WeaponAim::None) StartAiming(*a, kind);
    }
  }
}

void hud::StopOrders(bool all) {
  ZMonster* main = MainSelected();
  for (ZMonster* a : SelectedMembers(all)) {
    a->m_Queue.ClearActions(false);
    CancelAiming(*a, false);
  }
  if (main && main->m_Queue.IsPlanningOrders()) main->m_Queue.CancelOrdersFrom(nullptr);
  if (MainHud* h = MainHud::Instance())
    if (Control* aim = h->Widget(MainHud::hwTakeAimBtn)) aim->m_On = aim->m_PressedLook = 0;
}

bool hud::CreepOrRaise(ZMonster& a) {
  if (IsCreeping(a)) {
    a.SetCreeping(false, false);
    return true;
  }
  if (!a.BodyInfo.GetItemInHands()) return false;
  RaiseWeapon(a);
  return true;
}

void hud::CreepOrRaiseOrder(bool all) {
  if (all) {
    for (ZMonster* a : LocalMembers()) CreepOrRaise(*a);
  } else if (ZMonster* main = MainSelected()) {
    CreepOrRaise(*main);
  }
}

bool hud::TakeAim(ZMonster& a) {
  Item* item = a.BodyInfo.GetItemInHands();
  if (!item || item->Family() != ifWeapon) return false;
  if (IsCreeping(a))
    CancelAiming(a, true);
  else
    RaiseWeapon(a);
  return true;
}

bool hud::ReloadFromPockets(ZMonster& a) {
  Item* item = a.BodyInfo.GetItemInHands();
  if (!item || item->Family() != ifWeapon) return false;
  GetItemUseHooks().AutoReloadBestClip(&a);
  for (const QueuedAction* n = a.m_Queue.Actions; n; n = n->next)
    if (n->WType == ActionKind::akReload) return true;
  return false;
}

bool hud::ToggleOrderPlanning(ZMonster& a) {
  if (a.m_Queue.IsPlanningOrders()) {
    // The rehearsed orders become the real queue; the pause goes back to
    // what it was when planning began.
    QueuedAction* planned = a.m_Queue.EndOrderPlanning();
    if (planned) a.m_Queue.QueueActions(planned);
    return false;
  }
  a.m_Queue.RequestOrderPlanning();
  return true;
}
