// Letting the item on the cursor go over a pocket or a pocket set: placing
// it, combining it with the item in the way or swapping the two, charging
// the owner the time it takes, and the planned-orders record.
#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "core/LocalStrings.h"
#include "core/Log.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"
#include "inventory/pockets/TradeHooks.h"
#include "items/CombineItems.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "ui/ControllerLink.h"
#include "ui/MessageBox.h"
#include "ui/UiRender.h"

namespace {

PocketData* PocketOfControl(Control* c) { return c ? static_cast<PocketData*>(c->m_Pocket) : nullptr; }

// The held item and where it came from: the controller's cursor, or without
// a controller the actor's pending use (a planned order played out).
struct Held {
  ControllerLink* controller = nullptr;
  ZMonster* monster = nullptr;
  Item* item = nullptr;
  Control* source = nullptr;

  bool Read(ControllerLink* c, ZMonster* m) {
    controller = c;
    monster = m;
    if (c) {
      HeldItem* h = c->CursorItem();
      if (!h || !h->item) return false;
      item = h->item;
      source = h->source;
      return true;
    }
    auto* use = m ? static_cast<PendingUse*>(m->m_Queue.m_PendingUse) : nullptr;
    if (!use || !use->item) return false;
    item = use->item;
    source = static_cast<Control*>(use->widget);
    return true;
  }
  // The item found its place: the cursor lets it go.
  void Finish() {
    if (controller) {
      if (HeldItem* h = controller->CursorItem()) h->item = nullptr;
      controller->PopMode();
    } else if (monster) {
      monster->m_Queue.SetPendingUse(nullptr, nullptr);
    }
  }
  // The item that was in the way rides the cursor now.
  void Become(Item* other, Control* from) {
    item = other;
    source = from;
    if (controller) {
      if (HeldItem* h = controller->CursorItem()) {
        h->item = other;
        h->source = from;
      }
    } else if (auto* use = monster ? static_cast<PendingUse*>(monster->m_Queue.m_PendingUse) : nullptr) {
      use->item = other;
      use->widget = from;
    }
  }
};

void KeyItemEvent(const Item* item) {
  if (!item || !item->This || item->This->Family != ifKeyItem) return;
  const std::string text = "Player has in inventory key item " + item->This->Name;
  ActorNeighbours().RaiseQuestEvent(text.c_str());
}

// Taken out of the pocket for good (it rides the cursor or is gone).
void Unplace(PocketData& p, Item* item) {
  p.RemoveItem(item);
  item->SetStuffOwner(nullptr);
}

// The cell under the held picture's top-left corner, to the nearest cell.
void TargetCell(const PocketData& p, ControllerLink& c, const Item* item, int* x, int* y) {
  const HeldItem* h = c.CursorItem();
  int cols, rows;
  ItemCells(item, &cols, &rows);
  p.SnapToCell(p.CurrentWidget(), c.CursorX() + (h ? h->offsetX : 0), c.CursorY() + (h ? h->offsetY : 0), cols, rows, x,
               y);
}

}  // namespace

bool PocketData::Drop(ControllerLink* controller, int x, int y, ZMonster* monster, bool freeOnly) {
  return DropAtCell(controller, x, y, monster, controller != nullptr, freeOnly);
}

bool PocketData::DropAtCell(ControllerLink* controller, int x, int y, ZMonster* monster, bool atCursor, bool freeOnly) {
  if (m_Disabled) return false;
  return DropAtCell(controller, x, y, monster, atCursor, freeOnly, TradeScreenShown());
}

