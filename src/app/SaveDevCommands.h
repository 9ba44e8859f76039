// The saves' developer commands: dev_autosave (the autosave clock set back
// one interval, so the next tactical frame saves).
#pragma once

class Console;

void RegisterSaveDevCommands(Console& console);
