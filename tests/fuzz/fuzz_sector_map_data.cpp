// The sector view's data over a small world: the first byte picks
// "INI\SectorMapParams" (where each level lies on its picture),
// "INI\KeyPlaceBitmaps" (the key places' signs) or a save's list of sided
// characters; the rest is the file.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "strategic/SectorMapData.h"
#include "strategic/StrategicWorld.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  if (!TheStrategicWorld()) {
    CreateStrategicWorld();
    TheStrategicWorld()->Clear();
    const std::string small =
        "PointMapBMP \"\" PathWeightsGraph \"\" Town Sector Name \"Base\" Pack \"DEMO\" Visible 1 "
        "Sector Name \"Outpost\" Pack \"OUTPOST\" Visible 1";
    TextReader w(small.data(), small.size(), false);
    TheStrategicWorld()->ReadWorld(w);
    // Freed at exit before the sectors' zone table it empties (made while
    // reading, so destroyed after this handler runs).
    std::atexit(FreeStrategicWorld);
  }
  TextReader r(data + 1, size - 1, false);
  if (data[0] % 3 == 2) {
    const std::vector<std::string> names = ReadNpcWithSideList(r);
    if (names.size() > 4096) __builtin_trap();
    for (const std::string& n : names)
      if (n.empty()) __builtin_trap();
  } else if (data[0] % 3 == 0) {
    SectorMapParams::Read(r);
    for (const SectorMapEntry& e : SectorMapParams::Entries()) {
      if (!TheStrategicWorld()->Sector(e.sector) || !(e.sizeX > 0) || !(e.sizeY > 0)) __builtin_trap();
      SectorMapParams::SelectSector(e.sector);
      const Point2 f = SectorMapParams::WorldToMap({1, 2, 3}, 30);
      if (!std::isfinite(f.x) || !std::isfinite(f.y)) __builtin_trap();
    }
    SectorMapParams::Free();
  } else {
    KeyPlaceBitmaps::Read(r);
    if (const KeyPlaceBitmap* b = KeyPlaceBitmaps::Find("Dock"))
      if (b->picture.size() > 99 || !std::isfinite(b->x) || !std::isfinite(b->y)) __builtin_trap();
    KeyPlaceBitmaps::Free();
  }
  return 0;
}
