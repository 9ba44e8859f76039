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

// ---- what the actors ask of their pockets ----
// The actor's body doll.
PocketSet* CreateActorDoll(ZMonster* actor);
// The doll of a female body (its picture and fittings); other sets ignore it.
void MarkDollFemale(PocketSet* set, bool female);
// The item of a doll pocket by index (1 head armour, 2 light, 3 hands, 7
// body armour), or null.
Item* DollPocketItem(PocketSet* set, int pocket);
// Places into a pocket of the set by index at a cell: the item when placed,
// the occupant of a taken single-slot pocket, null when refused.
Item* PlaceInDollPocket(PocketSet* set, int pocket, Item* item, int x, int y);
// The first pocket of the type has its put run again with its own item (the
// hands model, the peers told); false without such a pocket.
bool RefreshPocketOfType(PocketSet* set, int type);
// The doll picture for pockets of layout kind 2 that have none.
void SetDollBodyPicture(PocketSet* set, const char* path);
// The set's main panel in the middle of the screen.
void CentrePocketPanel(PocketSet* set);
// Messages 51 and 52, which name the item by its place (ItemSends.cpp): the
// item let go at the feet (the ground object's id, -1 for the server to give
// one) and the item used; the item is still carried.
void SendItemToGroundByPlace(ZMonster* actor, Item* item, int objectId);
void SendItemUseByPlace(ZMonster* actor, Item* item, bool toAll);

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
