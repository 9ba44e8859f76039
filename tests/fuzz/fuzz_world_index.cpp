// "index.s3p" of a level package: object records, culling groups and portals
// of every building, read into a world whose package holds no meshes (so
// every object record is read and then dropped), then the level is freed.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "packages/PackArchive.h"
#include "world/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World w;
  w.m_Package = std::make_unique<PackArchive>();
  w.ReadIndex(data, size);
  return 0;
}
