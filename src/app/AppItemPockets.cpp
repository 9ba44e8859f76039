// The items' ground objects and pockets in the running game: the object
// that carries an item, a grenade's object saved and read back, a
// container's own pockets and the actors' pockets.
#include "app/AppItemHooks.h"
#include "core/TextReader.h"
#include "inventory/pockets/ItemIcon.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "objects/GroundItem.h"
#include "objects/WorldObject.h"

// ---- ground objects ----

void AppItemHooks::RemoveGroundItemOf(Item* item) { ForgetItemOnGround(item); }

// The :: is needed: the global function has the method's name, and an unqualified call would
// recurse.
void AppItemHooks::ReleaseWorldObject(WorldObject* object) { ::ReleaseWorldObject(object); }

// A null object writes nothing at all, not even a mark, so the caller has to record for itself
// whether an object follows.
void AppItemHooks::SaveWorldObject(const WorldObject* object, TextWriter& w) {
  // Saving changes nothing lasting (a grenade's link is restored at once).
  if (object) const_cast<WorldObject*>(object)->Save(w);
}

// No object answers -1 in place of an id.
int AppItemHooks::WorldObjectId(const WorldObject* object) { return object ? object->m_Id : -1; }

WorldObject* AppItemHooks::LoadGrenadeObject(TextReader& r, Item* item) { return ::LoadGrenadeObject(r, item); }

// ---- pockets ----

PocketSet* AppItemHooks::CreatePocketSet(int kind, Item* owner) { return CreateContainerPocketSet(kind, owner); }

PocketSet* AppItemHooks::ReplacePocketSet(PocketSet* old, int kind, Item* owner) {
  return ReplaceContainerPocketSet(old, kind, owner);
}

// Deleting null does nothing, so an item without pockets needs no check first; otherwise the
// caller's pointer is dead afterwards.
void AppItemHooks::DestroyPocketSet(PocketSet* set) { delete set; }

// No set clones to no set. A copy is tied to the owner given here, not to the original's.
PocketSet* AppItemHooks::ClonePocketSet(const PocketSet* set, Item* owner) { return set ? set->Clone(owner) : nullptr; }

// An item without pockets adds 0 to a weight sum.
float AppItemHooks::PocketSetWeight(const PocketSet* set) { return set ? set->TotalWeight() : 0.0f; }

void AppItemHooks::SetPocketSetOwner(PocketSet* set, ZMonster* actor) {
  if (set) set->SetOwner(actor);
}

// Bridges the item rules' function pointer and data to the set's own walk; a null set or function
// visits nothing.
void AppItemHooks::ForEachPocketItem(PocketSet* set, void (*fn)(Item*, void*), void* data) {
  if (set && fn) set->ForEachItem([&](Item* i) { fn(i, data); });
}

void AppItemHooks::SetPocketUsage(PocketSet* set, float numOfUsages) { SetContainerUsage(set, numOfUsages); }

// The marks are cleared by enabling the set's pockets again.
void AppItemHooks::ClearPocketUsageMarks(PocketSet* set) {
  if (set) set->EnableAllPockets();
}

// As with a world object, null leaves no trace in the text, so LoadPocketSet may be called only
// where a set was really written.
void AppItemHooks::SavePocketSet(const PocketSet* set, TextWriter& w) {
  if (set) set->Save(w);
}

PocketSet* AppItemHooks::LoadPocketSet(TextReader& r, Item* owner) { return LoadContainerPocketSet(r, owner); }

Item* AppItemHooks::FindActorItem(ZMonster* actor, bool (*fn)(const Item*)) { return FindActorPocketItem(actor, fn); }

Item* AppItemHooks::HandsItem(const ZMonster* actor) { return ActorHandsItem(actor); }

void AppItemGridHooks::DrawItemIcon(const ItemEntry* entry, float x, float y) { DrawItemEntryIcon(entry, x, y); }