bool PocketData::DropAtCell(ControllerLink* controller, int x, int y, ZMonster* monster, bool atCursor, bool freeOnly,
                            bool trade) {
  if (m_Disabled) return false;
  Held held;
  if (!held.Read(controller, monster)) return false;
  if (m_Type == ptPlugPlace || m_Type == ptAmmoPlace) return m_Owner && m_Owner->AutoPut(controller);
  if (held.item->Stuff && m_Owner && m_Owner->m_Kind != pkMonster && m_Owner->m_Kind != pkBelt &&
      m_Type != ptBeltPinL && m_Type != ptBeltPinR && m_Type != ptBelt2PinR) {
    if (!freeOnly) MessageBoxWindow::Show(GetLocalString(497, "A container cannot go into another container."), mbOk);
    return false;
  }
  ZMonster* actor = OwnerActor();
  // An owner busy with something he may not break off takes nothing in.
  if (actor && !actor->m_Queue.CanHandleItems()) return false;
  PocketData* source = PocketOfControl(held.source);
  float t = -1;
  if (!trade && actor && source != this) t = actor->m_Queue.GetPocketAccessTime(this, held.item);

  bool done = false;
  int cellX = 0, cellY = 0;
  Item* const droppedItem = held.item;
  bool heldGone = false;
  // What a combination changed, priced again on the trade screen.
  Item* changed = nullptr;
  if (m_SingleItem && m_Items) {
    if (freeOnly) return false;
    Item* occupant = m_Items;
    Item* dropped = held.item;
    Item* target = occupant;
    bool combined = false;
    Item* result = CombineItems(actor, dropped, target, combined, false);
    changed = result ? result : combined ? target : nullptr;
    if (result && result == occupant) {
      // Used up in the occupant (rounds, a magazine into an empty weapon).
      held.Finish();
      delete held.item;
      heldGone = true;
      RemoveItem(occupant);
      PlaceItem(occupant, 0, 0, false);
      done = true;
    } else if (result && result == held.item) {
      Unplace(*this, occupant);
      delete occupant;
      if (PlaceItem(held.item, 0, 0, false) == held.item) held.Finish();
      done = true;
    } else if (combined) {
      done = true;
    } else {
      Unplace(*this, occupant);
      if (PlaceItem(held.item, 0, 0, false) == held.item) {
        KeyItemEvent(held.item);
        held.Become(occupant, CurrentWidget());
        done = true;
      } else {
        PlaceItem(occupant, 0, 0, false);
      }
    }
  } else if (m_SingleItem) {
    if (PlaceItem(held.item, 0, 0, false) == held.item) {
      KeyItemEvent(held.item);
      held.Finish();
      done = true;
    }
  } else {
    if (controller && atCursor) {
      TargetCell(*this, *controller, held.item, &cellX, &cellY);
    } else {
      cellX = x;
      cellY = y;
    }
    Item* occupant = nullptr;
    const PlaceTest test = TestPlace(held.item, cellX, cellY, &occupant);
    if (test == PlaceTest::kFree) {
      // Just tested: placed without asking again.
      if (!Contains(held.item)) PlaceFree(held.item, cellX, cellY);
      KeyItemEvent(held.item);
      held.Finish();
      done = true;
    } else if (freeOnly || test == PlaceTest::kRefused || !occupant) {
      return false;
    } else {
      Item* dropped = held.item;
      Item* target = occupant;
      bool combined = false;
      Item* result = CombineItems(actor, dropped, target, combined, false);
      changed = result ? result : combined ? target : nullptr;
      const int ox = occupant->CellX, oy = occupant->CellY;
      if (result && result == occupant) {
        held.Finish();
        delete held.item;
        heldGone = true;
        RemoveItem(occupant);
        PlaceItem(occupant, ox, oy, false);
        done = true;
      } else if (result && result == held.item) {
        Unplace(*this, occupant);
        delete occupant;
        if (PlaceItem(held.item, cellX, cellY, false) != held.item) {
          // Grown by what it absorbed: tried once more as a fresh drop,
          // whose answer (and its charge and record) is the drop's.
          return DropAtCell(controller, x, y, monster, atCursor, false, trade);
        }
        held.Finish();
        done = true;
      } else if (combined) {
        done = true;
      } else {
        Unplace(*this, occupant);
        if (PlaceItem(held.item, cellX, cellY, false) == held.item) {
          KeyItemEvent(held.item);
          held.Become(occupant, CurrentWidget());
          done = true;
        } else {
          PlaceItem(occupant, ox, oy, false);
        }
      }
    }
  }
  if (done) {
    if (!trade && actor && source != this && t >= 0) actor->m_Queue.QueueInventoryAction(t, this, -1, true);
    // The information window follows what was dropped.
    if (source && (source->m_Type == ptPlugPlace || source->m_Type == ptAmmoPlace) && source->m_Owner)
      source->m_Owner->ShowAgain();
    else if (!heldGone)
      GetTradeHooks().ShowItemInfo(droppedItem, this, true);
    SetItemHint(m_Items);
    if (trade) {
      TradeHooks& hooks = GetTradeHooks();
      if (changed) hooks.RepriceItem(changed);
      HeldItem* still = controller ? controller->CursorItem() : nullptr;
      hooks.RefreshAfterDrop(still ? still->item : nullptr, m_Owner);
    }
  }
  RecordPlannedTransfer(*this, cellX, cellY, false);
  return done;
}

void RecordPlannedTransfer(const PocketData& p, int x, int y, bool taken) {
  ZMonster* main = MainSelected();
  if (!IsMainSelectedPlanning(main)) return;
  QueuedAction* n = NewQueuedAction(ActionKind::akPocketTransfer);
  if (!n) return;
  if (auto* t = NewPayload<PocketTransfer>()) {
    t->X = x;
    t->Y = y;
    t->Take = taken ? 1 : 0;
    t->SetKind = p.m_Owner ? p.m_Owner->m_Kind : 0;
    t->PocketId = p.m_Type;
    n->Options = OwnedWord(t);
  }
  main->m_Queue.QueueActions(n);
}

