#include "Monster/actors/ActorHooks.h"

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

namespace {
ActorHooks g_defaultHooks;
ActorHooks* g_hooks = &g_defaultHooks;
}  // namespace

ActorHooks& ActorNeighbours() { return *g_hooks; }
void SetActorHooks(ActorHooks* hooks) { g_hooks = hooks ? hooks : &g_defaultHooks; }
