/*
 * Checks the bitmap fonts from table to texture. A maker table is parsed into blocks of font
 * descriptions, RasteriseFont turns one description into a FontImage, WriteFontImage appends it to
 * a byte buffer, and ReadFontImage or ReadFontSet takes it back. The tests get glyph positions
 * from the cell sizes through PlaceGlyphCells, so its row rule decides where in the texture a
 * glyph is looked for.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/TextReader.h"
#include "render/FontMaker.h"
#include "render/FontSet.h"

namespace {

// A small font: every cell w x h, a 64 x 256 texture with a diagonal of glyph pixels.
FontImage SmallFont(int flags, int w = 4, int h = 6) {
  FontImage f;
  f.flags = flags;
  f.width = 64;
  f.height = 256;
  f.cellWidth.fill(w);
  f.cellHeight.fill(h);
  // Pixel kinds are 0 for the glyph, 1 for the outline and 2 for neither; the single 1 set below
  // makes a round trip carry all three.
  f.kind.assign(64 * 256, 2);
  f.intensity.assign(64 * 256, 0);
  for (int i = 0; i < 64; ++i) {
    f.kind[i * 64 + i] = 0;
    f.intensity[i * 64 + i] = std::uint8_t(i * 4);
  }
  f.kind[5] = 1;
  return f;
}

TEST(FontSet, PlacementFollowsTheRowRule) {
  std::int32_t w[kGlyphCount], h[kGlyphCount];
  for (int i = 0; i < kGlyphCount; ++i) w[i] = 10, h[i] = 12;
  w[1] = 20;
  GlyphBox boxes[kGlyphCount];
  const int bottom = PlaceGlyphCells(w, h, 64, boxes);
  EXPECT_EQ(boxes[0].x, 0);
  EXPECT_EQ(boxes[1].x, 13);  // 10 + 3
  EXPECT_EQ(boxes[2].x, 36);  // 13 + 20 + 3
  EXPECT_EQ(boxes[3].x, 49);
  // x = 62: 10 + 62 + 1 >= 64, so the fifth cell opens the second row.
  EXPECT_EQ(boxes[4].x, 0);
  // Rows are a cell's height plus one apart: 12 + 1.
  EXPECT_EQ(boxes[4].y, 13);
  EXPECT_EQ(bottom, boxes[kGlyphCount - 1].y + 12);
  // Insets: one pixel each side, unless framed.
  GlyphBox r = GlyphRect(boxes[1], false);
  EXPECT_EQ(r.x, 14);
  EXPECT_EQ(r.w, 18);
  EXPECT_EQ(GlyphRect(boxes[1], true).w, 20);
}

TEST(FontSet, WriteReadRoundTripOfElevenFonts) {
  std::vector<std::uint8_t> bytes;
  // Just one font is framed, so finding its flag at index 10 also shows that the order is kept.
  for (int i = 0; i < kFontCount; ++i) WriteFontImage(SmallFont(i == fsHugeFontFramed ? kFontFramed : 0), bytes);
  std::array<FontImage, kFontCount> fonts;
  ASSERT_TRUE(ReadFontSet(bytes.data(), bytes.size(), fonts));
  const FontImage want = SmallFont(kFontFramed);
  EXPECT_EQ(fonts[10].flags, kFontFramed);
  EXPECT_EQ(fonts[10].kind, want.kind);
  EXPECT_EQ(fonts[10].intensity, want.intensity);
  EXPECT_EQ(fonts[3].cellWidth, want.cellWidth);
  // Ten fonts are not a set.
  std::vector<std::uint8_t> ten;
  for (int i = 0; i < 10; ++i) WriteFontImage(SmallFont(0), ten);
  EXPECT_FALSE(ReadFontSet(ten.data(), ten.size(), fonts));
}

TEST(FontSet, BadFontsAreRefused) {
  std::vector<std::uint8_t> good;
  WriteFontImage(SmallFont(0), good);
  std::size_t pos = 0;
  FontImage f;
  ASSERT_TRUE(ReadFontImage(good.data(), good.size(), pos, f));
  EXPECT_EQ(pos, good.size());
  auto put = [](std::vector<std::uint8_t>& b, std::size_t at, std::int32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = std::uint8_t(std::uint32_t(v) >> (8 * i));
  };
  // Offsets into the written font: width at 4, height at 8, cell sizes from 12, all little-endian
  // 32-bit. A height of 128 fails because nine cells fit a row and rows are 7 apart: 18 rows hold
  // 162 cells, fewer than there are glyphs.
  struct Case {
    const char* what;
    std::size_t at;
    std::int32_t value;
  } cases[] = {
      {"width not a power of two", 4, 100},
      {"width too small", 4, 8},
      {"height too large", 8, 8192},
      {"cells do not fit", 8, 128},
      {"negative height", 8, -64},
      {"cell wider than texture", 12, 64},
      {"empty cell", 16, 0},
  };
  for (const auto& c : cases) {
    auto bad = good;
    put(bad, c.at, c.value);
    pos = 0;
    EXPECT_FALSE(ReadFontImage(bad.data(), bad.size(), pos, f)) << c.what;
    // A refused font leaves pos where it was, so the caller still knows where that font began.
    EXPECT_EQ(pos, 0u) << c.what;
  }
  auto badCode = good;
  // The 12-byte header and two 32-bit sizes per glyph come first, so this spoils the fourth byte
  // after them.
  badCode[12 + kGlyphCount * 8 + 3] = 7;
  pos = 0;
  EXPECT_FALSE(ReadFontImage(badCode.data(), badCode.size(), pos, f));
  // Cut off before anything, one byte short of the header, inside the cell sizes, and one byte
  // short of the end.
  for (std::size_t n : {std::size_t(0), std::size_t(11), std::size_t(500), good.size() - 1}) {
    pos = 0;
    EXPECT_FALSE(ReadFontImage(good.data(), n, pos, f)) << n;
  }
}

TEST(FontSet, MemberChosenByScreenWidth) {
  struct {
    int width;
    const char* member;
  } cases[] = {{800, "Fonts_1024.fnt"},  {1024, "Fonts_1024.fnt"}, {1152, "Fonts_1024.fnt"},
               {1200, "Fonts_1152.fnt"}, {1280, "Fonts_1152.fnt"}, {1600, "Fonts_1280.fnt"}};
  // The step comes above the limit: 1152 still takes the 1024 set, and 1200 the next.
  for (const auto& c : cases) EXPECT_STREQ(FontSetMemberFor(c.width), c.member) << c.width;
}

TEST(FontMaker, TableParsesAndBadLinesAreNamed) {
  const std::string def = DefaultFontMakerText();
  TextReader r(def.data(), def.size(), false);
  std::vector<FontMakerBlock> blocks;
  std::string error;
  ASSERT_TRUE(ParseFontMaker(r, blocks, error)) << error;
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocks[0].MemberName(), "Fonts_1024.fnt");
  EXPECT_EQ(blocks[2].MemberName(), "Fonts_1280.fnt");
  EXPECT_EQ(blocks[0].fonts[fsMediumFontFramed].flags, kFontBold | kFontFramed);

  const char* bad[] = {
      "RESOLUTION 1024 Font \"A\" 8 0 END",                                // one font
      "RESOLUTION 1024 Font \"A\" 8 SHINY END",                            // unknown flag
      "SIZE 1024",                                                         // no block
      "RESOLUTION ..\\x Font \"A\" 8 0 END",                               // name climbs out
      "RESOLUTION 1024 Font \"A\" 0 0 Font \"A\" 8 0 Font \"A\" 8 0 END",  // size 0
  };
  for (const char* text : bad) {
    TextReader b(text, std::strlen(text), false);
    EXPECT_FALSE(ParseFontMaker(b, blocks, error)) << text;
    EXPECT_FALSE(error.empty());
  }
}

TEST(FontMaker, RasterisedFontsReadBackWithGlyphsAndOutlines) {
  FontImage plain, framed;
  std::string error;
  // Needs DejaVu Sans to be available where the tests run.
  ASSERT_TRUE(RasteriseFont({"DejaVu Sans", 9, 0}, plain, error)) << error;
  ASSERT_TRUE(RasteriseFont({"DejaVu Sans", 9, kFontBold | kFontFramed}, framed, error)) << error;
  for (const FontImage* f : {&plain, &framed}) {
    std::vector<std::uint8_t> bytes;
    WriteFontImage(*f, bytes);
    std::size_t pos = 0;
    FontImage back;
    ASSERT_TRUE(ReadFontImage(bytes.data(), bytes.size(), pos, back));
    EXPECT_EQ(back.kind, f->kind);
    // Every cell of one font has the same height; 'W' is wider than 'i'.
    EXPECT_EQ(f->cellHeight['A' - 32], f->cellHeight[0xC0 - 32]);
    // The tables start at the space, so a character's index is its code less 32.
    EXPECT_GT(f->cellWidth['W' - 32], f->cellWidth['i' - 32]);
    EXPECT_GE(f->width, 256);
  }
  auto count = [](const FontImage& f, int kind) {
    int n = 0;
    for (std::uint8_t k : f.kind) n += k == kind;
    return n;
  };
  EXPECT_GT(count(plain, 0), 1000);
  EXPECT_EQ(count(plain, 1), 0);
  EXPECT_GT(count(framed, 1), 1000);
  // Glyph pixels of the letter A lie inside its cell.
  GlyphBox boxes[kGlyphCount];
  // The boxes are worked out again from the sizes alone, so glyph pixels found in the box of A
  // show that RasteriseFont drew by the same row rule.
  PlaceGlyphCells(plain.cellWidth.data(), plain.cellHeight.data(), plain.width, boxes);
  const GlyphBox a = boxes['A' - 32];
  int inside = 0;
  for (int y = a.y; y < a.y + a.h; ++y)
    for (int x = a.x; x < a.x + a.w; ++x) inside += plain.kind[std::size_t(y) * plain.width + x] == 0;
  EXPECT_GT(inside, 10);
}

}  // namespace
