// Received seen flags (actor command sub-type 2) and spotter records: the
// first byte picks the kind, whether it came from the server and the side;
// the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Monster/senses/Spotting.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "SenseFuzz.h"
#include "support/FuzzSeeds.h"

namespace {

// What the game's senders hand to the side table, kept as seeds: the first
// byte as this target reads it (kind, from the server), then the side. The
// senders go through the side table, which hands each message to the
// recorder while recording.
struct Capture : MultiPlayerHooks {
  std::vector<std::pair<std::string, std::string>>* seeds = nullptr;
  int side = 0;
  bool IsRecording() override { return true; }
  void RecordOutgoing(const GameMessage& m) override {
    // An actor command carries its sub-type and size before the payload.
    const bool spotter = m.type == kSpotterType;
    const std::size_t head = spotter ? 0 : 2;
    if (m.payload.size() < head) return;
    std::string bytes{char((spotter ? 1 : 0) | 2), char(side)};
    bytes.append(m.payload.begin() + std::ptrdiff_t(head), m.payload.end());
    seeds->emplace_back(spotter ? "spotter" : "seen_flag", bytes);
  }
  static constexpr int kSpotterType = 47;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sensefuzz::SetUpActors();
  fuzz::WriteSeedsIfAsked("fuzz_seen_messages", [](auto& seeds) {
    Capture capture;
    capture.seeds = &seeds;
    SetMultiPlayerHooks(&capture);
    sensefuzz::g_actors[1]->m_Perception.SetSeenByPlayer(0, true);
    sensefuzz::g_actors[1]->m_Perception.SendSpotter(0, sensefuzz::g_actors[0]);
    SetMultiPlayerHooks(nullptr);
  });
  if (size < 2) return 0;
  const bool spotter = data[0] & 1, fromServer = data[0] & 2;
  const int side = int(std::int8_t(data[1]));
  if (spotter)
    ApplySpotterPayload(data + 2, int(size - 2), fromServer, side);
  else
    ApplySeenFlagPayload(data + 2, int(size - 2), fromServer, side);
  return 0;
}
