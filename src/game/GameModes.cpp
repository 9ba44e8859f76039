#include "game/GameModes.h"

namespace {
GameKind g_gameType = GameKind::None;
}  // namespace

bool GameKindFromNumber(int n, GameKind* out) {
  if (n < int(GameKind::None) || n > int(GameKind::Multiplayer)) return false;
  *out = GameKind(n);
  return true;
}

GameKind GameType() { return g_gameType; }
void SetGameType(GameKind kind) { g_gameType = kind; }
