/*
 * Turns the font maker's text into the bytes of font-set members. ParseFontMaker checks the text
 * and yields one block per RESOLUTION section; MakeFontSet then takes a block, has RasteriseFont
 * draw each listed font into a fresh image and appends that image with WriteFontImage. The cells
 * are placed by PlaceGlyphCells, the same routine the reader uses, so the positions never need
 * storing. Failures come back as false with a text in `error`.
 */
#include "render/FontMaker.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/Log.h"
#include "core/TextReader.h"
#include "platform/font/Font.h"
#include "platform/text/Encoding.h"

namespace {

// "BOLD+FRAMED", "5", "BOLD|ITALIC".
bool ParseFlags(const std::string& token, int& flags) {
  flags = 0;
  std::size_t start = 0;
  // The bound includes token.size() so that an empty last part is still looked at: "BOLD+" gives
  // "BOLD" and then "", which is refused, as is an empty token.
  while (start <= token.size()) {
    std::size_t end = token.find_first_of("+|", start);
    if (end == std::string::npos) end = token.size();
    const std::string part = token.substr(start, end - start);
    if (part == "BOLD") {
      flags |= kFontBold;
    } else if (part == "ITALIC") {
      flags |= kFontItalic;
    } else if (part == "FRAMED") {
      flags |= kFontFramed;
    } else {
      int v = 0;
      auto r = std::from_chars(part.data(), part.data() + part.size(), v);
      // The number must fill the whole part and lie within the three flag bits. Parts are combined
      // by OR, so "5" means bold and framed, and "1|ITALIC" gives 3.
      if (part.empty() || r.ec != std::errc() || r.ptr != part.data() + part.size() || v < 0 || v > 7) return false;
      flags |= v;
    }
    start = end + 1;
  }
  return true;
}

}  // namespace

// Stops at the first mistake. Blocks completed before it are still in the vector then, so the
// result should be used only when this returns true.
bool ParseFontMaker(TextReader& reader, std::vector<FontMakerBlock>& blocks, std::string& error) {
  blocks.clear();
  while (!reader.AtEnd()) {
    const std::string word = reader.ReadToken();
    if (word.empty()) break;
    if (word != "RESOLUTION") {
      error = "expected RESOLUTION, found '" + word + "'";
      return false;
    }
    FontMakerBlock block;
    block.name = reader.ReadToken();
    // The name becomes part of a member name, so path separators, colons and dots are kept out of
    // it.
    if (block.name.empty() || block.name.find_first_of("\\/:.") != std::string::npos) {
      error = "bad set name '" + block.name + "'";
      return false;
    }
    for (;;) {
      const std::string key = reader.ReadToken();
      // An empty token is neither END nor Font, so it ends in the error below instead of looping.
      if (key == "END") break;
      if (key != "Font") {
        error = "set " + block.name + ": expected Font or END, found '" + key + "'";
        return false;
      }
      FontSpec spec;
      spec.face = reader.ReadQuoted();
      spec.size = reader.ReadFloat();
      const std::string flags = reader.ReadToken();
      // The size test is written as a negated range so that NaN, which fails both comparisons, is
      // refused too.
      if (spec.face.empty() || !(spec.size >= 2.0f && spec.size <= 200.0f) || !ParseFlags(flags, spec.flags)) {
        error = "set " + block.name + ": bad Font line for '" + spec.face + "'";
        return false;
      }
      block.fonts.push_back(spec);
    }
    // The position of a Font line is the font's index in the set, so a missing or extra line would
    // shift the ones after it.
    if (int(block.fonts.size()) != kFontCount) {
      error = "set " + block.name + " lists " + std::to_string(block.fonts.size()) + " fonts, not " +
              std::to_string(kFontCount);
      return false;
    }
    blocks.push_back(std::move(block));
  }
  if (blocks.empty()) {
    error = "no RESOLUTION block";
    return false;
  }
  return true;
}

// The lines of each block follow the index order of the enum in FontSet.h. Reordering them gives
// the game's fonts each other's faces without any error, since only their number is checked.
const char* DefaultFontMakerText() {
  // Plain sans faces read well at small sizes; the narrow bold face gives
  // headings and framed labels the stencilled look of field equipment.
  return "// Tiny, Small, Medium, Large, Huge, Bold, SmallBold,\r\n"
         "// SmallFramed, MediumFramed, LargeFramed, HugeFramed\r\n"
         "RESOLUTION 1024\r\n"
         "Font \"DejaVu Sans\" 6.5 0\r\n"
         "Font \"DejaVu Sans\" 7.5 0\r\n"
         "Font \"DejaVu Sans\" 9 0\r\n"
         "Font \"DejaVu Sans\" 11 0\r\n"
         "Font \"Liberation Sans Narrow\" 16 BOLD\r\n"
         "Font \"DejaVu Sans\" 8 BOLD\r\n"
         "Font \"DejaVu Sans\" 7 BOLD\r\n"
         "Font \"DejaVu Sans\" 7.5 FRAMED\r\n"
         "Font \"DejaVu Sans\" 9 BOLD+FRAMED\r\n"
         "Font \"Liberation Sans Narrow\" 13 BOLD+FRAMED\r\n"
         "Font \"Liberation Sans Narrow\" 18 BOLD+FRAMED\r\n"
         "END\r\n"
         "RESOLUTION 1152\r\n"
         "Font \"DejaVu Sans\" 7 0\r\n"
         "Font \"DejaVu Sans\" 8.5 0\r\n"
         "Font \"DejaVu Sans\" 10 0\r\n"
         "Font \"DejaVu Sans\" 12.5 0\r\n"
         "Font \"Liberation Sans Narrow\" 18 BOLD\r\n"
         "Font \"DejaVu Sans\" 9 BOLD\r\n"
         "Font \"DejaVu Sans\" 8 BOLD\r\n"
         "Font \"DejaVu Sans\" 8.5 FRAMED\r\n"
         "Font \"DejaVu Sans\" 10 BOLD+FRAMED\r\n"
         "Font \"Liberation Sans Narrow\" 14.5 BOLD+FRAMED\r\n"
         "Font \"Liberation Sans Narrow\" 20 BOLD+FRAMED\r\n"
         "END\r\n"
         "RESOLUTION 1280\r\n"
         "Font \"DejaVu Sans\" 8 0\r\n"
         "Font \"DejaVu Sans\" 9.5 0\r\n"
         "Font \"DejaVu Sans\" 11 0\r\n"
         "Font \"DejaVu Sans\" 14 0\r\n"
         "Font \"Liberation Sans Narrow\" 20 BOLD\r\n"
         "Font \"DejaVu Sans\" 10 BOLD\r\n"
         "Font \"DejaVu Sans\" 9 BOLD\r\n"
         "Font \"DejaVu Sans\" 9.5 FRAMED\r\n"
         "Font \"DejaVu Sans\" 11 BOLD+FRAMED\r\n"
         "Font \"Liberation Sans Narrow\" 16 BOLD+FRAMED\r\n"
         "Font \"Liberation Sans Narrow\" 22 BOLD+FRAMED\r\n"
         "END\r\n";
}

