#include "objects/TransientObjects.h"

#include "core/SafeList.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectServices.h"
#include "objects/WorldObject.h"

namespace {
WorldObject* g_ring[kTransientSlots] = {};
EffItem* g_items[kTransientSlots] = {};
int g_cursor = 0;

void EndItem(int slot) {
  if (EffItem* item = g_items[slot]) {
    g_items[slot] = nullptr;
    Services().EndTransientEffect(item);
  }
}

}  // namespace

void ForgetTransientObject(WorldObject* o) {
  for (int i = 0; i < kTransientSlots; ++i)
    if (g_ring[i] == o) {
      g_ring[i] = nullptr;
      EndItem(i);
    }
}

EffItem* AddTransientObject(ZMonster* owner, WorldObject* object, bool asEffect) {
  if (!object) return nullptr;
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
  object->UncollidableActor = owner;
  list->PushBack(object);
  // The oldest goes with the frame's purge: it may be inside a list walk now.
  if (WorldObject* old = g_ring[g_cursor]) old->m_Removed = 1;
  EndItem(g_cursor);
  g_ring[g_cursor] = object;
  EffItem* item = asEffect ? Services().NewTransientEffect(object) : nullptr;
  g_items[g_cursor] = item;
  g_cursor = (g_cursor + 1) % kTransientSlots;
  return item;
}

void ClearTransientRing() {
  // The effect list that held the items is emptied with the level.
  for (WorldObject*& slot : g_ring) slot = nullptr;
  for (EffItem*& item : g_items) item = nullptr;
  g_cursor = 0;
}

int TransientCursor() { return g_cursor; }
WorldObject* TransientSlot(int index) { return index >= 0 && index < kTransientSlots ? g_ring[index] : nullptr; }
