// The ground objects' answers to the item rules, given as the game's item
// table gives them (the game's own table lives in the app), for the tests
// of ground items, grenades and mines. Header only: fuzz targets use it too.
#pragma once
#include "core/TextReader.h"
#include "items/ItemHooks.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"

namespace objtest {

// The item rules' ground-object entries; every other entry answers its default.
struct GroundItemHooks : ItemHooks {
  void RemoveGroundItemOf(Item* item) override { ForgetItemOnGround(item); }
  void ReleaseWorldObject(WorldObject* object) override { ::ReleaseWorldObject(object); }
  void SaveWorldObject(const WorldObject* object, TextWriter& w) override {
    if (object) const_cast<WorldObject*>(object)->Save(w);
  }
  int WorldObjectId(const WorldObject* object) override { return object ? object->m_Id : -1; }
  WorldObject* LoadGrenadeObject(TextReader& r, Item* item) override { return ::LoadGrenadeObject(r, item); }
};

}  // namespace objtest
