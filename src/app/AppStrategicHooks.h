// The strategic map's view of the saves: the stored record of a character
// that left a sector the player is not in.
#pragma once
#include "strategic/StrategicHooks.h"

StrategicHooks& GameStrategicHooks();
