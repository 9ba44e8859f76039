// Ground items as the actors see them: dropped, thrown, taken and hidden.
#include "Monster/objects/GroundItem.h"
#include "app/AppActorHooks.h"
#include "app/AppItemHooks.h"
#include "items/Item.h"

// The leading :: picks the free function; without it the name would find this method again and
// call itself without end.
WorldObject* AppActorHooks::DropItemAt(ZMonster* owner, Item* item, const Vec3& at, bool shown) {
  return ::DropItemAt(owner, item, at, shown);
}

Item* AppActorHooks::GroundObjectItem(WorldObject* object) {
  GroundItem* g = AsGroundItem(object);
  return g ? g->GetItem() : nullptr;
}

void AppActorHooks::MarkTakenFromGround(WorldObject* object) {
  if (GroundItem* g = AsGroundItem(object)) g->TakeFromGround = 1;
}

// Takes the item out of its ground object and releases the object; the item goes to the caller.
// Null when the object is no ground item, which is then left alone.
Item* AppActorHooks::DetachGroundItem(WorldObject* object) {
  GroundItem* g = AsGroundItem(object);
  if (!g) return nullptr;
  Item* item = g->TakeItem();
  // Cut before the release, or the item would still point at the released object. A link to
  // another object stays.
  if (item && item->Grenade && item->Grenade->Grenade == g) item->Grenade->Grenade = nullptr;
  ReleaseWorldObject(g);
  return item;
}

bool AppActorHooks::IsItemArmed(Item* item, bool checkPlanning) { return ::IsItemArmed(item, checkPlanning); }

WorldObject* AppActorHooks::ItemGroundObject(Item* item) {
  if (!item) return nullptr;
  // A grenade's object is preferred; the mine's is asked only without one.
  if (item->Grenade && item->Grenade->Grenade) return item->Grenade->Grenade;
  const MineData* m = item->Mine();
  return m ? m->Object : nullptr;
}

void AppActorHooks::ClearItemGroundObject(Item* item) {
  if (!item) return;
  if (item->Grenade) item->Grenade->Grenade = nullptr;
  // Both links are cleared, not just the preferred one.
  if (MineData* m = item->Mine()) m->Object = nullptr;
}

void AppActorHooks::HideItemGroundModel(Item* item) {
  if (GroundItem* g = AsGroundItem(ItemGroundObject(item))) g->Hide();
}
