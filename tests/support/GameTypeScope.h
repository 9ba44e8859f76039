// The game type is one value for the whole program: a fake that stands for
// the game holds one of these, so that each test starts from the type the
// fake assumes (unless the test named one first) and leaves none behind.
#pragma once
#include "game/GameModes.h"

class GameTypeScope {
 public:
  // Leaves the type as it is; none again afterwards.
  GameTypeScope() = default;
  // The fake's type while the test has named none.
  explicit GameTypeScope(GameKind fallback) {
    if (GameType() == GameKind::None) SetGameType(fallback);
  }
  ~GameTypeScope() { SetGameType(GameKind::None); }
  GameTypeScope(const GameTypeScope&) = delete;
  GameTypeScope& operator=(const GameTypeScope&) = delete;
};
