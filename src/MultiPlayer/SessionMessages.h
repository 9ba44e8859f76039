// The messages a machine's connection code makes for itself when players
// come and go (never sent, never read from the wire or a recording): a
// player the server admitted (his number and name), a player who left, the
// end of a join (the result and, on success, the number the server gave),
// a session that was lost.
#pragma once
#include <string>

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"

GameMessagePtr MakePlayerJoined(int playerNumber, const std::string& name);
GameMessagePtr MakePlayerLeft(int playerNumber);
GameMessagePtr MakeConnectResult(HRESULT result, int playerNumber);
GameMessagePtr MakeSessionLost();

// False for a payload of another form (the message was not made here).
bool ReadPlayerJoined(const GameMessage& m, int* playerNumber, std::string* name);
bool ReadPlayerLeft(const GameMessage& m, int* playerNumber);
bool ReadConnectResult(const GameMessage& m, HRESULT* result, int* playerNumber);
