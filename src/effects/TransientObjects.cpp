#include "effects/TransientObjects.h"

#include "Monster/objects/ObjectLists.h"
#include "Monster/objects/WorldObject.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"

namespace {

constexpr int kRing = 256;

struct Ring {
  WorldObject* object[kRing] = {};
  EffItem* item[kRing] = {};
  int cursor = 0;
} g;

}  // namespace

EffItem* AddTransientObject(ZMonster* owner, WorldObject* object, bool asEffect) {
  if (!object || GetEffectsHooks().IsMainSelectedPlanning()) return nullptr;
  SafeList* list = LevelLists().objects;
  if (!list) {
    LogMessage(5, "A short-lived object made without a level is dropped");
    delete object;
    return nullptr;
  }
  object->m_Removed = 0;
  list->PushBack(object);
  object->UncollidableActor = owner;
  const int slot = g.cursor;
  if (WorldObject* old = g.object[slot]) {
    if (gEffectManager && gEffectManager->Contains(g.item[slot])) DestroyEffItem(&g.item[slot]);
    // Only while the level still lists it: a purged object is gone already.
    if (list->Remove(old)) delete old;
  }
  g.object[slot] = object;
  g.item[slot] = nullptr;
  g.cursor = (g.cursor + 1) % kRing;
  if (!asEffect || !gEffectManager) return nullptr;
  auto* item = new EffItem(etTransient, object);
  item->LinkInto(0);
  g.item[slot] = item;
  return item;
}

void ClearTransientRing() { g = Ring{}; }
