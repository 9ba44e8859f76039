// A game message as the side table routes it: typed (1..54), stamped with the
// sending side, carrying an owned payload. The network code owns the wire
// format of each type; the side table only queues, routes and frees messages.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

struct GameMessage {
  int type = 0;
  // Side index of the sender; kNoSide until the side table stamps it.
  int side = 64;
  // Player number of the connection the message came from (-1 when local).
  // Receivers trust this, never a side written inside the payload.
  int player = -1;
  std::vector<std::uint8_t> payload;
  // The form check this message passed when its batch was read: for which
  // source and side count (-1: none). The dispatcher checks it again only
  // when the side table has changed since.
  int checkedSource = -1;
  int checkedSideCount = -1;
};

// Messages are owned one way only: whoever holds the pointer frees it. A
// freed message goes back to a pool with its payload's buffer, so the
// steady stream of a match allocates nothing per message.
struct GameMessageRelease {
  void operator()(GameMessage* m) const;
};
using GameMessagePtr = std::unique_ptr<GameMessage, GameMessageRelease>;
// An empty message (type 0, no side, no player), from the pool when it has one.
GameMessagePtr NewGameMessage();

// The message types the game sends and reads, by their wire numbers (the
// type word of messages and recordings: the numbers never change). Where a
// number crosses the wire or a file it is GameMessage::type, checked by the
// routes on the way in.
enum class GameMessageKind : int {
  // Made by this machine's connection code for itself; never read from the
  // wire or a recording.
  kPlayerJoined = 1,
  kPlayerLeft = 2,
  kHostFound = 3,
  kSessionLost = 4,
  kSidesChanged = 5,  // the player list
  kConnectResult = 6,
  kAsyncOpDone = 7,
  kGameComplexity = 8,
  kPlayerLoaded = 9,
  kStartMatch = 10,
  kRelay = 11,
  kActorCommand = 12,
  kBlockedBySet = 13,
  kBlockedByClear = 14,
  kMatchResult = 15,
  kSync = 16,  // match over: the result code
  kRoleRequest = 17,
  kLobbySetting = 18,
  kFirstAction = 19,  // position sync
  kScenarioRequest = 20,
  kScenarioFile = 21,
  kTimerSync = 22,
  kPauseRequest = 23,
  kActionAdd = 24,
  kActionUpdate = 25,
  kActionRemove = 26,
  kActorPlace = 27,
  kEnemySpotted = 28,
  kShoot = 29,
  kEffectRemoved = 30,
  kBulletHit = 31,
  kActorPhrase = 32,
  kGrenadeThrow = 33,
  kExplosion = 34,
  kBlastHitActor = 35,
  kBlastHitObject = 36,
  kLightBroken = 37,
  kKnifeHit = 38,
  kItemThrow = 39,
  kItemThrowRequest = 40,
  kHandItemLaunch = 41,
  kActorDamage = 42,
  kWorldObjectState = 43,
  kPauseState = 44,
  kChat = 45,
  kActionCancel = 46,
  kSeenBy = 47,
  kItemMoved = 48,
  kActorKilled = 49,
  kCreepState = 50,
  kItemToGround = 51,
  kItemUse = 52,
  kActorHealth = 53,
  kTakeGroundItem = 54,  // the server's take of a ground item
};
// The highest wire number in use.
inline constexpr int kLastGameMessageType = 54;
// The kind's wire number.
constexpr int WireType(GameMessageKind kind) { return static_cast<int>(kind); }
inline bool IsKind(const GameMessage& m, GameMessageKind kind) { return m.type == WireType(kind); }

GameMessagePtr MakeGameMessage(int type, int side = 64);
inline GameMessagePtr MakeGameMessage(GameMessageKind kind, int side = 64) {
  return MakeGameMessage(WireType(kind), side);
}
GameMessagePtr CopyGameMessage(const GameMessage& m);
