#include "Monster/objects/TransientObjects.h"

#include "Monster/objects/ObjectLists.h"
#include "Monster/objects/ObjectServices.h"
#include "Monster/objects/WorldObject.h"
#include "core/SafeList.h"

namespace {
WorldObject* g_ring[kTransientSlots] = {};
int g_cursor = 0;

// A slot never keeps an object that was destroyed elsewhere (purged, or
// deleted with the level).
void Forget(WorldObject* o) {
  for (WorldObject*& slot : g_ring)
    if (slot == o) slot = nullptr;
}
}  // namespace

EffItem* AddTransientObject(ZMonster* /*owner*/, WorldObject* object, bool /*asEffect*/) {
  if (!object) return nullptr;
  SetObjectDestroyedHook(Forget);
  SafeList* list = LevelLists().objects;
  if (!list) {
    delete object;  // no level to hold it
    return nullptr;
  }
  if (Services().IsMainSelectedPlanning()) {
    // Nothing is made while orders are planned; the purge frees it.
    object->m_Removed = 1;
    list->PushBack(object);
    return nullptr;
  }
  object->m_Removed = 0;
  list->PushBack(object);
  // The oldest goes with the frame's purge: it may be inside a list walk now.
  if (WorldObject* old = g_ring[g_cursor]) old->m_Removed = 1;
  g_ring[g_cursor] = object;
  g_cursor = (g_cursor + 1) % kTransientSlots;
  return nullptr;
}

void ClearTransientRing() {
  for (WorldObject*& slot : g_ring) slot = nullptr;
  g_cursor = 0;
}

int TransientCursor() { return g_cursor; }
WorldObject* TransientSlot(int index) { return index >= 0 && index < kTransientSlots ? g_ring[index] : nullptr; }
