/*
 * Default hooks that only report themselves unconnected, plus the shared slot holding the table in
 * use.
 */
#include "Monster/actors/ActorHooks.h"

#include "Monster/actors/ZMonster.h"
#include "items/Item.h"

void ActorHooks::PostDeathCommand(int, const DeathRecord&) {
  Unconnected("PostDeathCommand", Subsystem::Shell, "nothing");
}

void ActorHooks::SendDropFromHands(ZMonster*, Item* item) {
  Unconnected("SendDropFromHands", Subsystem::Network, "nothing");
  // Needs Item's full definition, which the hook header only forward-declares.
  delete item;
}

ActorHooks& ActorNeighbours() { return HookSlot<ActorHooks>::Get(); }
void SetActorHooks(ActorHooks* hooks) { HookSlot<ActorHooks>::Set(hooks); }
