// Where a received game message goes: one receiver per message type,
// registered by the subsystem that reads that type. The dispatcher asks the
// table first; a type without a receiver goes on to the default handling.
#pragma once

#include "MultiPlayer/GameMessage.h"

// True when the message was taken (applied or refused: either way handled).
using GameMessageRoute = bool (*)(const GameMessage& message);

// Registers the receiver of a type (null removes it); types outside 1..63
// are ignored.
void SetGameMessageRoute(int type, GameMessageRoute route);
inline void SetGameMessageRoute(GameMessageKind kind, GameMessageRoute route) {
  SetGameMessageRoute(WireType(kind), route);
}
GameMessageRoute GetGameMessageRoute(int type);
// Runs the type's receiver; false when the type has none.
bool RouteGameMessage(const GameMessage& message);
