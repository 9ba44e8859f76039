// Scene objects: an object file as the game reads it, and the same bytes as
// the save game's section of scene objects (records whose object cannot be
// made are read and dropped).
#include <cstddef>
#include <cstdint>

#include "core/TextReader.h"
#include "world/SceneObject.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ObjectFile file;
  ReadObjectFile(data, size, file);
  TextReader r(data, size, false);
  SerializeSceneObjects(r);
  DestroyAllSceneObjects();
  return 0;
}
