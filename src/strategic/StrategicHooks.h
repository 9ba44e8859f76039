// What the strategic map asks of the subsystems not built yet: the saves'
// actor store. Each default answers "nothing", logged once per run; the
// composition root lists the seam.
#pragma once
#include "core/HookTable.h"

class ZMonster;

class StrategicHooks : public HookTable {
 public:
  StrategicHooks() : HookTable("StrategicHooks") {}

  // ---- Saves ----
  // A character that left a sector the player is not in takes its stored
  // record back from "Saves\Actors.sav".
  SQ_HOOK(Saves, RefreshStoredRecord, (ZMonster*))
};

// The hooks in use (never null: the defaults unless replaced).
StrategicHooks& StrategicNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetStrategicHooks(StrategicHooks* hooks);
