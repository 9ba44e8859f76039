// Received seen flags (actor command sub-type 2) and spotter records: the
// first byte picks the kind, whether it came from the server and the side;
// the rest is the payload.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Monster/senses/SenseHooks.h"
#include "Monster/senses/Spotting.h"
#include "SenseFuzz.h"
#include "support/FuzzSeeds.h"

namespace {

// What the game's senders hand to the network, kept as seeds: the first
// byte as this target reads it (kind, from the server), then the side.
struct Capture : SenseHooks {
  std::vector<std::pair<std::string, std::string>>* seeds = nullptr;
  void Keep(const char* name, std::uint8_t kind, int side, const std::uint8_t* p, int size) {
    std::string bytes{char(kind | 2), char(side)};
    bytes.append(reinterpret_cast<const char*>(p), std::size_t(size));
    seeds->emplace_back(name, bytes);
  }
  void SendActorCommand(int side, int, const std::uint8_t* p, int size) override {
    Keep("seen_flag", 0, side, p, size);
  }
  void SendSpotterMessage(int side, const std::uint8_t* p, int size) override { Keep("spotter", 1, side, p, size); }
  bool IsRecording() override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sensefuzz::SetUpActors();
  fuzz::WriteSeedsIfAsked("fuzz_seen_messages", [](auto& seeds) {
    Capture capture;
    capture.seeds = &seeds;
    SetSenseHooks(&capture);
    sensefuzz::g_actors[1]->SetSeenByPlayer(0, true);
    sensefuzz::g_actors[1]->SendSpotter(0, sensefuzz::g_actors[0]);
    SetSenseHooks(nullptr);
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
