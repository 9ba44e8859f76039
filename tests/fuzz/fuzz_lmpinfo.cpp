// "LMPInfo" lightmap planes of a level package; the first byte picks the
// double-resolution flag. Planes that load are walked by a lightmap ray.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/CollisionWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  CollisionWorld w;
  w.m_Extent = 60;
  w.m_DoubleLightmaps = data[0] & 1;
  // An empty grid: a pool of no vectors and version-2 lists all empty.
  static const std::vector<std::uint8_t> pool(4, 0), tris = [] {
    std::vector<std::uint8_t> t{0x7E, 0xFF, 0x7C, 0xFF};
    t.resize(4 + 64 * 64 * 11 * 4, 0);
    return t;
  }();
  if (!w.LoadCollision(pool, tris, std::vector<std::uint8_t>(data + 1, data + size))) __builtin_trap();
  LightmapRayHits hits;
  w.TraceLightmapPlanes({-50, 10, -50}, {50, -10, 50}, hits);
  w.TraceLightmapPlanes({0, 50, 0}, {0, -50, 0}, hits);
  return 0;
}
