// What the strategic map asks of the layers above it: the application's
// deferred commands and clock (the shell), and of the subsystems not built
// yet: the saves' actor store. Each default answers "nothing", logged once
// per run; the composition root lists the seam.
#pragma once
#include <string>

#include "core/HookTable.h"
#include "core/MathTypes.h"

class ZMonster;

class StrategicHooks : public HookTable {
 public:
  StrategicHooks() : HookTable("StrategicHooks") {}

  // ---- The shell ----
  // Command 7: the level of the sector is entered between frames.
  SQ_HOOK(Shell, PostEnterSector, (int /*sector*/, bool /*ambush*/))
  // Command 1: the level is left for the strategic map between frames.
  SQ_HOOK(Shell, PostLeaveSector, ())
  // Command 6 after an encounter (the sector's load raises its event).
  SQ_HOOK(Shell, PostEncounterNote, ())
  // Queued leave-sector commands are dropped.
  SQ_HOOK(Shell, RemoveLeaveCommands, ())
  // The clock's time scale (the map runs game time at rate x 10000).
  SQ_HOOK_R(Shell, float, GameTimeScale, (), 1.0f)
  SQ_HOOK(Shell, SetGameTimeScale, (float))
  // The game date without seconds or year.
  SQ_HOOK_R(Shell, std::string, GameDateText, (), std::string())
  // The map closed without a sector: the back buffer kept, the main menu.
  SQ_HOOK(Shell, OpenMainMenu, ())
  // The first start of time on the map after a sector was left.
  SQ_HOOK(Shell, UpdateSidesAfterTravel, ())

  // ---- The tactical AI ----
  // A character's walk given through the tactical AI: to a point, or up to
  // another actor (the actor's plan is replaced).
  SQ_HOOK(TacticalAi, AiGoTo, (ZMonster*, const Vec3& /*point*/))
  SQ_HOOK(TacticalAi, AiApproach, (ZMonster*, ZMonster* /*target*/))

  // ---- Saves ----
  // A character that left a sector the player is not in takes its stored
  // record back from "Saves\Actors.sav".
  SQ_HOOK(Saves, RefreshStoredRecord, (ZMonster*))
};

// The hooks in use (never null: the defaults unless replaced).
StrategicHooks& StrategicNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetStrategicHooks(StrategicHooks* hooks);
