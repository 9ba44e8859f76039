// Level descriptions: modders write them by hand. Only the parser here, so
// that the fuzzer runs thousands of inputs a second; fuzz_level_bake bakes
// what parses.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "level/LevelBaker.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> text(data, data + size);
  level::LevelDesc desc;
  std::string error;
  // A refusal always says why.
  if (!level::ParseLevelDesc(text, "fuzz.txt", desc, error) && error.empty()) __builtin_trap();
  return 0;
}
