/*
 * Runs an item's life in the world: dropped, simulated, discovered, saved, cloned and taken away.
 * Ownership goes through m_Item: whoever clears it takes the item over, and a ground item
 * destroyed with it still set destroys the item too. A grenade or mine also points back at its
 * world object, so both directions have to be cut before either side is deleted. Removal from play
 * is usually just the m_Removed mark, while ReleaseWorldObject unlists and deletes at once. Ids
 * come from one shared counter, which cloning and loading put back after building an object.
 */
#include "objects/GroundItem.h"

#include <cmath>
#include <string>

#include "core/Log.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectModels.h"
#include "objects/ObjectServices.h"

namespace {

constexpr float kDiscoveryRange = 20.0f;
constexpr float kNarrowestBounds = 0.3f;
// A modelless item still needs a body to fall with.
constexpr float kModellessHalf = 0.05f;

}  // namespace

// Only a backslash counts as naming a folder: "Box.act" becomes "Items\Box.act", while
// "Props\Box.act" stays as it is.
std::string ItemGroundModelPath(const std::string& modelName) {
  if (modelName.empty() || modelName == "None") return kFallbackGroundModel;
  return modelName.find('\\') == std::string::npos ? "Items\\" + modelName : modelName;
}

namespace {

std::string GroundModelOf(const Item* item) {
  if (!item || !item->This) return kFallbackGroundModel;
  return ItemGroundModelPath(item->This->GetModelName((item->AltMode & 0xff) != 0));
}

// Widens one horizontal extent to the narrowest pickable width.
void Widen(float& lo, float& hi) {
  // Widening keeps the middle in place: 0.10 to 0.20 has its middle at 0.15 and becomes 0.00 to
  // 0.30.
  if (hi - lo >= kNarrowestBounds) return;
  const float mid = (lo + hi) * 0.5f;
  lo = mid - kNarrowestBounds * 0.5f;
  hi = mid + kNarrowestBounds * 0.5f;
}

SafeList* ListHolding(WorldObject* o) {
  LevelObjectLists& l = LevelLists();
  for (SafeList* list : {l.ground, l.mines, l.objects})
    if (list && list->Contains(o)) return list;
  return nullptr;
}

}  // namespace

// A null model name defers the model, so both fallbacks below are skipped. A name that fails to
// load is retried with the bundle, and if that fails too the object gets a fixed box 0.1 wide. The
// item's models are attached before physics starts.
GroundItem::GroundItem(const Vec3& position, const char* modelName, Item* item, bool shown) : m_Item(item) {
  m_Removed = 0;
  Place(NextGroundObjectId(), position, modelName, false, 4, modelName == nullptr);
  if (modelName && !m_Model) {
    LoadModel(kFallbackGroundModel, false, 4);
    if (m_Model) SetModelTranslation(m_Model, position);
  }
  if (modelName && !m_Model) {
    m_Bounds.min = {-kModellessHalf, -kModellessHalf, -kModellessHalf};
    m_Bounds.max = {kModellessHalf, kModellessHalf, kModellessHalf};
  }
  m_WeightFactor = 0;
  m_Shown = shown ? 1 : 0;
  if (m_Item && m_Model) m_Item->AttachModels(m_Model);
  InitPhysics(m_Mass, true);
  if (m_Model) SetModelOwner(m_Model, this);
}

// Deletes the item as well unless m_Item was cleared first. The qualified call names this class's
// version, the one virtual dispatch would reach here anyway.
GroundItem::~GroundItem() { GroundItem::ReleaseModel(); }

void GroundItem::SetVisible(bool visible) {
  WorldObject::SetVisible(visible);
  WeaponData* w = m_Item ? m_Item->Weapon() : nullptr;
  if (!w) return;
  // Add-ons and the clip have models of their own, which hiding the weapon's model doesn't reach,
  // so each is switched separately.
  for (Item* a = w->Addons; a; a = a->next)
    if (AddonData* d = a->Addon(); d && d->Model) SetModelVisible(d->Model, visible);
  if (ClipData* c = w->Clip ? w->Clip->Clip() : nullptr; c && c->Model) SetModelVisible(c->Model, visible);
}

