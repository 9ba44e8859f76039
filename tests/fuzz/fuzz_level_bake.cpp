// Level descriptions that parse are baked: the geometry, the marks, the
// scene and the members' writers. Small ones only (a bake costs far more
// than a parse). The lighting stage is left out: it casts hundreds of
// thousands of rays on a thread per core even for the smallest level
// (seconds an input); the lamps it reads have passed the parser's checks.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelBaker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 2048) return 0;
  const std::vector<std::uint8_t> text(data, data + size);
  level::LevelDesc desc;
  std::string error;
  if (!level::ParseLevelDesc(text, "fuzz.txt", desc, error)) return 0;
  LevelMembers members;
  level::BakeOptions options;
  options.lighting = false;
  level::BakeLevel(desc, options, members, error);
  return 0;
}
