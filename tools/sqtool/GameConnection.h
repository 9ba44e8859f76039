// The game's seams, connected through the composition root while a tool
// command (or a reader of the game's files a test drives) runs game code.
// Nested connections share the outer one: only the outermost connects and
// disconnects.
#pragma once
#include "app/CompositionRoot.h"

namespace sqtool {

class GameConnection {
 public:
  GameConnection() {
    if (Depth()++ == 0) ConnectGame();
  }
  ~GameConnection() {
    if (--Depth() == 0) DisconnectGame();
  }
  GameConnection(const GameConnection&) = delete;
  GameConnection& operator=(const GameConnection&) = delete;

 private:
  static int& Depth() {
    static int depth = 0;
    return depth;
  }
};

}  // namespace sqtool
