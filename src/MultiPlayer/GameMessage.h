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

// The message types the game sends and reads, by their wire numbers (the
// type word of messages and recordings: the numbers never change). Where a
// number crosses the wire or a file it is GameMessage::type, checked by the
// routes on the way in.
enum class GameMessageKind : int {
  kSidesChanged = 5,
  kActorCommand = 12,
  kBlockedBySet = 13,
  kBlockedByClear = 14,
  kSync = 16,
  kFirstAction = 19,
  kPauseRequest = 23,
  kActorPlace = 27,
  kEnemySpotted = 28,
  kShoot = 29,
  kEffectRemoved = 30,
  kBulletHit = 31,
  kGrenadeThrow = 33,
  kExplosion = 34,
  kBlastHitActor = 35,
  kBlastHitObject = 36,
  kLightBroken = 37,
  kHandItemLaunch = 41,
  kActorDamage = 42,
  kSeenBy = 47,
  kItemMoved = 48,
  kCreepState = 50,
  kItemToGround = 51,
  kItemUse = 52,
};
// The kind's wire number.
constexpr int WireType(GameMessageKind kind) { return static_cast<int>(kind); }
inline bool IsKind(const GameMessage& m, GameMessageKind kind) { return m.type == WireType(kind); }

GameMessage* MakeGameMessage(int type, int side = 64);
inline GameMessage* MakeGameMessage(GameMessageKind kind, int side = 64) {
  return MakeGameMessage(WireType(kind), side);
}
GameMessage* CopyGameMessage(const GameMessage& m);
void FreeGameMessage(GameMessage* m);
