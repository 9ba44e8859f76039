// The deferred commands of an actor's queue that need the whole game: the
// reload from the best magazine in the pockets, and a context-menu action
// recorded while orders were planned, carried out again.
#pragma once

class ZMonster;
struct ContextActionOrder;

// Reloads the weapon in the actor's hands from its pockets: the first full
// unmarked magazine, else the one (magazine or loose rounds) with the most
// rounds, an unmarked one winning a tie. True when something was loaded.
// While the main selected actor plans orders, the reload is also queued on
// this actor to be done again when the plan runs.
bool AutoReloadBestClip(ZMonster* actor);

// The recorded action runs again on the item now at the recorded cell of
// the actor's pocket; with no item there the actor's orders are cancelled.
void ReplayContextAction(ZMonster* actor, const ContextActionOrder* order);