bool GroundItem::ReleaseModel() {
  if (m_Item) {
    m_Item->PlacedFlag = 0;
    if (m_Item->Weapon()) m_Item->DetachModels();
  }
  // The owner link goes before the base lets the model go, so the model isn't left pointing at
  // this object.
  if (m_Model) SetModelOwner(m_Model, nullptr);
  ReleaseBaseModel();
  if (Item* item = m_Item) {
    // The grenade's back link is cleared only if it names this object; one that already points at
    // another world object is kept.
    if (item->Grenade && item->Grenade->Grenade == this) item->Grenade->Grenade = nullptr;
    m_Item = nullptr;
    delete item;
  }
  return false;
}

bool GroundItem::Step(float dt) {
  // A hidden item reports success without moving, whereas one whose physics is inactive reports
  // false.
  if (Hidden) return true;
  if (!m_PhysicsActive) return false;
  return PhysicsStep(dt) && OnStep(dt);
}

void GroundItem::Tick(float dt) {
  m_DiscoveryTimer -= dt;
  // The mine's own frame update belongs to the explosives.
}

bool GroundItem::OnStep(float) {
  if (!m_Model) return false;
  Vec3 mn, mx;
  // The box is measured once, from the first step at which the model has world bounds, and
  // BoundBoxSet then holds it fixed. It is stored relative to m_Position so it travels with the
  // item. Only x and z are widened; the height stays as measured.
  if (!BoundBoxSet && ModelWorldBounds(m_Model, mn, mx)) {
    Widen(mn.x, mx.x);
    Widen(mn.z, mx.z);
    m_Bounds.min = mn - m_Position;
    m_Bounds.max = mx - m_Position;
    BoundBoxSet = 1;
  }
  return true;
}

void GroundItem::Hide() {
  if (m_Model) SetModelVisible(m_Model, false);
  Hidden = 1;
}

void GroundItem::Show() {
  if (m_Model) SetModelVisible(m_Model, true);
  Hidden = 0;
}

// Once m_Shown is set the answer stays true while the item isn't hidden. Before that, sight is
// tested only when the timer, which Tick runs down, has expired, so the costlier query isn't made
// on every call.
bool GroundItem::IsDiscovered() {
  if (Hidden) return false;
  if (m_Shown) return true;
  if (m_DiscoveryTimer > 0) return false;
  // An armed explosive isn't reported through this path; it is asked about again after 0.1 s.
  if (IsItemArmed(m_Item, true)) {
    m_DiscoveryTimer = 0.1f;
    return false;
  }
  const int seen = Services().LocalSideSees(m_Centre, kDiscoveryRange);
  if (seen == 2) {
    m_Shown = 1;
    return true;
  }
  // Drawn only for the looks generator: what the camera shows must not shift
  // the game's own sequence of draws.
  const float r = LooksRandomFloat();
  // The random part spreads the queries of many items over time. With r = 0.5 the next one comes
  // after 1.5 s for result 1 and after 4.5 s for no sighting.
  m_DiscoveryTimer = seen == 1 ? 1 + r : 3 * (1 + r);
  return false;
}

// The item's own grenade link is left as it was; DetachGroundItem is the caller here that clears
// it too.
Item* GroundItem::TakeItem() {
  Item* item = m_Item;
  m_Item = nullptr;
  return item;
}

// ---- save record ----

