// Where an actor's changes are decided: this machine or a peer, a live game
// or a playback.
#pragma once

class ZMonster;

// Controlled on this machine: a local game, the local player's side, or a
// bot side on the server.
bool IsControlledHere(const ZMonster* actor);
// A recording is played back (a network client: IsNetworkClient in
// MultiPlayer/Manager.h).
bool IsPlayingBack();
// A multiplayer game, or a recording being made: actors' changes go out as messages.
bool IsMultiplayerOrRecording();
// The player name of a side; "" for none.
const char* SidePlayerName(int sideIndex);
