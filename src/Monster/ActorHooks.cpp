/*
 * Holds the actor hook table in use, never null; whoever implements the death command owns its
 * record and must free it.
 */
#include "Monster/ActorHooks.h"

#include "Monster/ZMonster.h"

void ActorHooks::PostDeathCommand(int, DeathRecord* record) {
  Called("PostDeathCommand");
  delete record;
}

namespace {
ActorHooks g_defaultHooks;
ActorHooks* g_hooks = &g_defaultHooks;
}  // namespace

ActorHooks& ActorNeighbours() { return *g_hooks; }
void SetActorHooks(ActorHooks* hooks) { g_hooks = hooks ? hooks : &g_defaultHooks; }
