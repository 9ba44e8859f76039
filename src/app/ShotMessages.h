// Message 29: a fired round as the deciding machine sends it (its bullets,
// then the shooter, the report and rifle-grenade flags, the target and the
// shot's number), and its checked reader. The peers play the same shot.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "effects/ShotPayload.h"

struct GameMessage;
struct RoundRecord;
class ZMonster;
struct EffItem;

struct ShotMessage {
  ShotPayload shot;
  std::int32_t shooter = -1;
  std::uint8_t report = 0, grenade = 0;
  std::int32_t target = -1;
  std::int32_t shotNo = 0;
};

void WriteShotMessage(const ShotMessage& m, std::vector<std::uint8_t>& out);
// The round's message from what it was fired with (every bullet on its line).
ShotMessage ShotMessageOf(const ZMonster& shooter, const RoundRecord& round, int bullets, int shotNo);
// Refuses the whole message (false, logged) unless it is whole, its actors
// resolve, its bullets number 1..max(1, pellets) of an
// ammunition definition, its points are finite and within the level (+100),
// its speed factor lies in (0, 10] and its damage kind in 0..12.
bool ReadShotMessage(const std::uint8_t* data, std::size_t size, ShotMessage& out);
// The receiver: only the server or a local dispatch is believed.
bool ReceiveShotMessage(const GameMessage& message);
// Gives a shot's bullet its number: the shot's number plus the bullets already made of it, so the
// arrival the server decides (sent or recorded) finds the same bullet everywhere.
void NumberShotBullet(EffItem* item, int shotNo, int& made);
// Sends the round to the peers (and the recording) when the game is networked.
void SendShotMessage(const ZMonster& shooter, const RoundRecord& round, int bullets);

// The combat messages' receivers: 29, and the blows' actor commands.
void ConnectCombatMessages();
void DisconnectCombatMessages();
