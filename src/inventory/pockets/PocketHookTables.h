// The pockets' answers to what the layers below ask of them: the item rules'
// pocket entries (a container's own set, its weight, copies and saves, the
// actor's hands), the actors' inventory entries (the body doll and its
// pockets) and the item lists' overlays. The game's hook tables derive from
// these; the composition root installs them.
#pragma once
#include "Monster/actors/ActorHooks.h"
#include "Monster/objects/ItemGroundHooks.h"
#include "ui/ItemGrid.h"

struct ItemPlace;

class PocketItemHooks : public ItemGroundHooks {
 public:
  PocketSet* CreatePocketSet(int kind, Item* owner) override;
  PocketSet* ReplacePocketSet(PocketSet* old, int kind, Item* owner) override;
  void DestroyPocketSet(PocketSet* set) override;
  PocketSet* ClonePocketSet(const PocketSet* set, Item* owner) override;
  float PocketSetWeight(const PocketSet* set) override;
  void SetPocketSetOwner(PocketSet* set, ZMonster* actor) override;
  void ForEachPocketItem(PocketSet* set, void (*fn)(Item*, void*), void* data) override;
  // The container's condition: the share of its usages left keeps its pockets.
  void SetPocketUsage(PocketSet* set, float numOfUsages) override;
  void ClearPocketUsageMarks(PocketSet* set) override;
  void SavePocketSet(const PocketSet* set, TextWriter& w) override;
  PocketSet* LoadPocketSet(TextReader& r, Item* owner) override;
  Item* FindActorItem(ZMonster* actor, bool (*fn)(const Item*)) override;
  Item* HandsItem(const ZMonster* actor) override;
};

class PocketActorHooks : public ActorHooks {
 public:
  PocketSet* CreateDollPocketSet(ZMonster* actor) override;
  void DestroyPocketSet(PocketSet* set) override;
  void SetDollFemale(PocketSet* set, bool female) override;
  Item* PocketItem(PocketSet* set, int pocket) override;
  Item* FindPlaceItem(PocketSet* set, const ItemPlace& place) override;
  Item* PlaceInPocket(PocketSet* set, int pocket, Item* item, int x, int y) override;
  PocketData* FindPocketByType(PocketSet* set, int type) override;
  Item* PocketDataItem(PocketData* pocket) override;
  bool RefreshPocket(PocketSet* set, int type) override;
  Item* PlaceInPocketData(PocketData* pocket, Item* item, int x, int y) override;
  Item* RemoveFromPocketData(PocketData* pocket, Item* item) override;
  bool FitsAnywhere(PocketData* pocket, Item* item) override;
  float PocketDataWeight(PocketData* pocket) override;
  bool AutoPlace(PocketSet* set, Item* item) override;
  bool RemoveFromSet(PocketSet* set, Item* item) override;
  float PocketSetWeight(PocketSet* set) override;
  void ForEachSetItem(PocketSet* set, void (*fn)(Item*, void*), void* data) override;
  void SetDollPicture(PocketSet* set, const char* path) override;
  void CentrePanel(PocketSet* set) override;
  void WearItems(PocketSet* set, float amount) override;
  int PocketDataType(PocketData* pocket) override;
  float PocketDataAccessTime(PocketData* pocket) override;
  // Messages 51 and 52, which name the item by its place (ItemSends.cpp).
  void SendGiveItem(ZMonster* actor, Item* item, int objectId) override;
  void SendItemUse(ZMonster* actor, Item* item, bool toAll) override;
};

// Planning orders in hard pause works on a deep copy of the pockets: its
// items answer to the ids of the real ones, and it belongs to the same actor.
PocketSet* PlanningCopyOf(const PocketSet* set);
// The widget the pocket shows now (a pending use keeps it), or null.
void* PocketWidgetOf(void* pocket);

class PocketItemGridHooks : public ItemGridHooks {
 public:
  void DrawItemIcon(const ItemEntry* entry, float x, float y) override;
};

// The place of an item carried by the set: the index of its pocket (pockets
// first, then pins) and its cell, and for an item inside a pinned container
// that container's place in the set. False when the set does not carry it.
bool GetItemPlace(const PocketSet& set, const Item* item, ItemPlace* out);
// The pocket at an index of the set (pockets, then pins), or null.
PocketData* FindPlacePocket(const PocketSet& set, int index);
// The item at a place of the set, or null.
Item* FindPlaceItemIn(const PocketSet& set, const ItemPlace& place);
