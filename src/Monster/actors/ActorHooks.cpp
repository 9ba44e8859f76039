#include "Monster/actors/ActorHooks.h"

#include "core/HookTable.h"

#include "Monster/actors/ZMonster.h"

void ActorHooks::PostDeathCommand(int, DeathRecord* record) {
  Called("PostDeathCommand");
  delete record;
}

WorldObject* ActorHooks::DropItemAt(ZMonster*, Item* item, const Vec3&, bool) {
  Called("DropItemAt");
  if (item) DestroyItem(item);
  return nullptr;
}

void ActorHooks::SendDropFromHands(ZMonster*, Item* item) {
  Called("SendDropFromHands");
  if (item) DestroyItem(item);
}

ActorHooks& ActorNeighbours() { return HookSlot<ActorHooks>::Get(); }
void SetActorHooks(ActorHooks* hooks) { HookSlot<ActorHooks>::Set(hooks); }
