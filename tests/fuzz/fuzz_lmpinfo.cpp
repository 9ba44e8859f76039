// "LMPInfo" lightmap planes of a level package; the first byte picks the
// double-resolution flag. Planes that load are walked by a lightmap ray.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "collision/CollisionWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // One world with an empty grid for every run: the planes are what is
  // read here, and loading the grid each time would cost most of the run.
  static CollisionWorld* const w = [] {
    auto* world = new CollisionWorld;
    world->m_Extent = 60;
    // A pool of no vectors and version-2 lists all empty.
    std::vector<std::uint8_t> tris{0x7E, 0xFF, 0x7C, 0xFF};
    tris.resize(4 + 64 * 64 * 11 * 4, 0);
    if (!world->LoadCollision(std::vector<std::uint8_t>(4, 0), tris, {})) __builtin_trap();
    return world;
  }();
  w->m_DoubleLightmaps = data[0] & 1;
  w->LoadLightmapPlanes(std::vector<std::uint8_t>(data + 1, data + size));
  LightmapRayHits hits;
  w->TraceLightmapPlanes({-50, 10, -50}, {50, -10, 50}, hits);
  w->TraceLightmapPlanes({0, 50, 0}, {0, -50, 0}, hits);
  w->FreeLightmapPlanes();
  return 0;
}
