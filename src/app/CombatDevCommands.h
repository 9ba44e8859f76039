// The fire code's cheats: dev_fire, dev_place, dev_shots, dev_grace.
#pragma once

class Console;

void RegisterCombatDevCommands(Console& console);
