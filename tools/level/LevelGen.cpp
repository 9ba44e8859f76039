#include "level/LevelGen.h"

#include <charconv>
#include <cmath>
#include <random>

namespace level {
namespace {

std::string Num(float v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, std::round(v * 100) / 100);
  return std::string(b, r.ptr);
}

}  // namespace

std::string GenerateLevelDesc(int triangles, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  // Boxes of 12 triangles fill a square that grows with the count, up to the level's limit.
  const int boxes = std::max(1, (triangles - 2) / 12);
  const float half = std::fmin(100.0f, std::fmax(20.0f, std::sqrt(float(boxes)) * 2.2f));
  std::string t = "// A generated level: " + std::to_string(boxes) + " boxes, seed " + std::to_string(seed) + ".\r\n";
  t += "Name \"Generated\"\r\nDim 256\r\nBuilding 0\r\n  Storey 0\r\n";
  t += "  Floor Min " + Num(-half) + " " + Num(-half) + " Max " + Num(half) + " " + Num(half) +
       " Material \"Ground\" NoMarks End\r\n";
  for (int i = 0; i < boxes; ++i) {
    const float x = u(-half + 1, half - 1), z = u(-half + 1, half - 1);
    const int kind = int(u(0, 10));
    float sx, sy, sz, y = 0;
    if (kind < 2) {  // a wall
      const bool alongX = kind == 0;
      sx = alongX ? u(2, 8) : 0.3f, sz = alongX ? 0.3f : u(2, 8), sy = u(2, 4);
    } else if (kind < 4) {  // a raised platform
      sx = u(2, 6), sz = u(2, 6), sy = 0.3f, y = u(0.5f, 3);
    } else {  // a crate
      sx = u(0.4f, 1.5f), sz = u(0.4f, 1.5f), sy = u(0.4f, 1.5f);
    }
    t += "  Box Min " + Num(x) + " " + Num(y) + " " + Num(z) + " Max " + Num(x + sx) + " " + Num(y + sy) + " " +
         Num(z + sz) + " Material \"Wood\" End\r\n";
  }
  t += "End\r\n";
  return t;
}

}  // namespace level
