// The pockets' answers to the actors and to the item rules, given as the
// game's tables give them (the game's own tables live in the app), for the
// tests of the pockets. Header only: the fuzz targets and benchmarks of the
// pockets use it too.
#pragma once
#include "Monster/GroundItemTestHooks.h"
#include "Monster/actors/ActorHooks.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketData.h"
#include "inventory/pockets/PocketSet.h"

namespace pockettest {

// The item rules' pocket and ground-object entries; every other entry
// answers its default.
struct ContainerItemHooks : objtest::GroundItemHooks {
  PocketSet* CreatePocketSet(int kind, Item* owner) override { return CreateContainerPocketSet(kind, owner); }
  PocketSet* ReplacePocketSet(PocketSet* old, int kind, Item* owner) override {
    return ReplaceContainerPocketSet(old, kind, owner);
  }
  // Deleting null does nothing, so this entry needs no check, unlike those that call into the set.
  // Every pointer to the set dangles afterwards.
  void DestroyPocketSet(PocketSet* set) override { delete set; }
  // The copy is made for the owner passed here, not for the owner of the source set. An item
  // without pockets clones to null.
  PocketSet* ClonePocketSet(const PocketSet* set, Item* owner) override { return set ? set->Clone(owner) : nullptr; }
  float PocketSetWeight(const PocketSet* set) override { return set ? set->TotalWeight() : 0.0f; }
  void SetPocketSetOwner(PocketSet* set, ZMonster* actor) override {
    if (set) set->SetOwner(actor);
  }
  // The rules pass a plain function with a data pointer, since a captureless callback cannot carry
  // state. The lambda joins the two for ForEachItem; the doll's counterpart, ForEachSetItem, walks
  // with ForEachItemDeep instead.
  void ForEachPocketItem(PocketSet* set, void (*fn)(Item*, void*), void* data) override {
    if (set && fn) set->ForEachItem([&](Item* i) { fn(i, data); });
  }
  void SetPocketUsage(PocketSet* set, float numOfUsages) override { SetContainerUsage(set, numOfUsages); }
  // No separate list of marks is kept here: clearing them means enabling every pocket of the set
  // again.
  void ClearPocketUsageMarks(PocketSet* set) override {
    if (set) set->EnableAllPockets();
  }
  // A null set writes nothing, not even a marker, so the caller must know by itself whether a set
  // follows before it asks LoadPocketSet to read one.
  void SavePocketSet(const PocketSet* set, TextWriter& w) override {
    if (set) set->Save(w);
  }
  PocketSet* LoadPocketSet(TextReader& r, Item* owner) override { return LoadContainerPocketSet(r, owner); }
  Item* FindActorItem(ZMonster* actor, bool (*fn)(const Item*)) override { return FindActorPocketItem(actor, fn); }
  Item* HandsItem(const ZMonster* actor) override { return ActorHandsItem(actor); }
};

// The actors' doll and pockets; every other entry answers its default.
struct DollActorHooks : ActorHooks {
  PocketSet* CreateDollPocketSet(ZMonster* actor) override { return CreateActorDoll(actor); }
  void DestroyPocketSet(PocketSet* set) override { delete set; }
  void SetDollFemale(PocketSet* set, bool female) override { MarkDollFemale(set, female); }
  Item* PocketItem(PocketSet* set, int pocket) override { return DollPocketItem(set, pocket); }
  // FindPlaceItemIn takes the set by reference, so null has to be answered before the pointer is
  // dereferenced.
  Item* FindPlaceItem(PocketSet* set, const ItemPlace& place) override {
    return set ? FindPlaceItemIn(*set, place) : nullptr;
  }
  Item* PlaceInPocket(PocketSet* set, int pocket, Item* item, int x, int y) override {
    return PlaceInDollPocket(set, pocket, item, x, y);
  }
  PocketData* FindPocketByType(PocketSet* set, int type) override { return set ? set->FindPocket(type) : nullptr; }
  // This hands out m_Items itself: nothing is copied or taken out of the pocket.
  Item* PocketDataItem(PocketData* pocket) override { return pocket ? pocket->m_Items : nullptr; }
  bool RefreshPocket(PocketSet* set, int type) override { return RefreshPocketOfType(set, type); }
  // With a null pocket the item is left untouched, so after that null answer it is still the
  // caller's to place or delete.
  Item* PlaceInPocketData(PocketData* pocket, Item* item, int x, int y) override {
    return pocket ? pocket->PlaceItem(item, x, y, false) : nullptr;
  }
  Item* RemoveFromPocketData(PocketData* pocket, Item* item) override {
    return pocket ? pocket->RemoveItem(item) : nullptr;
  }
  // This entry is given no item, so Drop gets null as its first argument. A missing pocket or
  // actor answers false before Drop runs.
  bool DropPendingIntoPocket(PocketData* pocket, int x, int y, ZMonster* actor) override {
    return pocket && actor && pocket->Drop(nullptr, x, y, actor, false);
  }
  bool FitsAnywhere(PocketData* pocket, Item* item) override { return pocket && pocket->PlaceAnywhere(item); }
  float PocketDataWeight(PocketData* pocket) override { return pocket ? pocket->Weight() : 0.0f; }
  bool AutoPlace(PocketSet* set, Item* item) override { return set && set->AutoPlace(item); }
  bool RemoveFromSet(PocketSet* set, Item* item) override { return set && set->RemoveItem(item); }
  float PocketSetWeight(PocketSet* set) override { return set ? set->TotalWeight() : 0.0f; }
  // The deep walk is used here, so a callback must not assume the same visits as ForEachPocketItem
  // gives. A null set or function visits nothing.
  void ForEachSetItem(PocketSet* set, void (*fn)(Item*, void*), void* data) override {
    if (set && fn) set->ForEachItemDeep([&](Item* i) { fn(i, data); });
  }
  void SetDollPicture(PocketSet* set, const char* path) override { SetDollBodyPicture(set, path); }
  void CentrePanel(PocketSet* set) override { CentrePocketPanel(set); }
  void WearItems(PocketSet* set, float amount) override {
    if (set) set->ForEachItemA(amount);
  }
  // A null pocket answers 0, the same as a pocket whose m_Type is 0; test the pointer where the
  // difference matters.
  int PocketDataType(PocketData* pocket) override { return pocket ? pocket->m_Type : 0; }
  float PocketDataAccessTime(PocketData* pocket) override { return pocket ? pocket->m_AccessTime : 0.0f; }
  void SendGiveItem(ZMonster* actor, Item* item, int objectId) override {
    SendItemToGroundByPlace(actor, item, objectId);
  }
  void SendItemUse(ZMonster* actor, Item* item, bool toAll) override { SendItemUseByPlace(actor, item, toAll); }
};

}  // namespace pockettest