void GroundItem::Save(TextWriter& w) {
  GrenadeState* g = m_Item ? m_Item->Grenade.get() : nullptr;
  // The item's own block would write this object again.
  const bool linked = g && g->Grenade;
  // The link is taken out only while the item is written and is put back below, so saving leaves
  // the running game unchanged.
  if (linked) g->Grenade = nullptr;
  if (m_Item && !Hidden) {
    w.WriteKey("ObjectData");
    m_Item->Save(w);
  }
  w.NewLine();
  WorldObject::Save(w);
  w.WriteKey("m_Id");
  w.WriteInt(m_Id);
  w.WriteKey("Hidden");
  w.WriteByte(Hidden);
  w.WriteKey("BoundBoxSet");
  w.WriteByte(BoundBoxSet);
  if (Master) {
    w.WriteKey("Master");
    w.WriteInt(Services().ActorGumid(Master));
  }
  if (linked) {
    w.WriteKey("SetGrenade");
    g->Grenade = this;
  }
  // The timer has no keyword: Load reads it by position after the optional "Master" and
  // "SetGrenade", so this order must be kept on both sides.
  w.WriteFloat(m_DiscoveryTimer);
  w.WriteKey("TakeFromGround");
  w.WriteByte(TakeFromGround);
}

bool GroundItem::Load(TextReader& r) {
  if (!WorldObject::Load(r)) return false;
  const bool keyed = r.IsKeyword("m_Id", true);
  const int id = keyed ? r.ReadInt() : -1;
  // Each flag is looked for only if the keyword before it was found, so one test of the last flag
  // covers all three.
  const bool hiddenKeyed = keyed && r.IsKeyword("Hidden", true);
  const bool hidden = hiddenKeyed && r.ReadBool();
  const bool boundsKeyed = hiddenKeyed && r.IsKeyword("BoundBoxSet", true);
  const bool boundsSet = boundsKeyed && r.ReadBool();
  if (!boundsKeyed) {
    LogMessage(5, "Ground item: \"m_Id\", \"Hidden\" and \"BoundBoxSet\" expected; item dropped");
    return false;
  }
  Master = nullptr;
  if (r.IsKeyword("Master", true)) {
    const int gumid = r.ReadInt();
    // The actor may not be loaded yet, so the address of Master is registered to be filled in by
    // GUMID later.
    Services().RegisterPendingRef(gumid, reinterpret_cast<void**>(&Master), "MonsterGUMID");
  }
  const bool setGrenade = r.IsKeyword("SetGrenade", true);
  const float timer = r.ReadFloat();
  if (r.IsKeyword("TakeFromGround", true)) TakeFromGround = r.ReadBool() ? 1 : 0;
  if (r.Failed() || !IsHoldable(timer)) {
    LogMessage(5, "Ground item %d: saved record damaged; item dropped", id);
    return false;
  }
  // The id, box flag, timer, grenade link and visibility are applied only after the whole record
  // has passed the checks.
  m_Id = id;
  BoundBoxSet = boundsSet ? 1 : 0;
  m_DiscoveryTimer = timer;
  if (setGrenade && m_Item && m_Item->Grenade) m_Item->Grenade->Grenade = this;
  hidden ? Hide() : Show();
  return true;
}

// ---- free functions ----

bool IsItemArmed(const Item* item, bool checkPlanning) {
  if (checkPlanning && Services().IsMainSelectedPlanning()) return false;
  return item && item->Grenade && item->Grenade->Armed;
}

GroundItem* DropItemAt(ZMonster* owner, Item* item, const Vec3& position, bool shown) {
  return DropItemInto(owner, LevelLists().ground, item, position, shown);
}

GroundItem* DropItemInto(ZMonster* owner, SafeList* list, Item* item, const Vec3& position, bool shown) {
  if (!item) return nullptr;
  GroundItem* ground = nullptr;
  // A grenade that already has a ground item is placed again with that same object, so its state
  // carries on and no second owner of the item appears.
  if (item && item->Grenade && item->Grenade->Grenade) {
    ground = AsGroundItem(item->Grenade->Grenade);
    if (ground) ground->SetVisible(true);
  }
  if (!ground) {
    const std::string model = GroundModelOf(item);
    ground = new GroundItem(Vec3(), model.c_str(), item, shown);
    // Only an armed explosive gets the back link here; other items are found through the lists.
    if (IsItemArmed(item, true)) item->Grenade->Grenade = ground;
  }
  return PlaceGroundItem(owner, list, ground, position, shown);
}