// On failure `out` is not a usable font: it may already hold flags and cell sizes, but no pixels.
bool RasteriseFont(const FontSpec& spec, FontImage& out, std::string& error) {
  out = FontImage{};
  // Points become pixels at 96 dots per inch, rounded to the nearest: 9 points give 12 pixels, and
  // 8.5 give 11.33, so 11.
  const int pixelHeight = int(std::lround(spec.size * 96.0f / 72.0f));
  auto face = plat::font::Face::Open(spec.face, pixelHeight, spec.flags & kFontBold, spec.flags & kFontItalic);
  if (!face) {
    error = "cannot open font '" + spec.face + "'";
    return false;
  }
  out.flags = spec.flags;
  char32_t cps[kGlyphCount];
  for (int i = 0; i < kGlyphCount; ++i) {
    cps[i] = plat::text::Cp1251ToCodepoint(static_cast<unsigned char>(i + kFirstGlyph));
    // The extra 2 leaves one pixel on each side of the character, which is where a framed font's
    // outline goes.
    out.cellWidth[i] = face->Advance(cps[i]) + 2;
    out.cellHeight[i] = face->Height() + 2;
  }
  GlyphBox boxes[kGlyphCount];
  int w = 256, h = 256;
  // A new width changes where rows break, so all cells are placed again after each doubling. The
  // sizes run 256x256, 256x512, 512x512 and so on; the loop ends when the lowest box fits or a
  // side passes the limit.
  while (PlaceGlyphCells(out.cellWidth.data(), out.cellHeight.data(), w, boxes) > h) {
    if (w < h)
      w *= 2;
    else
      h *= 2;
    if (w > kFontTextureMax || h > kFontTextureMax) {
      error = "font '" + spec.face + "' does not fit a " + std::to_string(kFontTextureMax) + " texture";
      return false;
    }
  }
  out.width = w;
  out.height = h;
  const std::size_t pixels = std::size_t(w) * std::size_t(h);
  std::vector<std::uint8_t> glyph(pixels, 0), outline(pixels, 0);
  const bool framed = out.Framed();
  for (int i = 0; i < kGlyphCount; ++i) {
    const GlyphBox& b = boxes[i];
    // The pen starts one pixel inside the box on both axes, matching the border added to the cell
    // size.
    const int penX = b.x + 1, baseline = b.y + 1 + face->Ascent();
    // The outline is the character drawn at its eight neighbouring offsets, into a buffer of its
    // own so that it can't mix with the glyph's coverage.
    if (framed)
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
          if (dx || dy) face->Draw(cps[i], outline.data(), w, penX + dx, baseline + dy, b.x, b.y, b.w, b.h);
    face->Draw(cps[i], glyph.data(), w, penX, baseline, b.x, b.y, b.w, b.h);
  }
  // Pixels start as empty. The glyph wins wherever both buffers are set, and an outline pixel
  // keeps intensity 0 because its coverage is not stored.
  out.kind.assign(pixels, 2);
  out.intensity.assign(pixels, 0);
  for (std::size_t i = 0; i < pixels; ++i) {
    if (glyph[i]) {
      out.kind[i] = 0;
      out.intensity[i] = glyph[i];
    } else if (outline[i]) {
      out.kind[i] = 1;
    }
  }
  return true;
}

// The fonts are written in list order with nothing between them, as ReadFontSet expects. After a
// failure `member` is empty, so a half-made set can't be saved by mistake.
bool MakeFontSet(const FontMakerBlock& block, std::vector<std::uint8_t>& member, std::string& error) {
  member.clear();
  if (int(block.fonts.size()) != kFontCount) {
    error = "set " + block.name + " does not list " + std::to_string(kFontCount) + " fonts";
    return false;
  }
  for (const FontSpec& spec : block.fonts) {
    FontImage font;
    if (!RasteriseFont(spec, font, error)) {
      member.clear();
      return false;
    }
    WriteFontImage(font, member);
  }
  return true;
}
