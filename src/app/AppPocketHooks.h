// The pockets in the running game: the containment rules read afresh for each
// game start, and the console's look at an actor's pockets.
#pragma once

class Console;

void ConnectPockets();
void DisconnectPockets();
// dev_pockets WHO (the tree of what WHO carries), dev_inv WHO (opens WHO's doll).
void RegisterPocketDevCommands(Console& console);
