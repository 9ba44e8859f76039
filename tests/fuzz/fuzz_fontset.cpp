// The font-set reader on any bytes: the "Fonts" pack may come from a modder.
#include <array>
#include <cstddef>
#include <cstdint>

#include "render/FontSet.h"

// Reads one font from the start of the input and, if it is accepted, traps unless its planes and
// glyph boxes fit its own width and height.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::size_t pos = 0;
  FontImage font;
  if (ReadFontImage(data, size, pos, font)) {
    const std::size_t pixels = std::size_t(font.width) * std::size_t(font.height);
    if (pos > size || font.kind.size() != pixels || font.intensity.size() != pixels) __builtin_trap();
    GlyphBox boxes[kGlyphCount];
    if (PlaceGlyphCells(font.cellWidth.data(), font.cellHeight.data(), font.width, boxes) > font.height)
      __builtin_trap();
    // Far edges are exclusive: x 10 with w 6 just fits a width of 16.
    for (const GlyphBox& b : boxes)
      if (b.x < 0 || b.y < 0 || b.x + b.w > font.width || b.y + b.h > font.height) __builtin_trap();
  }
  return 0;
}
