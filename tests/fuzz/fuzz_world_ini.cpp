// The strategic world's readers: the first byte picks the world file (towns,
// sectors and everything a sector holds), the attack and defend places (over
// a small world), the route graph, a car type of "INI\Cars.ini" or the world
// settings of "WorldINI\AIMan.ini"; '5' a sector's "InfoFile" and '6' the
// terrain picture, both written out as the files a small world names; the
// rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>

#include "ScratchFolder.h"

#include "core/TextReader.h"
#include "platform/fs/FileSystem.h"
#include "quest/KeyPlaces.h"
#include "strategic/StratSquad.h"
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

// The bytes as a file of this process's scratch folder, the current one.
void WriteWorldFuzzFile(const char* name, const std::uint8_t* data, std::size_t size) {
  static const bool inFolder = [] {
    static const fuzzsupport::ScratchFolder folder("sq_fuzz_world");
    plat::fs::ChangeFolder(folder.path.string());
    return true;
  }();
  (void)inFolder;
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  plat::fs::InvalidateCache();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  StrategicWorld world;
  if (data[0] == '5' || data[0] == '6') {
    const bool info = data[0] == '5';
    WriteWorldFuzzFile(info ? "info.ini" : "terrain.tga", data + 1, size - 1);
    if (info) {
      const std::string small =
          "PointMapBMP \"\" PathWeightsGraph \"\" Town Name \"T\" Sector Name \"Field\" Pack \"FIELD\" "
          "InfoFile \"info.ini\" Sector Name \"Next\" Visible 1";
      TextReader w(small.data(), small.size(), false);
      world.ReadWorld(w);
      if (!world.FindSectorByName("Next")) __builtin_trap();  // the world file goes on after the name
    } else if (world.LoadPointMap("terrain.tga")) {
      float pass = 0, vis = 0;
      world.LineCost(0, 0, 999.9f, 999.9f, pass, vis);
      if (!std::isfinite(pass) || !std::isfinite(vis)) __builtin_trap();
    }
    CheckWorld(world);
    world.Clear();
    FreeKeyPlaces();
    return 0;
  }
  // The seeds start with a digit: '0' the world file ... '4' the settings.
  const int which = (data[0] + 2) % 5;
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
  } else if (which == 3) {
    SquadCar car;
    if (car.ReadDefinition(r, "Truck")) {
      if (!std::isfinite(car.MaxSpeed) || car.MaxSpeed < 0 || car.InventorySize < 0 || car.ObjFile.empty())
        __builtin_trap();
    }
  } else if (which == 4) {
    StrategicSettings settings;
    settings.Read(r);
    if (!std::isfinite(settings.TIME_RND_FIGHT) || !std::isfinite(settings.MOVING_COEF)) __builtin_trap();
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