GroundItem* PlaceGroundItem(ZMonster* owner, SafeList* list, GroundItem* ground, const Vec3& position, bool shown) {
  ground->m_Position = position;
  if (ground->m_Model) SetModelTranslation(ground->m_Model, position);
  // Physics restarts with the mass taken from the item's weight scaled by 0.001: a weight of 600
  // gives 0.6. Without an item the mass is 0.
  ground->InitPhysics(ground->m_Item ? ground->m_Item->GetWeight() * 0.001f : 0.0f, true);
  ground->UncollidableActor = owner;
  ground->Show();
  ground->m_Shown = shown ? 1 : 0;
  if (ground->m_Item) ground->m_Item->PlacedFlag = 1;
  // A reused ground item may already be in the list, and a second entry would have it handled
  // twice.
  if (list && !list->Contains(ground)) list->PushBack(ground);
  return ground;
}

void RemoveGroundItem(GroundItem* ground) {
  if (!ground) return;
  Services().GroundItemGone(ground);
  if (Item* item = ground->m_Item) {
    item->PlacedFlag = 0;
    if (WeaponData* w = item->Weapon()) {
      for (Item* a = w->Addons; a; a = a->next)
        if (AddonData* d = a->Addon(); d && d->Model) SetModelVisible(d->Model, false);
      if (ClipData* c = w->Clip ? w->Clip->Clip() : nullptr; c && c->Model) SetModelVisible(c->Model, false);
    }
    if (GrenadeState* g = item->Grenade.get()) {
      ItemHooks& h = GetItemHooks();
      // The handles are nulled once ended, so a later removal can't end the same effect twice.
      for (void** effect : {&g->Trace, &g->ExplosionTimer, &g->ActivateTimer})
        if (*effect) {
          h.EndEffect(*effect);
          *effect = nullptr;
        }
    }
    // Letting go leaves the item to whoever picked it up. An item that counts as armed stays owned
    // and is destroyed along with the ground item.
    if (!IsItemArmed(item, true)) ground->m_Item = nullptr;
  }
  ground->m_Removed = 1;
}

GroundItem* CloneGroundItem(GroundItem* ground) {
  if (!ground) return nullptr;
  Item* copy = nullptr;
  if (ground->m_Item) {
    const KeepItemIds sameIds;  // the copy stands for the same item
    copy = ground->m_Item->Clone(0, true);
  }
  const std::string model = ground->m_Model ? std::string(ground->ModelName()) : GroundModelOf(copy);
  auto* clone = new GroundItem(Vec3(), model.c_str(), copy, ground->m_Shown != 0);
  // The constructor moved the id counter on by one, so it is stepped back: 42 after construction
  // becomes 41 again. The clone then takes the original's id.
  SetNextGroundObjectId(PeekNextGroundObjectId() - 1);
  clone->m_Id = ground->m_Id;
  clone->m_Position = ground->m_Position;
  clone->SetAngles(ground->m_Angles);
  clone->InitPhysics(ground->m_Mass, true);
  return clone;
}

void CloneObjectList(const SafeList& from, SafeList& to, WorldObject* (*fn)(WorldObject*)) {
  for (SafeListNode* n = from.Head(); n; n = n->next)
    if (WorldObject* o = fn(static_cast<WorldObject*>(n->value))) to.PushBack(o);
}

// List nodes can hold null while a saved grenade reference is pending; AsGroundItem turns those
// into no match.
GroundItem* FindGroundItemByItem(const SafeList& list, const Item* item) {
  if (!item) return nullptr;
  for (SafeListNode* n = list.Head(); n; n = n->next)
    if (GroundItem* g = AsGroundItem(static_cast<WorldObject*>(n->value)); g && g->m_Item == item) return g;
  return nullptr;
}

void ForgetItemOnGround(Item* item) {
  if (!item) return;
  if (item->Grenade)
    if (GroundItem* g = AsGroundItem(item->Grenade->Grenade); g && g->m_Item == item) g->m_Item = nullptr;
  LevelObjectLists& l = LevelLists();
  for (SafeList* list : {l.ground, l.mines})
    if (list)
      while (GroundItem* g = FindGroundItemByItem(*list, item)) {
        // Clearing m_Item is also what ends the loop, since the search then no longer finds this
        // object.
        g->m_Item = nullptr;
        g->m_Removed = 1;
      }
}

