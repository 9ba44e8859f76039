// Font sets: the members "Fonts_1024.fnt", "Fonts_1152.fnt" and
// "Fonts_1280.fnt" of the "Fonts" pack, each the eleven glyph-texture fonts
// one after another (little-endian):
//   int32 flags, int32 texture width, int32 texture height;
//   224 cells for characters 32..255: int32 cell width, int32 cell height;
//   width x height pixel codes, rows from the top: 0 + intensity byte (glyph),
//   1 (outline), 2 (empty).
// Cell positions are not stored: writer and reader lay the cells out by the
// same rule (PlaceGlyphCells).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

// The eleven fonts by index.
enum : int {
  fsTinyFont = 0,
  fsSmallFont = 1,
  fsMediumFont = 2,
  fsLargeFont = 3,
  fsHugeFont = 4,
  fsBold = 5,
  fsSmallBold = 6,
  fsSmallFontFramed = 7,
  fsMediumFontFramed = 8,
  fsLargeFontFramed = 9,
  fsHugeFontFramed = 10,
};
inline constexpr int kFontCount = 11;
inline constexpr int kFirstGlyph = 32;
inline constexpr int kGlyphCount = 224;  // characters 32..255

// Font flags.
enum : int { kFontBold = 1, kFontItalic = 2, kFontFramed = 4 };

// Glyph textures are powers of two within these bounds.
inline constexpr int kFontTextureMin = 16;
inline constexpr int kFontTextureMax = 4096;

struct GlyphBox {
  int x = 0, y = 0, w = 0, h = 0;
};

// One font of a set, as stored.
struct FontImage {
  int flags = 0;
  int width = 0, height = 0;
  std::array<std::int32_t, kGlyphCount> cellWidth{};
  std::array<std::int32_t, kGlyphCount> cellHeight{};
  std::vector<std::uint8_t> kind;       // per pixel: 0 glyph, 1 outline, 2 empty
  std::vector<std::uint8_t> intensity;  // per pixel: coverage of glyph pixels

  bool Framed() const { return (flags & kFontFramed) != 0; }
};

// Lays the cells out: pen x and row top start at 0; for each cell the row
// height grows to it, a cell that reaches the right edge (width + x + 1 >=
// texture width) starts a new row, its box is x..x + width, y..y + height,
// and x moves on by width + 3. Returns the lowest box bottom.
int PlaceGlyphCells(const std::int32_t* widths, const std::int32_t* heights, int textureWidth, GlyphBox* boxes);

// The glyph's rectangle in texels: the box inset by one pixel on every side,
// or the whole box for framed fonts (whose outline lies in that pixel).
GlyphBox GlyphRect(const GlyphBox& box, bool framed);

// Reads one font at `pos` and moves `pos` past it. Every size is checked
// against the rules above and against the bytes left; false (logged) refuses it.
bool ReadFontImage(const std::uint8_t* data, std::size_t size, std::size_t& pos, FontImage& out);
// All eleven fonts of a set member; false (logged) when any is bad or missing.
bool ReadFontSet(const std::uint8_t* data, std::size_t size, std::array<FontImage, kFontCount>& out);

void WriteFontImage(const FontImage& font, std::vector<std::uint8_t>& out);

// The member name of a set: "Fonts_" + name + ".fnt".
// The member the game loads for a screen width: up to 1152 "Fonts_1024.fnt",
// up to 1280 "Fonts_1152.fnt", wider "Fonts_1280.fnt".
const char* FontSetMemberFor(int screenWidth);
