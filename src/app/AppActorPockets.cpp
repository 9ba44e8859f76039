// The actors' pockets in the running game: the body doll with its pockets,
// the items in them, and the item messages that name an item by its place.
#include "app/AppActorHooks.h"

#include <string>

#include "core/Log.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"

// This and the other one-line forwards to a doll helper pass a null set on unchecked, so the
// helper has to deal with it; the methods that call into the set or pocket themselves test it
// first.
PocketSet* AppActorHooks::CreateDollPocketSet(ZMonster* actor) { return CreateActorDoll(actor); }
// Deleting null does nothing, so a set that was never made may be passed. The delete needs the
// full PocketSet type, which comes from the PocketSet.h include.
void AppActorHooks::DestroyPocketSet(PocketSet* set) { delete set; }
void AppActorHooks::SetDollFemale(PocketSet* set, bool female) { MarkDollFemale(set, female); }
Item* AppActorHooks::PocketItem(PocketSet* set, int pocket) { return DollPocketItem(set, pocket); }

Item* AppActorHooks::FindPlaceItem(PocketSet* set, const ItemPlace& place) {
  return set ? FindPlaceItemIn(*set, place) : nullptr;
}

// A null result means the bytes were refused, and the reader's reason goes to the log here, so a
// caller needs only to test the pointer.
Item* AppActorHooks::ReadItemForm(const std::uint8_t* data, std::size_t size, std::size_t* used) {
  std::string why;
  Item* item = ReadItemNet(data, size, used, 0, &why);
  if (!item) LogMessage(4, "Item network form refused: %s", why.c_str());
  return item;
}

bool AppActorHooks::StaysOnFallenBody(PocketSet* set, const Item* item) {
  return set && StaysOnFallenBodyIn(*set, item);
}

Item* AppActorHooks::PlaceInPocket(PocketSet* set, int pocket, Item* item, int x, int y) {
  return PlaceInDollPocket(set, pocket, item, x, y);
}

PocketData* AppActorHooks::FindPocketByType(PocketSet* set, int type) { return set ? set->FindPocket(type) : nullptr; }
// Null has two meanings here: there is no pocket, or the pocket's m_Items is itself null.
Item* AppActorHooks::PocketDataItem(PocketData* pocket) { return pocket ? pocket->m_Items : nullptr; }
bool AppActorHooks::RefreshPocket(PocketSet* set, int type) { return RefreshPocketOfType(set, type); }

Item* AppActorHooks::PlaceInPocketData(PocketData* pocket, Item* item, int x, int y) {
  return pocket ? pocket->PlaceItem(item, x, y, false) : nullptr;
}

Item* AppActorHooks::RemoveFromPocketData(PocketData* pocket, Item* item) {
  return pocket ? pocket->RemoveItem(item) : nullptr;
}

// Without a pocket or an actor the answer is false and Drop is not called, so nothing changes.
bool AppActorHooks::DropPendingIntoPocket(PocketData* pocket, int x, int y, ZMonster* actor) {
  return pocket && actor && pocket->Drop(nullptr, x, y, actor, false);
}

bool AppActorHooks::FitsAnywhere(PocketData* pocket, Item* item) { return pocket && pocket->PlaceAnywhere(item); }
float AppActorHooks::PocketDataWeight(PocketData* pocket) { return pocket ? pocket->Weight() : 0.0f; }
bool AppActorHooks::AutoPlace(PocketSet* set, Item* item) { return set && set->AutoPlace(item); }
bool AppActorHooks::RemoveFromSet(PocketSet* set, Item* item) { return set && set->RemoveItem(item); }
float AppActorHooks::PocketSetWeight(PocketSet* set) { return set ? set->TotalWeight() : 0.0f; }

// The lambda joins a plain function pointer and its data to the set's own walk. It captures both
// by reference, so it is valid only until this call returns and must not be kept by the walk.
void AppActorHooks::ForEachSetItem(PocketSet* set, void (*fn)(Item*, void*), void* data) {
  if (set && fn) set->ForEachItemDeep([&](Item* i) { fn(i, data); });
}

void AppActorHooks::SetDollPicture(PocketSet* set, const char* path) { SetDollBodyPicture(set, path); }
void AppActorHooks::CentrePanel(PocketSet* set) { CentrePocketPanel(set); }

void AppActorHooks::WearItems(PocketSet* set, float amount) {
  if (set) set->ForEachItemA(amount);
}

// Zero is also the answer for a null pocket, so a caller that must tell that from a pocket whose
// type is 0 has to test the pointer first. The access time below behaves the same way.
int AppActorHooks::PocketDataType(PocketData* pocket) { return pocket ? pocket->m_Type : 0; }
float AppActorHooks::PocketDataAccessTime(PocketData* pocket) { return pocket ? pocket->m_AccessTime : 0.0f; }

void AppActorHooks::SendGiveItem(ZMonster* actor, Item* item, int objectId) {
  SendItemToGroundByPlace(actor, item, objectId);
}

void AppActorHooks::SendItemUse(ZMonster* actor, Item* item, bool toAll) { SendItemUseByPlace(actor, item, toAll); }
