/*
 * Packs game messages for one side's player through SendToSide, which drops them without a side
 * table, on a network client or for a negative size, and keeps the sense hooks in use in one
 * shared slot.
 */
#include "Monster/senses/SenseHooks.h"

#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"

namespace {

constexpr int kActorCommand = 12;
constexpr int kSpotterMessage = 47;

void SendToSide(int side, int type, const std::uint8_t* head, int headSize, const std::uint8_t* payload, int size) {
  if (!gMultiPlayer || IsNetworkClient() || size < 0) return;
  std::vector<std::uint8_t> bytes(head, head + headSize);
  if (payload) bytes.insert(bytes.end(), payload, payload + size);
  SendGameMessageTo({side}, type, bytes);
}

}  // namespace

void SendActorCommand(int side, int subType, const std::uint8_t* payload, int size) {
  // The size travels in a single byte, so a 256-byte payload would arrive marked 0.
  if (size > 255) return;
  const std::uint8_t head[2] = {std::uint8_t(subType), std::uint8_t(size)};
  SendToSide(side, kActorCommand, head, 2, payload, size);
}

void SendSpotterMessage(int side, const std::uint8_t* payload, int size) {
  SendToSide(side, kSpotterMessage, nullptr, 0, payload, size);
}

bool IsRecordingGame() { return gMultiPlayer && gMultiPlayer->Hooks().IsRecording(); }

SenseHooks& SenseNeighbours() { return HookSlot<SenseHooks>::Get(); }
void SetSenseHooks(SenseHooks* hooks) { HookSlot<SenseHooks>::Set(hooks); }
