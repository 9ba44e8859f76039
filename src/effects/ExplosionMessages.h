// Game message 34: an explosion decided on the server (or recorded), which
// the peers repeat from its seed and its fragments' actor hits.
// Little-endian, packed: object id, centre, seed, first effect id, hit count
// (byte) n, n fragment indices (bytes), n GUMIDs, n body parts (bytes).
// A received record is believed only from the server and only whole.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct ExplosionRecord;
struct GameMessage;

inline constexpr int kMsgExplosion = 34;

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
