// Received seen flags (actor command sub-type 2) and spotter records: the
// first byte picks the kind, whether it came from the server and the side;
// the rest is the payload.
#include <cstddef>
#include <cstdint>

#include "Monster/Spotting.h"
#include "SenseFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  sensefuzz::SetUpActors();
  if (size < 2) return 0;
  const bool spotter = data[0] & 1, fromServer = data[0] & 2;
  const int side = int(std::int8_t(data[1]));
  if (spotter)
    ApplySpotterPayload(data + 2, int(size - 2), fromServer, side);
  else
    ApplySeenFlagPayload(data + 2, int(size - 2), fromServer, side);
  return 0;
}
