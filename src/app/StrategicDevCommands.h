// The strategic map's developer commands: dev_strat (the squads), dev_travel
// (a squad's route to a sector or point, time let run), dev_leave (the HUD's
// leave button), dev_car (a car for the chosen squad), dev_encounter (an
// encounter now), dev_stratsave and dev_stratload (the map's save block).
#pragma once

class Console;

void RegisterStrategicDevCommands(Console& console);
