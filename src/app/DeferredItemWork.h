// The deferred reload of an actor's queue, which needs the whole game: the
// best magazine in the pockets. (A planned context action runs again
// through the controller.)
#pragma once

class ZMonster;

// Reloads the weapon in the actor's hands from its pockets: the first full
// unmarked magazine, else the one (magazine or loose rounds) with the most
// rounds, an unmarked one winning a tie. True when something was loaded.
// While the main selected actor plans orders, the reload is also queued on
// this actor to be done again when the plan runs.
bool AutoReloadBestClip(ZMonster* actor);
