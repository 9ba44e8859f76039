// The fire code's cheats: dev_fire, dev_place, dev_shots.
#pragma once

class Console;

void RegisterCombatDevCommands(Console& console);
