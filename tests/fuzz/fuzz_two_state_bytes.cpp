// The two-state bytes of a saved level: each door's state, then the key
// "BlockedDoorsInfo" and each door's blocked byte, for a level of eight doors.
#include <cstddef>
#include <cstdint>

#include "core/TextReader.h"
#include "world/TwoStateEntry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextReader r(data, size, false);
  TwoStateBytes bytes;
  const bool ok = ReadTwoStateBytes(r, 8, bytes);
  if (ok && bytes.states.size() != 8) __builtin_trap();
  if (bytes.hasBlocked && bytes.blocked.size() != 8) __builtin_trap();
  for (std::uint8_t b : bytes.states)
    if (b > 1) __builtin_trap();
  return 0;
}
