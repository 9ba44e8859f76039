// A level package's object index as the tools read back what its objects do
// when used (lamp switches, quest events): any bytes, no crash, and every
// object kept does one of the two.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "level/LevelScene.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> index(data, data + size);
  for (const auto& [name, use] : level::ReadObjectUses(index))
    if (!use.lightSwitch && use.event.empty()) __builtin_trap();
  return 0;
}
