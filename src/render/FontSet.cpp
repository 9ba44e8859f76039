/*
 * Reads and writes font sets and lays out their glyph cells. ReadFontSet calls ReadFontImage once
 * per font, passing along one position that moves past each font in turn, and WriteFontImage
 * produces the same byte layout. Since only cell sizes are stored, any change to PlaceGlyphCells
 * moves the glyphs of sets that already exist.
 */
#include "render/FontSet.h"

#include <algorithm>

#include "core/Log.h"

namespace {

// A power of two shares no bit with the number below it: 256 & 255 is 0, but 384 & 383 is 256.
// Zero would pass that test and is stopped by the lower bound.
bool PowerOfTwoInRange(std::int64_t v) { return v >= kFontTextureMin && v <= kFontTextureMax && (v & (v - 1)) == 0; }

std::int32_t ReadI32(const std::uint8_t* p) {
  return std::int32_t(std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
                      (std::uint32_t(p[3]) << 24));
}

void PutI32(std::vector<std::uint8_t>& out, std::int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(std::uint32_t(v) >> (8 * i)));
}

}  // namespace

// The sums are kept in 64 bits and the result is capped at 2^30, so large cell sizes can't
// overflow the returned int.
int PlaceGlyphCells(const std::int32_t* widths, const std::int32_t* heights, int textureWidth, GlyphBox* boxes) {
  std::int64_t x = 0, y = 0, rowHeight = 0, bottom = 0;
  for (int i = 0; i < kGlyphCount; ++i) {
    const std::int64_t w = widths[i], h = heights[i];
    rowHeight = std::max(rowHeight, h);
    // With cells 20 wide in a 256 texture, the eleventh starts at x 230 and stays, as 20 + 230 + 1
    // is 251; the next would start at 253, makes 274 and opens a new row.
    if (w + x + 1 >= textureWidth) {
      y += rowHeight + 1;
      x = 0;
      rowHeight = 0;
    }
    boxes[i] = GlyphBox{int(x), int(y), int(w), int(h)};
    bottom = std::max(bottom, y + h);
    x += w + 3;
  }
  return int(std::min<std::int64_t>(bottom, 1 << 30));
}

GlyphBox GlyphRect(const GlyphBox& box, bool framed) {
  if (framed) return box;
  // A 10x14 box at (0, 0) becomes 8x12 at (1, 1). Boxes under two pixels are clamped to an empty
  // rectangle instead of a negative one.
  GlyphBox r{box.x + 1, box.y + 1, box.w - 2, box.h - 2};
  if (r.w < 0) r.w = 0;
  if (r.h < 0) r.h = 0;
  return r;
}

bool ReadFontImage(const std::uint8_t* data, std::size_t size, std::size_t& pos, FontImage& out) {
  out = FontImage{};
  const std::size_t cellBytes = std::size_t(kGlyphCount) * 8;
  // Testing `pos > size` first keeps the unsigned subtraction from wrapping. The fixed part is 12
  // + 224 * 8 = 1804 bytes.
  if (pos > size || size - pos < 12 + cellBytes) {
    LogMessage(5, "Font set: font header runs past the data");
    return false;
  }
  const std::uint8_t* p = data + pos;
  out.flags = ReadI32(p);
  const std::int32_t w = ReadI32(p + 4), h = ReadI32(p + 8);
  if (!PowerOfTwoInRange(w) || !PowerOfTwoInRange(h)) {
    LogMessage(5, "Font set: texture size %dx%d is not a power of two from %d to %d", w, h, kFontTextureMin,
               kFontTextureMax);
    return false;
  }
  out.width = w;
  out.height = h;
  for (int i = 0; i < kGlyphCount; ++i) {
    const std::int32_t cw = ReadI32(p + 12 + i * 8), ch = ReadI32(p + 16 + i * 8);
    // A cell has to hold at least its two border pixels, and must be narrower than the texture so
    // that it fits at the start of a row.
    if (cw < 2 || ch < 2 || cw >= w || ch > h) {
      LogMessage(5, "Font set: cell %d of character %d does not fit the texture", cw, i + kFirstGlyph);
      return false;
    }
    out.cellWidth[i] = cw;
    out.cellHeight[i] = ch;
  }
  GlyphBox boxes[kGlyphCount];
  if (PlaceGlyphCells(out.cellWidth.data(), out.cellHeight.data(), w, boxes) > h) {
    LogMessage(5, "Font set: the glyph cells do not fit a %dx%d texture", w, h);
    return false;
  }
  std::size_t at = pos + 12 + cellBytes;
  const std::size_t pixels = std::size_t(w) * std::size_t(h);
  // Every pixel takes at least one byte.
  if (size - at < pixels) {
    LogMessage(5, "Font set: pixel codes run past the data");
    return false;
  }
  out.kind.assign(pixels, 2);
  out.intensity.assign(pixels, 0);
  for (std::size_t i = 0; i < pixels; ++i) {
    // The earlier size test covers one byte per pixel only. A glyph pixel takes two, so the end is
    // checked again before each read.
    if (at >= size) {
      LogMessage(5, "Font set: pixel codes run past the data");
      out = FontImage{};
      return false;
    }
    const std::uint8_t code = data[at++];
    if (code == 0) {
      if (at >= size) {
        LogMessage(5, "Font set: pixel codes run past the data");
        out = FontImage{};
        return false;
      }
      out.kind[i] = 0;
      out.intensity[i] = data[at++];
    } else if (code == 1 || code == 2) {
      out.kind[i] = code;
    } else {
      LogMessage(5, "Font set: unknown pixel code %d", int(code));
      out = FontImage{};
      return false;
    }
  }
  // The position moves only after a complete font; on failure the caller's value is unchanged.
  pos = at;
  return true;
}

// Fonts read before a bad one stay in `out`, so the array is complete only when this returns true.
// Bytes after the last font are not looked at.
bool ReadFontSet(const std::uint8_t* data, std::size_t size, std::array<FontImage, kFontCount>& out) {
  std::size_t pos = 0;
  for (int i = 0; i < kFontCount; ++i)
    if (!ReadFontImage(data, size, pos, out[i])) {
      LogMessage(5, "Font set: font %d of %d is missing or damaged", i, kFontCount);
      return false;
    }
  return true;
}

void WriteFontImage(const FontImage& font, std::vector<std::uint8_t>& out) {
  PutI32(out, font.flags);
  PutI32(out, font.width);
  PutI32(out, font.height);
  for (int i = 0; i < kGlyphCount; ++i) {
    PutI32(out, font.cellWidth[i]);
    PutI32(out, font.cellHeight[i]);
  }
  const std::size_t pixels = std::size_t(font.width) * std::size_t(font.height);
  for (std::size_t i = 0; i < pixels; ++i) {
    // Pixels absent from the arrays are written as empty, or as intensity 0, so the number of
    // codes always agrees with the size in the header.
    const std::uint8_t k = i < font.kind.size() ? font.kind[i] : 2;
    out.push_back(k);
    if (k == 0) out.push_back(i < font.intensity.size() ? font.intensity[i] : 0);
  }
}

// The set chosen is not the one named after the width: 1280 gets "Fonts_1152.fnt" and 1920 gets
// "Fonts_1280.fnt".
const char* FontSetMemberFor(int screenWidth) {
  if (screenWidth <= 1152) return "Fonts_1024.fnt";
  if (screenWidth <= 1280) return "Fonts_1152.fnt";
  return "Fonts_1280.fnt";
}
