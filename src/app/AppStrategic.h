// What the strategic map asks of the shell: the game's table.
#pragma once

class StrategicHooks;

StrategicHooks& GameStrategicHooks();
