/*
 * Forwards the item code's virtual calls to the free functions and lists that manage world
 * objects. Null objects are handled here for saving (nothing is written), ids (-1) and loading
 * (false).
 */
#include "Monster/objects/ItemGroundHooks.h"

#include "Monster/objects/GroundItem.h"
#include "Monster/objects/ObjectLists.h"
#include "core/TextReader.h"

void ItemGroundHooks::RemoveGroundItemOf(Item* item) { ForgetItemOnGround(item); }

// The leading :: selects the free function; without it the method would call itself without end.
void ItemGroundHooks::ReleaseWorldObject(WorldObject* object) { ::ReleaseWorldObject(object); }

void ItemGroundHooks::SaveWorldObject(const WorldObject* object, TextWriter& w) {
  // Saving changes nothing lasting (a grenade's link is restored at once).
  if (object) const_cast<WorldObject*>(object)->Save(w);
}

int ItemGroundHooks::WorldObjectId(const WorldObject* object) { return object ? object->m_Id : -1; }

WorldObject* ItemGroundHooks::LoadGrenadeObject(TextReader& r, Item* item) { return ::LoadGrenadeObject(r, item); }

WorldObject* ItemGroundHooks::PlaceExplosive(Item* item, const Vec3* position) {
  return DropItemInto(nullptr, LevelLists().mines, item, position ? *position : Vec3(), false);
}

bool ItemGroundHooks::LoadWorldObjectBlock(WorldObject* object, TextReader& r) {
  if (!object) return false;
  // The record starts with a quoted string, which LoadWorldObjects uses as the model name; here
  // the object already exists, so it is read only to get past it.
  r.ReadQuoted();
  return object->Load(r);
}