// The move is charged once, by the drop itself, for the target pocket.
bool PocketData::DropHeld() {
  ControllerLink& c = UiController();
  HeldItem* h = c.CursorItem();
  if (!h || !h->item) return false;
  return Drop(&c, 0, 0, nullptr, false);
}

// The information window: the held item combines with the item it shows.
bool PocketSet::AutoPutIntoShown(ControllerLink* controller) {
  Held held;
  Item* shown = ShownItem();
  if (!shown || !held.Read(controller, nullptr)) return false;
  const bool trade = TradeScreenShown();
  if (trade) {
    if (held.item->Family() == ifWeapon) return false;
    const bool shopOwned = held.item->State && held.item->State->m_ShopOwned();
    if (!ShownItemInPocket() && shopOwned) {
      MessageBoxWindow::Show(GetLocalString(490, "Buy the item first."), mbOk);
      return false;
    }
  }
  PocketData* source = PocketOfControl(held.source);
  const bool ownPocket = std::find(m_Pockets.begin(), m_Pockets.end(), source) != m_Pockets.end();
  float t = -1;
  if (!trade && m_Actor && !ownPocket) t = m_Actor->m_Queue.GetPocketAccessTime(source, held.item);
  bool done = false;
  Item* dropped = held.item;
  Item* target = shown;
  Item* result = CombineItems(m_Actor, dropped, target, done, true);
  if (!result && !done) return false;
  dropped = held.item;
  target = shown;
  done = false;
  result = CombineItems(m_Actor, dropped, target, done, false);
  if (result == shown) {
    // The held item went into the shown one.
    held.Finish();
    delete held.item;
  } else if (result) {
    LogMessage(4, "Pockets: the information window's item went into the held one; kept on the cursor");
  }
  if (trade) {
    GetTradeHooks().RepriceItem(shown);
    if (result != shown && held.item) GetTradeHooks().RepriceItem(held.item);
  }
  ShowAgain();
  if (t >= 0 && m_Actor) m_Actor->m_Queue.QueueInventoryAction(t, Pocket(0), -1, true);
  return true;
}

bool PocketSet::AutoPut(ControllerLink* controller) {
  if (!controller) return false;
  if (m_Kind == pkInfoScreen) return AutoPutIntoShown(controller);
  // Probed without a side effect; the drop goes to the first free cell,
  // rows from the top, whatever lies under the cursor. The held item and
  // its cells are read again only after a refused drop.
  const Item* held = nullptr;
  int cols = 1, rows = 1;
  PocketTypeMask types;
  auto readHeld = [&]() {
    const HeldItem* h = controller->CursorItem();
    held = h ? h->item : nullptr;
    if (held) ItemCells(held, &cols, &rows);
    types = PocketTypesFor(held);
  };
  readHeld();
  const bool trade = TradeScreenShown();
  // Only pockets whose rules let the item in are looked at.
  auto tryPocket = [&](PocketData* p) {
    int x = 0, y = 0;
    if (p->SurelyNoRoom(held, cols, rows) || !p->FindFreeCell(held, cols, rows, &x, &y)) return false;
    if (p->DropAtCell(controller, x, y, nullptr, false, true, trade)) return true;
    readHeld();
    return false;
  };
  // Pins take containers only.
  if (held && held->Stuff)
    for (PinPocket* pin : m_Pins)
      if (held && types.Has(pin->m_Type) && tryPocket(pin)) return true;
  for (std::size_t i = 0; i < m_Pockets.size() && held; ++i)
    if (types.Has(m_PocketTypes[i]) && tryPocket(m_Pockets[i])) return true;
  return false;
}

bool PocketSet::DropHeld() {
  ControllerLink& c = UiController();
  HeldItem* h = c.CursorItem();
  if (!h || !h->item) return false;
  return AutoPut(&c);
}

namespace {

// The main panel, then the nested sets' panels, the last pin's first.
void AppendDragList(const PocketSet& set, std::vector<Control*>& out) {
  if (set.m_MainPanel) out.push_back(set.m_MainPanel);
  for (auto it = set.m_Pins.rbegin(); it != set.m_Pins.rend(); ++it)
    if (const PocketSet* n = (*it)->Nested()) AppendDragList(*n, out);
}

}  // namespace

void PocketSet::BeginDrag(ControllerLink* controller) {
  if (!controller || m_AltLayout || !m_Draggable || !m_MainPanel) return;
  controller->PushMode();
  controller->SetMode(cmInventoryDrag, nullptr, false);
  std::vector<Control*> panels;
  AppendDragList(*this, panels);
  controller->StartPanelDrag(std::move(panels));
}
