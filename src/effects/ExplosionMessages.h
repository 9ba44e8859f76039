// Game message 34: an explosion decided on the server (or recorded), which
// the peers repeat from its seed and its fragments' actor hits.
// Little-endian, packed: object id, centre, seed, first effect id, hit count
// (byte) n, n fragment indices (bytes), n GUMIDs, n body parts (bytes).
// A received record is believed only from the server and only whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "core/MathTypes.h"

struct ExplosionRecord;
struct GameMessage;
class ZMonster;

void WriteExplosionPayload(const ExplosionRecord& r, std::vector<std::uint8_t>& out);
// False for a payload cut short or too long, hits out of order, a part
// outside 0..5, a centre not finite or outside the level (+100), or a GUMID
// that names nobody.
bool ReadExplosionPayload(const std::uint8_t* data, std::size_t size, ExplosionRecord& out);
// The explosion repeated; true when applied.
bool ReceiveExplosion(const std::uint8_t* data, std::size_t size, bool fromServer);
bool RouteExplosion(const GameMessage& message);
// Sent by the server and written to a recording.
void SendExplosionMessage(const ExplosionRecord& r);

// Game messages 35 and 36: the wave reached an actor (its GUMID) or a scene
// object (its id) on the server, which drew the seed the hit runs with.
// Message 37: the wave put out a level light (its index in the level's
// list). Little-endian int32s: target, wave id, seed; or the light.
struct BlastHit {
  std::int32_t target = -1;
  std::int32_t wave = -1;
  std::int32_t seed = 0;
};
void WriteBlastHit(const BlastHit& hit, std::vector<std::uint8_t>& out);
bool ReadBlastHit(const std::uint8_t* data, std::size_t size, BlastHit& out);
void WriteLightBroken(std::int32_t light, std::vector<std::uint8_t>& out);
bool ReadLightBroken(const std::uint8_t* data, std::size_t size, std::int32_t& out);
// Applied only from the server, for a running wave and a target that is
// there (a living actor, a scene object, a lit level light); true when applied.
bool ReceiveBlastHitActor(const std::uint8_t* data, std::size_t size, bool fromServer);
bool ReceiveBlastHitObject(const std::uint8_t* data, std::size_t size, bool fromServer);
bool ReceiveLightBroken(const std::uint8_t* data, std::size_t size, bool fromServer);
bool RouteBlastHitActor(const GameMessage& message);

// Game message 27: an actor's exact place (GUMID, position, angles), which
// the server sends before the wave's hit on him, so that the peers push him
// from where he really stands. Little-endian: int32, 6 floats.
struct ActorPlace {
  std::int32_t gumid = -1;
  Vec3 position, angles;
};
void WriteActorPlace(const ActorPlace& place, std::vector<std::uint8_t>& out);
bool ReadActorPlace(const std::uint8_t* data, std::size_t size, ActorPlace& out);
// From the server, for an actor that is there, inside the level (+100): he
// is put at the place (his angles stay); true when applied.
bool ReceiveActorPlace(const std::uint8_t* data, std::size_t size, bool fromServer);
bool RouteActorPlace(const GameMessage& message);
// The server's (or the recording's) word on the actor's place.
void SendActorPlace(const ZMonster* actor);
bool RouteBlastHitObject(const GameMessage& message);
bool RouteLightBroken(const GameMessage& message);
