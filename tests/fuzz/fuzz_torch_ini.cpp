// "Torch.ini" of a level package: the lights and the group records of both
// passes over the same bytes.
#include <cstddef>
#include <cstdint>

#include "world/LightGroups.h"
#include "world/LightSource.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  LevelLightList lights;
  ReadTorchIni(data, size, "Torch.ini", lights, nullptr, nullptr);
  static LightGroupRecord records[kLightGroupCount];
  static std::uint8_t states[kLightGroupCount];
  ReadTorchGroups(data, size, records, states);
  for (const LevelLight& l : lights.Items())
    if (l.light && !IsValidLightGroup(l.light->group) && l.light->group != -1) __builtin_trap();
  return 0;
}
