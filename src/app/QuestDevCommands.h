// Developer console command for the game's quest program: load it, raise
// events and timer units, run a rule pass, and look at or set its variables
// and tasks. Scripts run through the game's script host, as the game's own
// calls run them.
#pragma once

class Console;

// dev_quest.
void RegisterQuestDevCommands(Console& console);
