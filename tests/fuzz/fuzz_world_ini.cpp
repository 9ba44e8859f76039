// The strategic world's readers: the first byte picks the world file (towns,
// sectors and everything a sector holds), the attack and defend places (over
// a small world) or the route graph; the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/TextReader.h"
#include "quest/KeyPlaces.h"
#include "strategic/StrategicWorld.h"
#include "world/SectorZones.h"

namespace {

void CheckWorld(const StrategicWorld& w) {
  for (int i = 0; i < kSectorSlots; ++i) {
    const SectorInfo* s = w.Sector(i);
    if (!s) continue;
    if (s->index != i) __builtin_trap();
    for (const auto& z : s->ExitZones())
      for (const Vec3& c : z->corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) __builtin_trap();
  }
  for (const auto& t : w.Towns())
    for (int s : t->sectors)
      if (s != -1 && !w.Sector(s)) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int which = data[0] % 3;
  StrategicWorld world;
  TextReader r(data + 1, size - 1, false);
  if (which == 0) {
    world.ReadWorld(r);
  } else if (which == 1) {
    const std::string small =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Sector Name \"Base\" Visible 1 Sector Name \"Outpost\" Visible 1";
    TextReader w(small.data(), small.size(), false);
    world.ReadWorld(w);
    world.ReadAttackDefendPlaces(r);
    for (int i = 0; i < 2; ++i)
      for (const StratPlace& p : world.Sector(i)->defendPlaces)
        if (!std::isfinite(p.radius) || p.radius < 0) __builtin_trap();
  } else {
    world.ReadRouteGraph(r);
    if (world.VertexCount() < 0 || world.VertexCount() > kMaxRouteVertices) __builtin_trap();
    world.FindMapRoute(0.3f, 10, 10, 900, 900);
  }
  CheckWorld(world);
  world.Clear();
  FreeKeyPlaces();
  return 0;
}
