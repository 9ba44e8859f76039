// The world file read for the exit zones of a sector ("Sector", "Pack" and
// "ExitPoint" blocks among everything else the file holds).
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "app/ZoneDevCommands.h"
#include "core/TextReader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TextReader r(data, size, false);
  for (const ExitZoneRecord& z : ReadSectorExitZones(r, "DEMO"))
    for (const Vec3& c : z.corners)
      if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z)) __builtin_trap();
  return 0;
}
