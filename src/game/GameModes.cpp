/*
 * Keeps the current game type and a borrowed pointer to the recorder's state source.
 */
#include "game/GameModes.h"

#include "game/RecorderState.h"

namespace {
GameKind g_gameType = GameKind::None;
const RecorderStateSource* g_recorderState = nullptr;
}  // namespace

bool GameKindFromNumber(int n, GameKind* out) {
  // One range check is enough because the kinds run from -1 to 3 without gaps.
  if (n < int(GameKind::None) || n > int(GameKind::Multiplayer)) return false;
  *out = GameKind(n);
  return true;
}

GameKind GameType() { return g_gameType; }
void SetGameType(GameKind kind) { g_gameType = kind; }

// Not owned: the source must outlive its use here.
void SetRecorderStateSource(const RecorderStateSource* source) { g_recorderState = source; }
const RecorderStateSource* RecorderStateSourceInUse() { return g_recorderState; }
int RecorderStateNow() { return g_recorderState ? int(g_recorderState->RecorderState()) : 0; }
