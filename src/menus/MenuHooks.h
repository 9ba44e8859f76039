// What the front-end screens ask of the application above them (saving and
// loading included) and of the subsystems not built yet (the recorder,
// multiplayer). The composition root installs the game's table; tests
// install recording ones. Defaults answer as a program with no game running
// would, logged by their names.
#pragma once
#include <string>

#include "core/HookTable.h"

class MenuHooks : public HookTable {
 public:
  MenuHooks() : HookTable("MenuHooks") {}

  // ---- The application ----
  SQ_HOOK_R(Shell, bool, IsGameInProgress, (), false)
  SQ_HOOK_R(Shell, bool, IsLevelLoaded, (), false)
  // GameApplication::ResetWorld, then UnloadLevel: a new game drops the old one.
  SQ_HOOK(Shell, ResetWorld, ())
  SQ_HOOK(Shell, UnloadLevel, ())
  SQ_HOOK(Shell, ConfirmQuit, ())
  // GameApplication::StartNewGame: posts the deferred new-game command.
  SQ_HOOK(Shell, StartNewGame, ())
  // The end-of-game state (1 after the death video, 2 after the outro) back to 0.
  SQ_HOOK(Shell, ResetEndOfGame, ())
  // The end-of-game state: 1 after the death video, 2 after the game-over
  // outro; and the text the game over was given (its outro's number).
  SQ_HOOK_R(Shell, int, EndOfGameState, (), 0)
  SQ_HOOK_R(Shell, const char*, GameOverText, (), "")
  // GameApplication::LoadGameByName: a save's description file name.
  SQ_HOOK_R(Shell, bool, LoadGameByName, (const char* /*file*/), false)
  // GameApplication::SaveGame: writes the running game as "Saves\<name>.sav"
  // with its description (slot kind 3: named, no question of its own); true
  // when written.
  SQ_HOOK_R(Shell, bool, SaveGame, (const char* /*name*/, int /*slotKind*/), false)
  // The game picture the application keeps (captured when the game went to
  // the menu) written as a JPEG at that path; false when none is held.
  SQ_HOOK_R(Shell, bool, WriteGamePicture, (const char* /*path*/), false)
  // The local player's side has members (a game to go back to).
  SQ_HOOK_R(Shell, bool, LocalSideHasMembers, (), false)
  // A squad of the player stands in the loaded level's sector (always in the tutorial).
  SQ_HOOK_R(Shell, bool, PlayerSquadInSector, (), false)

  // Controller::CaptureCursor: the hero's creation holds the cursor from
  // the selection screen's Test to the questionnaire.
  SQ_HOOK(Shell, CaptureCursor, (bool /*on*/))

  // The display name of the loaded level's sector; null without one.
  SQ_HOOK_R(Shell, const char*, CurrentSectorName, (), nullptr)

  // ---- Recorder ----
  // Plays the recording of that name (under "Saves\GamePlay\").
  SQ_HOOK(Network, PlayRecording, (const char* /*name*/))

  // ---- Multiplayer ----
  // The local player is out of the running match.
  SQ_HOOK_R(Network, bool, IsLocalPlayerOutOfMatch, (), false)
  // The statistics of the network match in their modal box.
  SQ_HOOK(Network, ShowMatchStats, ())
  // The server starts the chosen scenario's match everywhere; false when no
  // scenario is chosen (or on a client).
  SQ_HOOK_R(Network, bool, StartMatch, (), false)
  // The server's scenario by GUID or file name (the first of the list when
  // empty); the players learn it. False when it cannot be played.
  SQ_HOOK_R(Network, bool, ChooseScenario, (const std::string& /*guidOrName*/), false)
  // A chat line to every player.
  SQ_HOOK(Network, SendChat, (const std::string& /*text*/))
};

// The hooks in use (never null: the defaults unless replaced).
MenuHooks& MenuNeighbours();
// Replaces the hooks (null restores the defaults); the caller keeps ownership.
void SetMenuHooks(MenuHooks* hooks);
