// Level descriptions: modders write them by hand. Small ones that read are
// baked too, which runs the geometry, the marks and the members' writers.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelBaker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> text(data, data + size);
  level::LevelDesc desc;
  std::string error;
  if (!level::ParseLevelDesc(text, "fuzz.txt", desc, error)) {
    if (error.empty()) __builtin_trap();
    return 0;
  }
  if (size > 2048) return 0;
  LevelMembers members;
  level::BakeLevel(desc, {}, members, error);
  return 0;
}
