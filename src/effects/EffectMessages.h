// The effects' two game messages: 30, a networked effect ended on the server
// (the peers keep it running without its id), and 31, a networked bullet
// arrived on the deciding machine (the peers repeat its arrival from the
// record). Little-endian, packed. Received messages are believed only from
// the server and only when every id in them resolves; anything else is
// refused whole with a log line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MultiPlayer/GameMessage.h"

struct ArrivalRecord;

// The arrival record's wire form: seed, stopped (the end when set),
// ricochet, continuing id, its actor's GUMID (with an id), the
// continuation's hit flag and object id (without a ricochet).
void WriteArrivalPayload(const ArrivalRecord& r, std::vector<std::uint8_t>& out);
// Resolves the actor (dead ones included); false for a payload cut short, a
// flag that is not 0 or 1, or an id or GUMID that names nothing.
bool ReadArrivalPayload(const std::uint8_t* data, std::size_t size, ArrivalRecord& out, std::size_t* used = nullptr);

void WriteEffectRemoved(int id, std::vector<std::uint8_t>& out);
void WriteBulletHit(int id, const ArrivalRecord& r, std::vector<std::uint8_t>& out);
// The handlers: true when the message was applied.
bool ReceiveEffectRemoved(const std::uint8_t* data, std::size_t size, bool fromServer);
bool ReceiveBulletHit(const std::uint8_t* data, std::size_t size, bool fromServer);

// The route table's receivers of 30, 31 (and 34, ExplosionMessages.h): a
// message dispatched on this
// machine (a recording played back) or heard by a client counts as the
// server's; a server believes no peer.
struct GameMessage;
bool RouteEffectRemoved(const GameMessage& message);
bool RouteBulletHit(const GameMessage& message);
void InstallEffectMessageRoutes();
void RemoveEffectMessageRoutes();

// Sent by the server (30 and 31) and written to a recording (31).
struct EffItem;
struct ShootData;
// A message of the effects: the server sends it to everyone; a recording
// match keeps it too.
void SendEffectMessage(GameMessageKind type, const std::vector<std::uint8_t>& payload);
void SendEffectRemovedMessage(const EffItem* item);
void SendBulletHitMessage(const ShootData* bullet, const ArrivalRecord& record);
