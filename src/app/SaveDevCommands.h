// The saves' developer commands: dev_autosave (the autosave clock set back
// one interval, so the next tactical frame saves), dev_newgame 0|1 (a new
// tutorial or campaign from its first sector), dev_sector N (the sector
// entered, the one left stored), dev_store (what the stores hold).
#pragma once

class Console;

void RegisterSaveDevCommands(Console& console);
