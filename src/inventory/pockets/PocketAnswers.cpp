/*
 * Builds, loads and queries the pocket sets of containers and actors, and turns an item into a
 * place in those sets and back. Container sets come from one factory that checks the kind and
 * records the owning item; loading and replacing go through it, so a refused kind changes nothing.
 * The places share one numbering, pockets first and then pins, which both directions must keep
 * alike. GetItemPlace writes a place, and FindPlaceItemIn resolves it against a set that must
 * still have the same arrangement.
 */
#include "inventory/pockets/PocketAnswers.h"

#include <cmath>

#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ZMonster.h"
#include "core/Log.h"
#include "core/TextReader.h"
#include "inventory/pockets/ItemIcon.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "ui/UiRender.h"

namespace {

// How deep the set being read lies in containers (a save block nests a
// container's own block inside its item block).
int g_loadDepth = 0;

// Relies on the container kinds lying between pkVest and pkBag2 in the enum; a container kind
// added outside that range would be refused.
bool IsContainerKind(int kind) { return kind >= pkVest && kind <= pkBag2; }

PocketData* DollPocketAt(PocketSet* set, int index) { return set ? set->Pocket(index) : nullptr; }

}  // namespace

// ---- containers ----

PocketSet* CreateContainerPocketSet(int kind, Item* owner) {
  if (!IsContainerKind(kind)) {
    LogMessage(4, "Pockets: \"%s\" names set kind %d, which no container has",
               owner && owner->This ? owner->This->Name.c_str() : "?", kind);
    return nullptr;
  }
  PocketSet* set = ::CreatePocketSet(kind);
  if (set) set->m_ContainerItem = owner;
  return set;
}

// The new set is made first, so a refused kind hands back the old one untouched. Contents move
// only when pocket and pin counts both match, and must move before the old set is deleted. The
// caller must use the returned pointer from then on.
PocketSet* ReplaceContainerPocketSet(PocketSet* old, int kind, Item* owner) {
  PocketSet* set = CreateContainerPocketSet(kind, owner);
  if (!set) return old;
  if (old) {
    if (old->PocketCount() == set->PocketCount() && old->PinCount() == set->PinCount()) old->MoveItemsTo(*set);
    set->m_Actor = old->m_Actor;
    delete old;
  }
  return set;
}

void SetContainerUsage(PocketSet* set, float numOfUsages) {
  if (!set) return;
  const Item* owner = set->m_ContainerItem;
  const StuffInfo* s = owner && owner->This ? owner->This->Stuff() : nullptr;
  // Without stuff info the full count is 1, so numOfUsages is then itself the share left.
  const float usages = s ? s->Usages : 1.0f;
  if (!(usages > 0) || !std::isfinite(numOfUsages)) return;
  // Passes the share used up: with 10 usages and 4 left, 1 - 4/10 = 0.6.
  set->DisableRandomPockets(1.0f - numOfUsages / usages);
}

PocketSet* LoadContainerPocketSet(TextReader& r, Item* owner) {
  int kind = owner && owner->This ? owner->This->PocketKind : 0;
  // A pouch on the belt's right pin was turned to that side (the next kind):
  // its block says so.
  if (kind == pkCartoucheLeft || kind == pkCartoucheVertLeft || kind == pkCartoucheSmallLeft) {
    const int written = r.PeekInt();
    // The kind was only peeked at; it has to be back in the reader because Load is given the block
    // from its start.
    r.Rewind();
    if (written == kind + 1) kind += 1;
  }
  PocketSet* set = CreateContainerPocketSet(kind, owner);
  if (!set) return nullptr;
  // Loading an item can bring the reader back into this function, so the depth is a file-wide
  // count: 1 for an outer container, 2 for one inside it. It is lowered before the result is
  // tested, so a refused block leaves it balanced.
  ++g_loadDepth;
  std::string why;
  const bool ok = set->Load(r, &why, g_loadDepth);
  --g_loadDepth;
  if (!ok) {
    LogMessage(5, "Pockets: the pockets of \"%s\" are refused: %s", owner->This->Name.c_str(), why.c_str());
    delete set;
    return nullptr;
  }
  return set;
}

Item* FindActorPocketItem(ZMonster* actor, bool (*fn)(const Item*)) {
  if (!actor || !actor->Inventory || !fn) return nullptr;
  return actor->Inventory->FindItem([fn](Item* i, ZMonster*) { return fn(i); });
}

Item* ActorHandsItem(const ZMonster* actor) {
  const PocketData* hands = actor && actor->Inventory ? actor->Inventory->Pocket(kHandsPocket) : nullptr;
  return hands ? hands->m_Items : nullptr;
}

// ---- the actors' pockets ----

PocketSet* CreateActorDoll(ZMonster* actor) {
  PocketSet* set = ::CreatePocketSet(pkMonster);
  set->SetOwner(actor);
  return set;
}

void MarkDollFemale(PocketSet* set, bool female) {
  // The kind test is what makes the downcast valid.
  if (set && set->m_Kind == pkMonster) static_cast<DollPocketSet*>(set)->SetFemale(female);
}

Item* DollPocketItem(PocketSet* set, int pocket) {
  PocketData* p = DollPocketAt(set, pocket);
  return p ? p->m_Items : nullptr;
}

