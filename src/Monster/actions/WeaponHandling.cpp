// The reload and weapon-check nodes: the weapon's relock sound once per node
// and, for a check that succeeds, the jam cleared at the cost of a round.
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "items/Item.h"
#include "items/ItemTables.h"

namespace {

constexpr float kRelockNoise = 15.0f;

void PlayRelockSound(ZMonster& a) {
  Item* item = a.BodyInfo.GetItemInHands();
  const WeaponInfo* w = item ? item->WeaponInfoOf() : nullptr;
  if (w && !w->ReLockSound.empty())
    ActorNeighbours().PlaySoundAt(w->ReLockSound.c_str(), a.m_Position, 1.0f, 1000000.0f, kRelockNoise, &a);
}

// The hands pocket shows what it now holds (its put runs again: the hands
// model, the peers told).
void RefreshHands(ZMonster& a) {
  constexpr int kHandsPocket = 5;
  if (!a.Inventory || !ActorNeighbours().RefreshPocket(a.Inventory, kHandsPocket)) a.BodyInfo.RefreshHandsModel();
  if (a.Inventory) ActorNeighbours().RefreshPocketSet(a.Inventory);
}

bool ReloadHandler(ZMonster& a, QueuedAction& head, float, bool) {
  const int p = PoseIndex(a.CurrentPose);
  a.PlayAnimState(head.Options.Int() == 1 ? kPoseLauncherReloadStates[p] : kPoseReloadStates[p]);
  if (head.Time <= 0 && a.BodyInfo.GetItemInHands() && head.Options1.Int() == 0) {
    head.Options1 = 1;
    PlayRelockSound(a);
    RefreshHands(a);
  }
  CancelAiming(a, true);
  return true;
}

bool WeaponCheckHandler(ZMonster& a, QueuedAction& head, float, bool) {
  a.PlayAnimState(kPoseUseStates[PoseIndex(a.CurrentPose)]);
  if (head.Time > 0 || a.m_Queue.IsPlanningOrders()) return true;
  // The noise once per node, whatever frames the node still takes.
  if (head.Options1.Int() == 0) {
    head.Options1 = 1;
    PlayRelockSound(a);
  }
  if (!IsControlledHere(&a) || head.Options.Int() == 0) return true;
  Item* item = a.BodyInfo.GetItemInHands();
  WeaponData* w = item ? item->Weapon() : nullptr;
  if (w && w->Jammed) {
    w->Jammed = false;
    item->TakeRound();
    RefreshHands(a);
  }
  return true;
}

}  // namespace

void InstallWeaponHandlingHandlers() {
  SetActionKindHandler(ActionKind::akReload, ReloadHandler);
  SetActionKindHandler(ActionKind::akWeaponCheck, WeaponCheckHandler);
}
