// What the windows and screens ask of the subsystems around them: the
// application (pause record, frame, deferred commands, game state), the
// selected actor, the dialogue and the console. The defaults answer as a game
// with nothing loaded would; the application installs its own at start-up and
// tests install recording ones.
#pragma once
#include <cstdint>

class WorldObject;

class UiHooks {
 public:
  virtual ~UiHooks() = default;

  // ---- Application (frame, deferred commands, state) ----
  virtual bool IsAppRunning() { return true; }
  virtual bool IsAppActive() { return true; }
  // The device is usable (a lost device is reset here); false skips the frame.
  virtual bool CheckDevice() { return true; }
  // One frame from inside a modal loop: events were pumped already; the game
  // update of the outer frame must not run again (the modal flag is set).
  virtual void FrameStep() {}
  // Deferred screen switch (application command 5), run after the frame.
  virtual void PostOpenScreen(int /*screen*/) {}
  virtual bool IsLevelChanging() { return false; }
  // Stores the open screen and the frame mode and tells sound and music.
  virtual void SetGameState(int /*screen*/, int /*frameMode*/) {}
  virtual bool IsMultiplayerGame() { return false; }

  // ---- Pause record ----
  // Bit 0 pause, bit 1 hard pause, bit 2 system pause.
  virtual int PauseBits() { return 0; }
  virtual void SetPause(bool) {}
  virtual void SetHardPause(bool) {}
  virtual void SetSystemPause(bool) {}
  virtual void RequestSystemPause(bool) {}
  // The application's marker of a running modal loop.
  virtual void SetModalMarker(bool) {}

  // ---- Actors ----
  virtual WorldObject* MainSelectedActor() { return nullptr; }
  // The main selected actor plans orders (its planning state is 1).
  virtual bool IsMainSelectedPlanning() { return false; }
  // Applies the main selection again after a screen switch.
  virtual void SetMainSelected(WorldObject*) {}
  // Members of the local side.
  virtual int LocalSideMemberCount();

  // ---- Dialogue ----
  // Starts the dialogue again with the two remembered partners; false when
  // either of them is gone.
  virtual bool RestartTalk() { return false; }

  // ---- Console ----
  virtual bool IsGameCheated() { return false; }
};

// The hooks in use (never null: the defaults unless replaced).
UiHooks& GetUiHooks();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetUiHooks(UiHooks* hooks);