Item* PlaceInDollPocket(PocketSet* set, int pocket, Item* item, int x, int y) {
  PocketData* p = DollPocketAt(set, pocket);
  return p ? p->PlaceItem(item, x, y, false) : nullptr;
}

bool RefreshPocketOfType(PocketSet* set, int type) {
  PocketData* p = set ? set->FindPocket(type) : nullptr;
  if (!p) return false;
  Item* item = p->m_Items;
  // Put doesn't link the item, so running it again leaves the list as it is. An empty pocket
  // passes null, which for the hands updates the model to empty.
  p->Put(item, true, item ? item->CellX : 0, item ? item->CellY : 0);
  return true;
}

void SetDollBodyPicture(PocketSet* set, const char* path) {
  if (set && set->m_Kind == pkMonster) static_cast<DollPocketSet*>(set)->SetBodyPicture(path);
}

void CentrePocketPanel(PocketSet* set) {
  Control* panel = set ? set->m_MainPanel : nullptr;
  if (panel) set->MoveTo(UiScreenWidth() / 2 - panel->m_Width / 2, UiScreenHeight() / 2 - panel->m_Height / 2);
}

PocketSet* PlanningCopyOf(const PocketSet* set) {
  if (!set) return nullptr;
  // Planned orders name the items of this copy; the real ones answer to the
  // same ids once the copy is gone.
  const KeepItemIds sameIds;
  // sameIds has to be alive during Clone, so it is declared before this call.
  PocketSet* copy = set->Clone(set->m_ContainerItem);
  if (copy) copy->SetOwner(set->m_Actor);
  return copy;
}

void* PocketWidgetOf(void* pocket) { return pocket ? static_cast<PocketData*>(pocket)->m_Widget : nullptr; }

// ---- places ----

PocketData* FindPlacePocket(const PocketSet& set, int index) {
  if (index < 0) return nullptr;
  if (index < set.PocketCount()) return set.Pocket(index);
  // With 10 pockets, index 12 is pin 2.
  return set.Pin(index - set.PocketCount());
}

namespace {

// The reverse of FindPlacePocket; the two must number pins alike.
int IndexOf(const PocketSet& set, const PocketData* pocket) {
  for (int k = 0; k < set.PocketCount(); ++k)
    if (set.Pocket(k) == pocket) return k;
  for (int k = 0; k < set.PinCount(); ++k)
    if (set.Pin(k) == pocket) return set.PocketCount() + k;
  return -1;
}

// The item whose cell is exactly the place's.
Item* ItemAtCell(const PocketData* p, int x, int y) {
  if (!p) return nullptr;
  // Compares the item's origin cell only: an item two cells wide at (3, 1) is not found at (4, 1).
  for (Item* i = p->m_Items; i; i = i->next)
    if (i->CellX == x && i->CellY == y) return i;
  return nullptr;
}

}  // namespace

// Searches the set's own pockets and pins first, then one level into pinned containers. For an
// item in pocket 2 of a container on pin 1 of a set with 10 pockets, the place gets pocket 2 and
// container pocket 11.
bool GetItemPlace(const PocketSet& set, const Item* item, ItemPlace* out) {
  if (!item || !out) return false;
  for (int k = 0; k < set.PocketCount() + set.PinCount(); ++k) {
    const PocketData* p = FindPlacePocket(set, k);
    if (p->Contains(item)) {
      *out = ItemPlace{k, item->CellX, item->CellY, 0, 0, 0};
      return true;
    }
  }
  // Inside a pinned container: the item's pocket in the container's own set.
  for (int k = 0; k < set.PinCount(); ++k) {
    const PinPocket* pin = set.Pin(k);
    const PocketSet* n = pin->Nested();
    if (!n) continue;
    for (int j = 0; j < n->PocketCount() + n->PinCount(); ++j)
      if (FindPlacePocket(*n, j)->Contains(item)) {
        *out = ItemPlace{j, item->CellX, item->CellY, IndexOf(set, pin), pin->m_Items->CellX, pin->m_Items->CellY};
        return true;
      }
  }
  // Also reached for an item in a container that lies in an ordinary pocket, since only pins are
  // looked into.
  return false;
}

bool StaysOnFallenBodyIn(const PocketSet& set, const Item* item) {
  if (!item) return false;
  for (int p : {1, 7})
    if (const PocketData* pocket = set.Pocket(p); pocket && pocket->m_Items == item) return true;
  for (int p = 0; p < 2 && p < set.PinCount(); ++p)
    if (set.Pin(p)->m_Items == item) return true;
  return false;
}

Item* FindPlaceItemIn(const PocketSet& set, const ItemPlace& place) {
  const PocketSet* where = &set;
  // Container pocket 0 means none: pins, which hold containers, come after the pockets.
  if (place.containerPocket > 0) {
    // An index or cell that no longer matches gives a null container, and an item without pockets
    // has null Stuff; both end in null below.
    const Item* container = ItemAtCell(FindPlacePocket(set, place.containerPocket), place.containerX, place.containerY);
    where = container ? container->Stuff : nullptr;
    if (!where) return nullptr;
  }
  // A place carries no item identity: whatever now has that origin cell is returned.
  return ItemAtCell(FindPlacePocket(*where, place.pocket), place.x, place.y);
}