void ReleaseWorldObject(WorldObject* object) {
  if (!object) return;
  // Unlisting comes first, so the list never holds a pointer to a deleted object.
  if (SafeList* list = ListHolding(object)) list->Remove(object);
  delete object;
}

GroundItem* LoadGrenadeObject(TextReader& r, Item* item) {
  r.ReadQuoted();
  // A loaded object keeps its saved id and consumes none.
  const int next = PeekNextGroundObjectId();
  auto* ground = new GroundItem(Vec3(), GroundModelOf(item).c_str(), item, false);
  SetNextGroundObjectId(next);
  if (ground->Load(r)) return ground;
  // Without this the destructor would delete the item, and its reader would then destroy it a
  // second time.
  ground->m_Item = nullptr;  // the item's reader drops the item itself
  delete ground;
  return nullptr;
}

bool LoadGroundObjects(TextReader& r, SafeList& list) {
  if (!r.IsKeyword("Objects", true) || !r.IsKeyword("Count", true)) {
    LogMessage(5, "Saved ground objects: \"Objects\" \"Count\" expected");
    return false;
  }
  const int count = r.ReadInt();
  if (count < 0 || r.Failed()) {
    LogMessage(5, "Saved ground objects: count %d", count);
    return false;
  }
  for (int index = 0; index < count; ++index) {
    if (r.IsKeyword("GrenadeID", true)) {
      const int id = r.ReadInt();
      list.PushBack(nullptr);
      // The reference writes into the node itself, so the node has to stay in the list until
      // pending references are resolved.
      Services().RegisterPendingRef(id, &list.Tail()->value, "GrenadeID");
      continue;
    }
    if (!r.IsKeyword("ObjectData", true)) {
      LogMessage(5, "Saved ground objects: %d of %d records readable", index, count);
      return false;
    }
    Item* item = Item::Load(r);
    if (!item) return false;
    // Building the ground item draws an id it won't keep, as Load replaces it with the saved one;
    // the counter is therefore restored around the call.
    const int next = PeekNextGroundObjectId();
    GroundItem* ground = DropItemInto(nullptr, &list, item, Vec3(), false);
    SetNextGroundObjectId(next);
    r.ReadQuoted();
    if (!ground->Load(r)) {
      // Here the ground item owns the loaded item, so deleting it frees both. Records read before
      // this one remain in the list.
      list.Remove(ground);
      delete ground;
      return false;
    }
  }
  if (r.IsKeyword("NextGOUID", true)) {
    const int next = r.ReadInt();
    if (!r.Failed()) SetNextGroundObjectId(next);
  }
  return true;
}

// The grenade link wins over the mine's object when an item has both.
WorldObject* ItemGroundObject(Item* item) {
  if (!item) return nullptr;
  if (item->Grenade && item->Grenade->Grenade) return item->Grenade->Grenade;
  const MineData* m = item->Mine();
  return m ? m->Object : nullptr;
}

void ClearItemGroundObject(Item* item) {
  if (!item) return;
  if (item->Grenade) item->Grenade->Grenade = nullptr;
  if (MineData* m = item->Mine()) m->Object = nullptr;
}

void HideItemGroundModel(Item* item) {
  if (GroundItem* g = AsGroundItem(ItemGroundObject(item))) g->Hide();
}

Item* DetachGroundItem(WorldObject* object) {
  GroundItem* g = AsGroundItem(object);
  if (!g) return nullptr;
  // The item is taken out before the release, because destroying the ground item with m_Item still
  // set would delete the item being returned.
  Item* item = g->TakeItem();
  if (item && item->Grenade && item->Grenade->Grenade == g) item->Grenade->Grenade = nullptr;
  ReleaseWorldObject(g);
  return item;
}
