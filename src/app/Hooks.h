// The shell's table: its calls into the tactical AI, the strategic map and
// the network game, each a named hook tagged with the subsystem it waits
// for. Defaults answer "nothing", "no" or 0 and log that they did (see
// core/HookTable.h), so the shell runs without them; AppShellHooks, which
// the composition root installs, answers what the game has. The saves, the
// trade, the economy and the recorder are called directly.
#pragma once
#include "core/HookTable.h"

class WorldObject;

class ShellHooks : public HookTable {
 public:
  ShellHooks() : HookTable("ShellHooks") {}

  // ---- Tactical AI ----
  SQ_HOOK_R(TacticalAi, bool, IsTacticalAiEnabled, (), true)
  SQ_HOOK_R(TacticalAi, bool, AnySideNeedsAiEveryFrame, (), false)
  SQ_HOOK(TacticalAi, TickTacticalAi, (float /*game*/))
  SQ_HOOK(TacticalAi, FreeTacticalAi, ())
  SQ_HOOK(TacticalAi, PauseActionExecutor, (bool /*paused*/))

  // ---- Strategic map ----
  SQ_HOOK(Strategic, LoadSectorMapParams, ())
  SQ_HOOK(Strategic, FreeSectorMapParams, ())
  SQ_HOOK(Strategic, CreateStrategicNameTable, ())
  SQ_HOOK(Strategic, FreeStrategicNameTable, ())
  SQ_HOOK(Strategic, StrategicTick, (float /*game*/))
  // The HUD's leave button: the player's squads in the sector's exit zones
  // go to the strategic map.
  SQ_HOOK(Strategic, LeaveSectorSquads, ())
  SQ_HOOK(Strategic, SetStrategicMapIdle, ())
  // Every side's members finish their travel.
  SQ_HOOK(Strategic, FinishTravel, ())
  // The catch-up after travel, for each side's member: the action queue tidied
  // (kind 32 to the end, done actions freed), other sides moved to their
  // queued end, health caught up. Only the strategic map travels: the action
  // code's part is written with it.
  SQ_HOOK(Strategic, CatchUpActorAfterTravel, (WorldObject*, bool /*localSide*/))

  // ---- Recorder and multiplayer ----
  SQ_HOOK(Network, FreeScenario, ())
  SQ_HOOK(Network, FreeMultiplayerNodes, ())
  SQ_HOOK(Network, BroadcastPauseState, ())
  SQ_HOOK(Network, SyncAllPositions, ())
  SQ_HOOK_R(Network, bool, ScenarioTimeOutPenalty, (), false)
  SQ_HOOK_R(Network, bool, IsSidePlayerPresent, (int /*side*/), true)
};

// The hooks in use (never null; the do-nothing defaults unless replaced).
ShellHooks& Hooks();
// Replaces the hooks (null restores the defaults). The caller keeps ownership.
void SetShellHooks(ShellHooks* hooks);
