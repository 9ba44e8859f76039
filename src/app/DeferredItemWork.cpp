// The automatic reload and the replay of recorded context actions (see
// DeferredItemWork.h).
#include "app/DeferredItemWork.h"

#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "inventory/pockets/PocketSet.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "tactical/controller/Controller.h"

namespace {

// A double magazine loses ties and is never taken at once when full.
bool Marked(const Item* i) {
  // An item without clip data counts as unmarked.
  const ClipInfo* c = i->ClipInfoOf();
  return c && c->ForceDouble;
}

void IntoPockets(ZMonster& a, Item* item) {
  // A magazine that fits no pocket, or whose actor has no pockets, is put down at the actor's
  // position, so it is not lost.
  if (a.Inventory && a.Inventory->AutoPlace(item)) return;
  LogMessage(4, "%s: no pocket takes the magazine that came out; put down", a.Name ? a.Name : "actor");
  DropItemAt(&a, item, a.m_Position, a.IsOnLocalSide());
}

}  // namespace

bool AutoReloadBestClip(ZMonster* actor) {
  Item* weapon = actor ? actor->BodyInfo.GetItemInHands() : nullptr;
  WeaponData* w = weapon && weapon->Family() == ifWeapon ? weapon->Weapon() : nullptr;
  if (!w || !actor->Inventory) return false;
  // A full magazine in the weapon ends the call here, before the mouse update and the queueing at
  // the end.
  if (w->Clip && w->Clip->GetRounds() >= w->Clip->GetCapacity()) return false;

  Item* best = nullptr;
  // Starting at -1 lets even an empty magazine become the best so far; the test for rounds after
  // the loop then keeps it from being loaded.
  int bestRounds = -1;
  for (Item* i : actor->Inventory->CollectItems(true, true)) {
    if ((i->Family() != ifClip && i->Family() != ifAmmo) || !CanCombineItems(weapon, i)) continue;
    const int rounds = i->GetRounds();
    // A full unmarked magazine ends the search, even when loose ammunition with more rounds came
    // earlier: 50 loose rounds lose to a full magazine of 30.
    if (i->Family() == ifClip && rounds >= i->GetCapacity() && !Marked(i)) {
      best = i;
      break;
    }
    // On a tie a later unmarked item replaces the earlier one, marked or not; a later marked item
    // does not.
    if (rounds > bestRounds || (rounds == bestRounds && !Marked(i))) {
      best = i;
      bestRounds = rounds;
    }
  }
  bool loaded = false;
  if (best && best->GetRounds() > 0) {
    Item* chosen = best;
    bool done = false;
    Item* result = chosen->Family() == ifAmmo ? LoadAmmoIntoWeapon(actor, weapon, chosen, done, false)
                                              : ReloadWeaponWithClip(actor, weapon, chosen, done, false);
    // Getting the weapon itself back means the chosen item is used up. It leaves the pockets
    // before it is deleted, so they keep no pointer to it.
    if (result == weapon) {
      actor->Inventory->RemoveItem(best);
      delete best;
      loaded = true;
    } else if (done) {
      // The chosen record now holds what came out of the weapon.
      if (best->Family() == ifClip) {
        // The magazine is taken out and placed afresh, so it may end up in another pocket or on
        // the ground. Loose rounds stay where they are.
        actor->Inventory->RemoveItem(best);
        IntoPockets(*actor, best);
      }
      loaded = true;
    }
  }
  if (Controller* c = TheController()) c->HandleMouse(true);
  ZMonster* main = MainSelected();
  // The planning test looks at the main selected actor, but the action is queued on the actor that
  // reloads, even when nothing was loaded.
  if (main && main->m_Queue.IsPlanningOrders()) {
    QueuedAction* again = MakeQueuedAction(actor, ActionKind::akDeferred, actor->m_Position, actor->m_Position, 0);
    if (again) again->Options = 1;
  }
  return loaded;
}
