// "INI\Materials." and "INI\MatDesc." (the first byte picks which), read as
// the level loader reads them, without loading decal pictures.
#include <cstddef>
#include <cstdint>

#include "core/TextReader.h"
#include "world/Materials.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  TextReader r(data + 1, size - 1, false);
  if (data[0] & 1) {
    ReadMaterialKinds(r);
    const int id = FindMaterialId("MEDIA\\TEXTURES\\LEVEL\\GLASS.TGA");
    if (id < 0 || id >= kMaterialCount) __builtin_trap();
    FreeMaterialKinds();
  } else {
    ReadMaterialDescs(r, false);
    FreeMaterialDescs();
  }
  return 0;
}
