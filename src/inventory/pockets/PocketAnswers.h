// The pockets' answers to what the layers below ask of them: the item
// rules' pocket entries (a container's own set, its condition and saves, the
// actor's items), the actors' inventory entries (the body doll and its
// pockets), the pocket copies of order planning and the places that name an
// item in messages. The game's hook tables in the app call them.
#pragma once

class Item;
class PocketData;
class PocketSet;
class TextReader;
class ZMonster;
struct ItemPlace;

// ---- what the item rules ask of a container's pockets ----
// A new pocket set of a container's layout kind owned by the item (null,
// logged, for a kind no container has).
PocketSet* CreateContainerPocketSet(int kind, Item* owner);
// A pin's set (kinds 15, 16) taking over the contents of `old`, which it
// deletes; `old` itself when no set of the kind can be made.
PocketSet* ReplaceContainerPocketSet(PocketSet* old, int kind, Item* owner);
// The container's condition: the share of its usages left keeps its pockets.
void SetContainerUsage(PocketSet* set, float numOfUsages);
// The "Stuff" block of a container read back; null (logged) when refused.
PocketSet* LoadContainerPocketSet(TextReader& r, Item* owner);
// The first item in the actor's pockets that fn accepts, and the item in its hands.
Item* FindActorPocketItem(ZMonster* actor, bool (*fn)(const Item*));
Item* ActorHandsItem(const ZMonster* actor);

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

// The place of an item carried by the set: the index of its pocket (pockets
// first, then pins) and its cell, and for an item inside a pinned container
// that container's place in the set. False when the set does not carry it.
bool GetItemPlace(const PocketSet& set, const Item* item, ItemPlace* out);
// The pocket at an index of the set (pockets, then pins), or null.
PocketData* FindPlacePocket(const PocketSet& set, int index);
// The item at a place of the set, or null.
Item* FindPlaceItemIn(const PocketSet& set, const ItemPlace& place);
// What stays on a fallen soldier's body when his kit falls: the first item
// of the head and body armour pockets (1, 7) and of the first two pins.
bool StaysOnFallenBodyIn(const PocketSet& set, const Item* item);
