/*
 * Turns the ids kept in a save into pointers to live objects. ResolveGamePendingRefs passes a
 * GamePendingLookups to the pending table, and its overrides search the running game's lists:
 * ground objects, mines, side members and the dead. Objects that actors carry are reached through
 * the two ForEachPending helpers, the sides' members before the dead. An id that is not found
 * gives null. Empty ground slots are dropped only after the resolving pass, since a slot still
 * empty by then has no grenade to hold.
 */
#include "app/AppSavePending.h"

#include "Monster/actors/ActorLists.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "app/GameApplication.h"
#include "core/HookTable.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "items/Item.h"
#include "items/ItemHooks.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "strategic/StrategicWorld.h"
#include "strategic/ai/AIManager.h"

namespace {

SafeList* PendingDeadActors() { return gApp ? gApp->m_DeadActors : nullptr; }

// The callback returns nothing and so cannot stop the walk: a caller that wants the first match
// must test its own result before each search, as GroundObject and TeamMember do. Missing sides
// and members that are not actors are skipped.
template <class F>
void ForEachPendingActor(F&& f) {
  if (gMultiPlayer)
    for (int s = 0; s < gMultiPlayer->SideCount(); ++s)
      if (GameSide* side = gMultiPlayer->Side(s))
        for (SafeListIter it(side->m_Members); it.Next();)
          if (ZMonster* a = AsActor(it.As<WorldObject>())) f(a);
}

template <class F>
void ForEachPendingDeadActor(F&& f) {
  if (SafeList* dead = PendingDeadActors())
    for (SafeListIter it(*dead); it.Next();)
      if (ZMonster* a = AsActor(it.As<WorldObject>())) f(a);
}

struct GrenadeSearch {
  int id;
  Item* found;
};

// ForEachPocketItem passes its state through an untyped pointer, which must be a GrenadeSearch.
// Once found is set, later items are ignored, so the first match wins.
void FindGrenadeRecording(Item* item, void* data) {
  auto* s = static_cast<GrenadeSearch*>(data);
  if (!s->found && item && item->Grenade && item->Grenade->GroundObjectID == s->id) s->found = item;
}

Item* FindActorGrenade(ZMonster* a, int id) {
  GrenadeSearch search{id, nullptr};
  if (a->Inventory) GetItemHooks().ForEachPocketItem(a->Inventory, FindGrenadeRecording, &search);
  return search.found;
}

}  // namespace

// An object lying on the ground wins over a carried one with the same id; the dead are searched
// only when no side member carries it.
void* GamePendingLookups::GroundObject(int id) {
  if (SafeList* ground = LevelLists().ground)
    if (WorldObject* o = FindObjectById(*ground, id)) return o;
  WorldObject* found = nullptr;
  ForEachPendingActor([&](ZMonster* a) {
    if (!found) found = a->m_Carried.FindItemObjectById(id);
  });
  if (!found)
    ForEachPendingDeadActor([&](ZMonster* a) {
      if (!found) found = a->m_Carried.FindItemObjectById(id);
    });
  return found;
}

void* GamePendingLookups::CarriedGrenade(int id) {
  Item* item = nullptr;
  ForEachPendingActor([&](ZMonster* a) {
    if (!item) item = FindActorGrenade(a, id);
  });
  if (!item)
    ForEachPendingDeadActor([&](ZMonster* a) {
      if (!item) item = FindActorGrenade(a, id);
    });
  // FindGrenadeRecording accepts only items whose outer Grenade is set, so a found item needs just
  // the inner pointer tested. An item without that ground object counts as not found.
  if (!item || !item->Grenade->Grenade) {
    LogMessage(4, "Save: no carried grenade has ground object %d", id);
    return nullptr;
  }
  auto* ground = static_cast<GroundItem*>(item->Grenade->Grenade);
  ground->m_Item = item;
  return ground;
}

int GamePendingLookups::SideCount() { return gMultiPlayer ? gMultiPlayer->SideCount() : 0; }

void* GamePendingLookups::ActorInSide(int side, int gumid) {
  GameSide* s = gMultiPlayer ? gMultiPlayer->Side(side) : nullptr;
  return s ? ObjectList::FindByIdSafe(s->m_Members, gumid) : nullptr;
}

void* GamePendingLookups::DeadActor(int gumid) {
  SafeList* dead = PendingDeadActors();
  return dead ? ObjectList::FindByIdSafe(*dead, gumid) : nullptr;
}

void* GamePendingLookups::Actor(int gumid) { return FindMonsterByGUMID(gumid, true); }

void* GamePendingLookups::EffectItem(int geiid) {
  return gEffectManager ? gEffectManager->FindByGEIID(geiid) : nullptr;
}

void* GamePendingLookups::Mine(int id) {
  SafeList* mines = LevelLists().mines;
  return mines ? FindObjectById(*mines, id) : nullptr;
}

void* GamePendingLookups::TeamMember(const std::string& name) {
  ZMonster* found = nullptr;
  ForEachPendingActor([&](ZMonster* a) {
    // Name is tested first because comparing a std::string with a null pointer is undefined.
    if (!found && a->Name && name == a->Name) found = a;
  });
  return found;
}

void GamePendingLookups::SetTeamSlot(int slot, void* actor) {
  // The team keeps names: the slot only needs its character to exist.
  if (!actor) LogMessage(4, "Save: team slot %d names no loaded character", slot);
}

void* GamePendingLookups::Animation(int gumid, const std::string& motion) {
  // The motion reader resolves its animations as it reads; nothing records this kind.
  LogMessage(4, "Save: an animation reference (%d, \"%s\") has no reader here", gumid, motion.c_str());
  return nullptr;
}

void GamePendingLookups::UpdateAnimation(int gumid) {
  if (ZMonster* a = FindMonsterByGUMID(gumid, true)) a->UpdateBounds();
}

void GamePendingLookups::SetObjectData(void* item) {
  auto* it = static_cast<Item*>(item);
  if (!it || !it->Grenade || !it->Grenade->Grenade) return;
  static_cast<GroundItem*>(it->Grenade->Grenade)->m_Item = it;
}

void* GamePendingLookups::GraphNode(void* /*executor*/, int /*id*/, bool /*inner*/) {
  NoteUnconnectedHook("PendingLookups", "GraphNode", Subsystem::TacticalAi, "null");
  return nullptr;
}

void GamePendingLookups::SetSectorOwner(void* sectorRecord, int side) {
  if (sectorRecord) SetSectorOwnerId(*static_cast<SectorInfo*>(sectorRecord), side);
}

// Walks the nodes by hand, because Unlink needs the node before the one removed. For A, empty,
// empty, B, both empties are unlinked with previous still at A, and the result is 2.
int DropEmptyGroundSlots(SafeList& list) {
  int dropped = 0;
  SafeListNode* previous = nullptr;
  for (SafeListNode* n = list.Head(); n;) {
    // Read before Unlink, after which n must not be used.
    SafeListNode* next = n->next;
    if (!n->value) {
      list.Unlink(n, previous);
      ++dropped;
    } else {
      previous = n;
    }
    n = next;
  }
  return dropped;
}

void ResolveGamePendingRefs(bool deferSectorOwner) {
  GamePendingLookups lookups;
  ThePendingRefs().Resolve(lookups, deferSectorOwner);
  if (SafeList* ground = LevelLists().ground) {
    const int dropped = DropEmptyGroundSlots(*ground);
    if (dropped) LogMessage(4, "Save: %d grenade slots of the ground list named no grenade; dropped", dropped);
  }
}
