// Developer console commands on world objects, until explosions take over:
// "dev_drop KEY [n]" drops new items (ground items, free to take) 1.5 m
// above the point under the cursor, "dev_toss KEY [speed]" throws one from the camera along
// the view, "dev_blast [power]" pushes every world object within 5 units of
// that point, and in a loaded level also damages the scene objects there
// with a hand grenade's wave and breaks the glass in clear sight of it;
// "dev_blast wave" sets off the hand grenade's real wave effect instead.
// Without a loaded level they act on the DEMO level's collision alone,
// settle at once and print where everything came to rest.
#pragma once

class Console;

void RegisterObjectDevCommands(Console& console);
