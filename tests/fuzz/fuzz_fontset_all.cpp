// A whole font set (".fnt" of the "Fonts" pack) on any bytes: every font in
// turn, as the game loads them, each with sizes that match its pixels.
#include <array>

#include "render/FontSet.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::array<FontImage, kFontCount> fonts;
  if (!ReadFontSet(data, size, fonts)) return 0;
  for (const FontImage& f : fonts) {
    const std::size_t pixels = std::size_t(f.width) * std::size_t(f.height);
    if (f.kind.size() != pixels || f.intensity.size() != pixels) __builtin_trap();
  }
  return 0;
}
