/*
 * Reads and replaces the strategic map's hooks through one shared HookSlot.
 */
#include "strategic/StrategicHooks.h"

StrategicHooks& StrategicNeighbours() { return HookSlot<StrategicHooks>::Get(); }

void SetStrategicHooks(StrategicHooks* hooks) { HookSlot<StrategicHooks>::Set(hooks); }
