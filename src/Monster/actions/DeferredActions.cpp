// Moving an item between a pocket and the hands (kind 36) and the deferred
// commands (kind 37): the automatic reload and the controller's context
// action.
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "core/Log.h"
#include "items/Item.h"
#include "objects/GroundItem.h"

namespace {

// The item whose top-left cell is (x, y) in the pocket.
Item* ItemAtCell(PocketData* pocket, int x, int y) {
  for (Item* i = ActorNeighbours().PocketDataItem(pocket); i; i = i->next)
    if (i->CellX == x && i->CellY == y) return i;
  return nullptr;
}

void Unlink(ZMonster& a, QueuedAction* node) {
  for (QueuedAction** link = &a.m_Queue.Actions; *link; link = &(*link)->next) {
    if (*link != node) continue;
    *link = node->next;
    DestroyQueuedAction(node, true);
    return;
  }
}

// The next step that uses the item just taken out runs first: the first
// put-down or drop into a pocket, unless a pick-up or another take comes
// before it.
void PullUseOfTakenItem(ZMonster& a) {
  for (QueuedAction** link = &a.m_Queue.Actions; *link; link = &(*link)->next) {
    QueuedAction* n = *link;
    const PocketTransfer* t =
        n->WType == ActionKind::akPocketTransfer ? n->Options.AsRecord<PocketTransfer>() : nullptr;
    if (n->WType == ActionKind::akPickUp || (t && t->Take)) return;
    if (n->WType != ActionKind::akPutDown && !t) continue;
    if (link == &a.m_Queue.Actions) return;
    *link = n->next;
    n->next = a.m_Queue.Actions;
    a.m_Queue.Actions = n;
    return;
  }
}

bool PocketTransferHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (a.m_Queue.IsPlanningOrders()) return true;
  ActorHooks& h = ActorNeighbours();
  const PocketTransfer* record = head.Options.AsRecord<PocketTransfer>();
  if (!record) return true;
  const PocketTransfer t = *record;
  PocketData* pocket = a.Inventory ? h.FindPocketByType(a.Inventory, t.PocketId) : nullptr;
  bool took = false;
  if (t.Take) {
    if (!a.m_Queue.CanHandleItems()) return false;
    Item* item = pocket ? ItemAtCell(pocket, t.X, t.Y) : nullptr;
    if (!item) {
      // What was to be taken is gone: the orders that use it go too.
      a.m_Queue.CancelOrdersFrom(nullptr);
      return false;
    }
    if (h.RemoveFromPocketData(pocket, item)) {
      a.m_Queue.SetPendingUse(item, pocket);
      took = true;
    }
  } else if (const auto* use = static_cast<const PendingUse*>(a.m_Queue.m_PendingUse); pocket && use && use->item) {
    // What the take before it left pending goes in: a leg pocket to vest
    // move replays as that, not as the hands' item into the vest.
    h.DropPendingIntoPocket(pocket, t.X, t.Y, &a);
  } else if (Item* held = a.BodyInfo.GetItemInHands(); held && pocket) {
    a.BodyInfo.ClearHandsModel();
    a.BodyInfo.RemoveItem(held);
    if (h.PlaceInPocketData(pocket, held, t.X, t.Y) != held && !a.BodyInfo.TakeInHands(held, true, 0, false)) {
      // Neither the cell nor the hands take it back: it goes to the feet.
      LogMessage(4, "%s: the item fits neither the pocket nor the hands; put down", a.Name ? a.Name : "actor");
      DropItemAt(&a, held, a.m_Position, a.IsOnLocalSide());
    }
  }
  Unlink(a, &head);
  if (took) PullUseOfTakenItem(a);
  return false;
}

bool DeferredHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (a.m_Queue.IsPlanningOrders()) return true;
  switch (head.Options.Int()) {
    case 1:
    case 2: {
      // Out of the queue first, freed only after the command ran: the
      // reload queues nodes of its own (the dispatcher must not find a new
      // node at this one's address), and a replayed action whose item is
      // gone cancels the queue.
      QueuedAction* node = a.m_Queue.Actions == &head ? &head : nullptr;
      if (node) a.m_Queue.Actions = head.next;
      if (head.Options.Int() == 1) {
        GetItemUseHooks().AutoReloadBestClip(&a);
      } else {
        GetItemUseHooks().ContextAction(&a, head.Options1.AsRecord<ContextActionOrder>());
        head.Options1.Release();
        head.Options1 = 0;
      }
      if (node) DestroyQueuedAction(node, true);
      return false;
    }
    default:
      return true;
  }
}

}  // namespace

void InstallDeferredActionHandlers() {
  SetActionKindHandler(ActionKind::akPocketTransfer, PocketTransferHandler);
  SetActionKindHandler(ActionKind::akDeferred, DeferredHandler);
}
