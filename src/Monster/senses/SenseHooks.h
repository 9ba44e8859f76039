// What the actor's senses and paths use of the subsystems above them or not
// built yet: the clock's game step and the pause record of the shell, smoke
// (effects), the controller and its camera, and the pocket copies of order
// planning and the item information window (inventory). The body models,
// the items in hands, the lights and lightmaps, the floor's owner, the
// switch objects, ground items, the level's traps and the side table they
// call directly.
// Each entry is one named hook; the defaults answer "none", "no" or 0. The
// composition root installs the game's subclass; tests install recording
// ones (every default reports through Called()).
#pragma once
#include <cstdint>

#include "core/HookTable.h"
#include "core/MathTypes.h"

class PocketSet;
struct CameraRecord;

class SenseHooks : public HookTable {
 public:
  SenseHooks() : HookTable("SenseHooks") {}

  // ---- smoke ----
  // The cached puff of a smoke effect still exists and blocks the segment.
  SQ_HOOK_R(Effects, bool, SmokePuffBlocks, (int /*effect*/, int /*puff*/, const Vec3& /*from*/, const Vec3& /*to*/),
            false)
  // The first blocking puff of the smoke effects whose box the segment crosses.
  SQ_HOOK_R(Effects, bool, FindBlockingSmoke,
            (const Vec3& /*from*/, const Vec3& /*to*/, int* /*effect*/, int* /*puff*/), false)

  // ---- controller, camera and HUD ----
  // The controller's planning flag (the detour planner stays out).
  SQ_HOOK_R(Controller, bool, ControllerPlanning, (), false)
  // The controller's input mode (10: an item on the cursor).
  SQ_HOOK_R(Controller, int, ControllerMode, (), 0)
  // The tactical camera, or null.
  SQ_HOOK_R(Controller, CameraRecord*, Camera, (), nullptr)
  SQ_HOOK(Controller, CloseGroundWindow, ())
  // The item information window forgets its item.
  SQ_HOOK(Trade, ClearItemInfo, ())

  // ---- the pause record ----
  // Bit 0 pause, bit 1 hard pause, bit 2 system pause.
  SQ_HOOK_R(Shell, int, PauseFlags, (), 0)
  // In a multiplayer game: the record's own pause flag.
  SQ_HOOK_R(Shell, int, MultiplayerPauseFlag, (), 0)
  SQ_HOOK(Shell, RequestPause, (bool))
  SQ_HOOK(Shell, RequestHardPause, (bool))
  SQ_HOOK(Shell, RequestSystemPause, (bool))

  // ---- the clock ----
  // The game time step of the frame (0 while paused).
  SQ_HOOK_R(Shell, float, FrameGameStep, (), 0.0f)

  // ---- order planning ----
  // The widget a pocket shows now (the pending use keeps it), or null.
  SQ_HOOK_R(Inventory, void*, PocketWidget, (void* /*pocket*/), nullptr)
  // A deep copy of a pocket set with copies of every item, or null.
  SQ_HOOK_R(Inventory, PocketSet*, ClonePocketSet, (PocketSet*), nullptr)
};

// The hooks in use (never null: the defaults unless replaced).
SenseHooks& SenseNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetSenseHooks(SenseHooks* hooks);

// Game messages to the player of a side through the side table (handed to
// the recorder while recording): the actor command (type 12: sub-type, size,
// payload) and the spotter record (type 47). Nothing on a client.
void SendActorCommand(int side, int subType, const std::uint8_t* payload, int size);
void SendSpotterMessage(int side, const std::uint8_t* payload, int size);
// The side table's hooks record the game.
bool IsRecordingGame();
