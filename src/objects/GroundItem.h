// Items in the world: an item lying on the ground, thrown and still flying, a
// grenade waiting for its fuse or a placed mine. The ground item shows the
// item's ground model, falls and bounces with the world-object physics, is
// discovered by the local side's actors when they see it, and owns its item
// until someone takes it. Ground items live in the level's "GroundObjects"
// and "Mines" lists.
#pragma once
#include <cstdint>
#include <string>

#include "objects/WorldObject.h"

class Item;
class SafeList;

// The model an item shows on the ground: its definition's model, under
// "Items\" unless it names its folder; the small bundle when it has none.
inline constexpr const char* kFallbackGroundModel = "Items\\GroundBundle.act";
std::string ItemGroundModelPath(const std::string& modelName);

class GroundItem : public WorldObject {
 public:
  // A null model name keeps the model deferred; the item (may be null) is
  // owned from now on. Takes the next ground-object id.
  GroundItem(const Vec3& position, const char* modelName, Item* item, bool shown);
  ~GroundItem() override;

  void SetVisible(bool visible) override;
  // Clears the item pointer before destroying the item, so that the item's
  // destructor finds no ground item to remove.
  bool ReleaseModel() override;
  bool Step(float dt) override;
  void Tick(float dt) override;
  bool OnStep(float dt) override;
  // "ObjectData" and the item (unless hidden), the base record, then the
  // ground item's own fields.
  void Save(TextWriter& w) override;
  // Reads after the quoted model name, like the base.
  bool Load(TextReader& r) override;
  bool IsGroundItem() const override { return true; }

  void Hide();
  void Show();
  // Asked while the scene draws the item and by the view-area tests: whether
  // the local side knows the item lies there.
  bool IsDiscovered();
  Item* GetItem() const { return m_Item; }
  // The item leaves the ground item (its caller owns it now).
  Item* TakeItem();

  ZMonster* Master = nullptr;
  Item* m_Item = nullptr;
  std::uint8_t Hidden = 0;
  std::uint8_t BoundBoxSet = 0;
  float m_DiscoveryTimer = 0;
  std::uint8_t TakeFromGround = 0;
};

inline GroundItem* AsGroundItem(WorldObject* o) {
  return o && o->IsGroundItem() ? static_cast<GroundItem*>(o) : nullptr;
}

// The explosive is armed; with checkPlanning, never while the main selected
// actor plans orders in hard pause.
bool IsItemArmed(const Item* item, bool checkPlanning);

// Puts the item into the level's "GroundObjects" at the point. An item whose
// definition has no ground model (or whose model is missing) lies as the
// small bundle; nothing is destroyed. Without a loaded level the ground item
// is returned unlisted and the caller owns it. No item: null.
GroundItem* DropItemAt(ZMonster* owner, Item* item, const Vec3& position, bool shown);
// The same into a given list (null: unlisted).
GroundItem* DropItemInto(ZMonster* owner, SafeList* list, Item* item, const Vec3& position, bool shown);
GroundItem* PlaceGroundItem(ZMonster* owner, SafeList* list, GroundItem* ground, const Vec3& position, bool shown);
// Takes the item out of the world (picked up, destroyed): the item is let go
// unless its explosive is armed, and the next purge ends the ground item.
void RemoveGroundItem(GroundItem* ground);
// A copy for order planning: the same id, position and angles, a deep copy of
// the item; consumes no id.
GroundItem* CloneGroundItem(GroundItem* ground);
// Appends to `to` the function's result for every object of `from` (null
// results are left out).
void CloneObjectList(const SafeList& from, SafeList& to, WorldObject* (*fn)(WorldObject*));
// The first ground item of the list that holds the item.
GroundItem* FindGroundItemByItem(const SafeList& list, const Item* item);

// The world object attached to an item (a flying or lying grenade, a placed
// mine), or null; and the link cleared.
WorldObject* ItemGroundObject(Item* item);
void ClearItemGroundObject(Item* item);
// The item's ground item (if any) is hidden.
void HideItemGroundModel(Item* item);
// The ground item gives its item up (returned) and is destroyed.
Item* DetachGroundItem(WorldObject* object);

// ---- what the item code asks of ground items ----
// An item is being destroyed: ground items holding it let go of it and are
// removed at the next purge.
void ForgetItemOnGround(Item* item);
// Takes the object out of the level's lists and destroys it.
void ReleaseWorldObject(WorldObject* object);
// A grenade's object from its save block (quoted model name first): a ground
// item with the item's model, not listed; null when unreadable.
GroundItem* LoadGrenadeObject(TextReader& r, Item* item);

// Reads a ground list ("GroundObjects" or "Mines"): "Objects", "Count", then
// "GrenadeID" entries (an empty node, resolved later as a pending reference)
// or "ObjectData", the item and its ground item's record; then the optional
// "NextGOUID". False when the section is damaged (what was read stays).
bool LoadGroundObjects(TextReader& r, SafeList& list);
