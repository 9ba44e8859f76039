// The items' calls into ground items and grenades' world objects: forgetting
// an item that is destroyed, releasing, saving and reading a grenade's
// object, placing a loaded mine. The game's item hooks derive from it.
#pragma once
#include "items/ItemHooks.h"

class ItemGroundHooks : public ItemHooks {
 public:
  void RemoveGroundItemOf(Item* item) override;
  void ReleaseWorldObject(WorldObject* object) override;
  void SaveWorldObject(const WorldObject* object, TextWriter& w) override;
  int WorldObjectId(const WorldObject* object) override;
  WorldObject* LoadGrenadeObject(TextReader& r, Item* item) override;
  WorldObject* PlaceExplosive(Item* item, const Vec3* position) override;
  bool LoadWorldObjectBlock(WorldObject* object, TextReader& r) override;
};
