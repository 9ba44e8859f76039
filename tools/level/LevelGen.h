// Random level descriptions of a given size (benchmarks, tests, modders
// trying the baker): crates, walls and platforms on a square of ground.
#pragma once
#include <cstdint>
#include <string>

namespace level {

std::string GenerateLevelDesc(int triangles, std::uint32_t seed);

}  // namespace level
