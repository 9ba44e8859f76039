// The pockets in the running game: the containment rules read afresh for each
// game start, and the console's look at an actor's pockets.
#pragma once

class Console;
class ZMonster;

void ConnectPockets();
void DisconnectPockets();
struct ActionNetItemForm;
// How a put-down's item travels: the pockets' item form (the composition
// root hands it to the actions).
ActionNetItemForm PocketsActionNetItemForm();
// A member whose side let the pause run out holds a live grenade in its hands
// (what it held there is gone).
void GiveTimeOutPenalty(ZMonster* member);
// dev_pockets WHO (the tree of what WHO carries), dev_inv WHO (opens WHO's doll).
void RegisterPocketDevCommands(Console& console);
