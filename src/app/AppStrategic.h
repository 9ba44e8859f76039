// What the strategic map asks of the shell, and the squads' cars the
// ground window lists: the game's tables.
#pragma once

class GroundCarHooks;
class StrategicHooks;

StrategicHooks& GameStrategicHooks();
// The squads' cars in the level, for the ground window.
GroundCarHooks& GameGroundCarHooks();
