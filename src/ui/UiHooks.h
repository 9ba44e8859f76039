// What the windows and screens ask of the subsystems around them: the
// application (pause record, frame, deferred commands, game state), the
// selected actor, the dialogue and the console. The defaults answer as a game
// with nothing loaded would, logged by their names; the composition root
// installs the game's table and tests install recording ones.
#pragma once
#include <cstdint>

#include "core/HookTable.h"
#include "game/GameModes.h"

class WorldObject;

class UiHooks : public HookTable {
 public:
  UiHooks() : HookTable("UiHooks") {}

  // ---- Application (frame, deferred commands, state) ----
  SQ_HOOK_R(Shell, bool, IsAppRunning, (), true)
  SQ_HOOK_R(Shell, bool, IsAppActive, (), true)
  // The device is usable (a lost device is reset here); false skips the frame.
  SQ_HOOK_R(Shell, bool, CheckDevice, (), true)
  // One frame from inside a modal loop: events were pumped already; the game
  // update of the outer frame must not run again (the modal flag is set).
  SQ_HOOK(Shell, FrameStep, ())
  // Deferred screen switch (application command 5), run after the frame.
  SQ_HOOK(Shell, PostOpenScreen, (ScreenId /*screen*/))
  SQ_HOOK_R(Shell, bool, IsLevelChanging, (), false)
  // Stores the open screen and the frame mode and tells sound and music.
  SQ_HOOK(Shell, SetGameState, (ScreenId /*screen*/, FrameMode /*frameMode*/))

  // ---- Pause record ----
  // Bit 0 pause, bit 1 hard pause, bit 2 system pause.
  SQ_HOOK_R(Shell, int, PauseBits, (), 0)
  SQ_HOOK(Shell, SetPause, (bool))
  SQ_HOOK(Shell, SetHardPause, (bool))
  SQ_HOOK(Shell, SetSystemPause, (bool))
  SQ_HOOK(Shell, RequestSystemPause, (bool))
  // The application's marker of a running modal loop.
  SQ_HOOK(Shell, SetModalMarker, (bool))

  // ---- Actors ----
  SQ_HOOK_R(Actors, WorldObject*, MainSelectedActor, (), nullptr)
  // The main selected actor plans orders (its planning state is 1).
  SQ_HOOK_R(Actors, bool, IsMainSelectedPlanning, (), false)
  // Applies the main selection again after a screen switch.
  SQ_HOOK(Actors, SetMainSelected, (WorldObject*))

  // ---- Dialogue ----
  // Starts the dialogue again with the two remembered partners; false when
  // either of them is gone.
  SQ_HOOK_R(Quests, bool, RestartTalk, (), false)
};

// The hooks in use (never null: the defaults unless replaced).
UiHooks& GetUiHooks();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetUiHooks(UiHooks* hooks);
