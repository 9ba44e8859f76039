#include "level/LevelGen.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <vector>

namespace level {
namespace {

std::string RoundedText(float v) {
  char b[32];
  const auto r = std::to_chars(b, b + sizeof b, std::round(v * 100) / 100);
  return std::string(b, r.ptr);
}

// Texels the lightmap charts of a box take at a density: each face a chart
// of its size plus a border of one texel a side, at least 2 x 2.
int BoxTexels(float sx, float sy, float sz, float density) {
  auto chart = [&](float a, float b) {
    const int w = std::max(2, int(std::ceil(a * density)) + 2), h = std::max(2, int(std::ceil(b * density)) + 2);
    return w * h;
  };
  return 2 * (chart(sx, sy) + chart(sx, sz) + chart(sy, sz));
}

}  // namespace

std::string GenerateLevelDesc(int triangles, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto u = [&](float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng); };
  // Boxes of 12 triangles fill a square that grows with the count, up to the level's limit.
  const int boxes = std::max(1, (triangles - 2) / 12);
  const float half = std::fmin(100.0f, std::fmax(20.0f, std::sqrt(float(boxes)) * 2.2f));
  struct Box {
    float x, y, z, sx, sy, sz;
  };
  std::vector<Box> made;
  made.reserve(std::size_t(boxes));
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
    made.push_back({x, y, z, sx, sy, sz});
  }
  // The densest lightmap whose charts fill about half the level's 32 pages
  // of 256 (the shelf packer wastes the rest); the ground shrinks its own.
  float density = 4;
  for (const float d : {4.0f, 3.0f, 2.0f, 1.5f, 1.0f, 0.75f, 0.5f, 0.35f, 0.25f, 0.1f}) {
    density = d;
    long long texels = 0;
    for (const Box& b : made) texels += BoxTexels(b.sx, b.sy, b.sz, d);
    if (texels <= 32LL * 256 * 256 / 2) break;
  }
  std::string t = "// A generated level: " + std::to_string(boxes) + " boxes, seed " + std::to_string(seed) + ".\r\n";
  t += "Name \"Generated\"\r\nDim 256\r\nLightmapDensity " + RoundedText(density) + "\r\nBuilding 0\r\n  Storey 0\r\n";
  t += "  Floor Min " + RoundedText(-half) + " " + RoundedText(-half) + " Max " + RoundedText(half) + " " +
       RoundedText(half) + " Material \"Ground\" NoMarks End\r\n";
  for (const Box& b : made)
    t += "  Box Min " + RoundedText(b.x) + " " + RoundedText(b.y) + " " + RoundedText(b.z) + " Max " +
         RoundedText(b.x + b.sx) + " " + RoundedText(b.y + b.sy) + " " + RoundedText(b.z + b.sz) +
         " Material \"Wood\" End\r\n";
  t += "End\r\n";
  return t;
}

}  // namespace level
