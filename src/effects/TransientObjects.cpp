/*
 * Makes and ends effect items for short-lived world objects; an item the manager no longer holds
 * is left alone.
 */
#include "effects/TransientObjects.h"

#include "effects/EffectManager.h"

EffItem* NewTransientEffect(WorldObject* object) {
  if (!object || !gEffectManager) return nullptr;
  auto* item = new EffItem(etTransient, object);
  item->LinkInto(0);
  return item;
}

void EndTransientEffect(EffItem* item) {
  if (item && gEffectManager && gEffectManager->Contains(item)) DestroyEffItem(&item);
}
