// A game message as the side table routes it: typed (1..52), stamped with the
// sending side, carrying an opaque payload. The network code owns the wire
// format of each type; the side table only queues, routes and frees messages.
#pragma once
#include <cstdint>
#include <vector>

struct GameMessage {
  int type = 0;
  // Side index of the sender; kNoSide until the side table stamps it.
  int side = 64;
  // Player number of the connection the message came from (-1 when local).
  // Receivers trust this, never a side written inside the payload.
  int player = -1;
  std::vector<std::uint8_t> payload;
};

// Message types the shell itself sends or reads.
enum : int {
  gmSidesChanged = 5,
  gmSync = 16,
  gmFirstAction = 19,
  gmPauseRequest = 23,
};

GameMessage* MakeGameMessage(int type, int side = 64);
GameMessage* CopyGameMessage(const GameMessage& m);
void FreeGameMessage(GameMessage* m);
