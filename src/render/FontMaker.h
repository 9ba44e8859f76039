// The font maker: rasterises the eleven fonts of each screen-width set from
// outline fonts (through platform/font) into font-set members. A developer
// tool (sqtool fonts); the game itself only loads the sets.
//
// "FontMaker.ini" (plain keyword text) lists blocks:
//   RESOLUTION 1024
//   Font "DejaVu Sans" 8 0          (eleven lines: face, point size, flags)
//   ...
//   END
// with the flag constants BOLD 1, ITALIC 2, FRAMED 4 (joined with + or |).
#pragma once
#include <string>
#include <vector>

#include "render/FontSet.h"

class TextReader;

struct FontSpec {
  std::string face;
  float size = 0;  // points at 96 dots per inch
  int flags = 0;
};

struct FontMakerBlock {
  std::string name;  // the set member is "Fonts_" + name + ".fnt"
  std::vector<FontSpec> fonts;
  std::string MemberName() const { return "Fonts_" + name + ".fnt"; }
};

// The blocks of a maker file; false with `error` when a block is malformed.
bool ParseFontMaker(TextReader& reader, std::vector<FontMakerBlock>& blocks, std::string& error);
// The project's own table: free faces that suit the game's interface.
const char* DefaultFontMakerText();

// One font: cells are the characters' advance and line height plus 2 each
// way, laid out in a texture that starts at 256 x 256 and doubles (width
// while it is smaller than the height, else height) until they fit.
bool RasteriseFont(const FontSpec& spec, FontImage& out, std::string& error);
// The eleven fonts of a block as the bytes of its set member.
bool MakeFontSet(const FontMakerBlock& block, std::vector<std::uint8_t>& member, std::string& error);
