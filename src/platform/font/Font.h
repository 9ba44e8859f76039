// Outline fonts for the font maker: a face name is resolved through
// fontconfig (so "DejaVu Sans" finds the installed file, or the nearest
// substitute) and glyphs are rasterised by FreeType into 8-bit coverage.
// Characters are Unicode code points; callers convert Windows-1251 with
// platform/text/Encoding.h. Main thread only.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

namespace plat::font {

class Face {
 public:
  // The best installed match for the family at a pixel height of the em
  // square. Bold and italic are synthesised when the matched file lacks
  // them. Null (logged through the hook) when nothing usable is found.
  static std::unique_ptr<Face> Open(const std::string& family, int pixelHeight, bool bold, bool italic);
  ~Face();
  Face(const Face&) = delete;
  Face& operator=(const Face&) = delete;

  // The font file that fontconfig chose.
  const std::string& File() const { return file_; }
  // Whole pixels above and below the baseline; Height() = Ascent() + Descent().
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int Height() const { return ascent_ + descent_; }
  // Horizontal advance of the character in whole pixels (0 for a character
  // the face cannot show and has no replacement glyph for).
  int Advance(char32_t cp);
  // The advance and the kerning of a pair in 1/64 pixels, for callers that
  // place glyphs at fractional pens.
  int Advance64(char32_t cp);
  int Kerning64(char32_t left, char32_t right);
  // Adds the glyph's coverage into `canvas` (one byte a pixel, `pitch` bytes
  // a row) with its pen at (penX, baseline), keeping to the clip rectangle
  // [clipX, clipX + clipW) x [clipY, clipY + clipH). Overlaps keep the larger value.
  void Draw(char32_t cp, std::uint8_t* canvas, int pitch, int penX, int baseline, int clipX, int clipY, int clipW,
            int clipH);

 private:
  Face() = default;
  bool Load(char32_t cp);

  void* face_ = nullptr;  // FT_Face
  std::string file_;
  int ascent_ = 0;
  int descent_ = 0;
  bool emboldenSynth_ = false;
  bool slantSynth_ = false;
};

// Messages of the layer (level 5 are faults); by default they go to stderr.
using LogHook = void (*)(int level, const char* text);
void SetLogHook(LogHook hook);
// The hook in use (the layer's own when none was set).
LogHook LogHookInUse();

}  // namespace plat::font
