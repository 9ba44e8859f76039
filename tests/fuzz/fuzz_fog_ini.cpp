// "INI\fog.ini": the hourly samples, then the blend of every hour at two
// minutes as the fog applies it.
#include <cstddef>
#include <cstdint>

#include "world/Fog.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fog* fog = new Fog;  // no device and no file: nothing is set
  fog->LoadFrom(data, size);
  Fog::Values v;
  for (int hour = 0; hour < 24; ++hour) {
    fog->Blend(hour, 0, &v);
    fog->Blend(hour, 30, &v);
  }
  return 0;
}
