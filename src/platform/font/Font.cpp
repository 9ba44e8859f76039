/*
 * Turns a family name and a pixel height into an open FreeType face, then measures and draws
 * single characters from it. Open lets fontconfig pick the file and decides which styles have to
 * be synthesised; Advance, Advance64 and Draw then go through Load, which leaves the finished
 * glyph in the face's one glyph slot. That slot is shared, so each load overwrites the glyph
 * before it. Both libraries start on first use, and failures go to one replaceable log hook.
 */
#include "platform/font/Font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <cstdio>

namespace plat::font {
namespace {

void DefaultLog(int level, const char* text) { std::fprintf(stderr, "font[%d]: %s\n", level, text); }
LogHook gLog = DefaultLog;

void Log(int level, const std::string& text) { gLog(level, text.c_str()); }

// Started once on first use; a failed start is kept as null, so Open refuses from then on instead
// of trying again.
FT_Library Library() {
  static FT_Library lib = [] {
    FT_Library l = nullptr;
    if (FT_Init_FreeType(&l) != 0) l = nullptr;
    return l;
  }();
  return lib;
}

// Fontconfig keeps its parsed configuration until told to let go; letting go
// at exit keeps leak checkers quiet (a second FcFini elsewhere is harmless).
struct FontconfigUse {
  bool up = FcInit() == FcTrue;
  ~FontconfigUse() {
    if (up) FcFini();
  }
};

bool Fontconfig() {
  static FontconfigUse use;
  return use.up;
}

// Takes the first value of the property. The string belongs to the pattern, so it is copied out
// before the caller destroys the pattern.
std::string PatternString(FcPattern* p, const char* object) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, 0, &s) == FcResultMatch && s) return reinterpret_cast<const char*>(s);
  return {};
}

}  // namespace

void SetLogHook(LogHook hook) { gLog = hook ? hook : DefaultLog; }
LogHook LogHookInUse() { return gLog; }

std::unique_ptr<Face> Face::Open(const std::string& family, int pixelHeight, bool bold, bool italic) {
  if (pixelHeight <= 0 || pixelHeight > 512) {
    Log(5, "font " + family + ": pixel height " + std::to_string(pixelHeight) + " out of range");
    return nullptr;
  }
  if (!Library() || !Fontconfig()) {
    Log(5, "FreeType or fontconfig is not available");
    return nullptr;
  }
  FcPattern* pat = FcPatternCreate();
  FcPatternAddString(pat, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcPatternAddInteger(pat, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
  FcPatternAddInteger(pat, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
  FcPatternAddBool(pat, FC_SCALABLE, FcTrue);
  // Both substitutions must come before the match: the first applies the configured aliases and
  // fallback families, the second fills in the properties that the pattern leaves open.
  FcConfigSubstitute(nullptr, pat, FcMatchPattern);
  FcDefaultSubstitute(pat);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, pat, &result);
  FcPatternDestroy(pat);
  if (!match) {
    Log(5, "no font matches " + family);
    return nullptr;
  }
  std::unique_ptr<Face> f(new Face);
  f->file_ = PatternString(match, FC_FILE);
  const std::string matched = PatternString(match, FC_FAMILY);
  // These values stand when the match does not state the property, so a file of unknown weight
  // counts as regular.
  int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
  FcPatternGetInteger(match, FC_INDEX, 0, &index);
  FcPatternGetInteger(match, FC_WEIGHT, 0, &weight);
  FcPatternGetInteger(match, FC_SLANT, 0, &slant);
  FcPatternDestroy(match);
  if (f->file_.empty()) {
    Log(5, "no font file for " + family);
    return nullptr;
  }
  // A substitute is accepted and only noted, at level 4 rather than the 5 of the failures.
  if (matched != family) Log(4, "font " + family + " is not installed; using " + matched);
  FT_Face face = nullptr;
  if (FT_New_Face(Library(), f->file_.c_str(), index, &face) != 0 || !face) {
    Log(5, "cannot open font file " + f->file_);
    return nullptr;
  }
  // From here the Face owns the handle, so the early return below releases it through the
  // destructor.
  f->face_ = face;
  if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(pixelHeight)) != 0) {
    Log(5, "font " + f->file_ + " has no size " + std::to_string(pixelHeight));
    return nullptr;
  }
  FT_Select_Charmap(face, FT_ENCODING_UNICODE);
  // A demibold file passes for bold; only lighter ones are emboldened. Likewise an oblique file
  // passes for italic, and only an upright one is slanted.
  f->emboldenSynth_ = bold && weight < FC_WEIGHT_DEMIBOLD;
  f->slantSynth_ = italic && slant == FC_SLANT_ROMAN;
  // FreeType metrics are in 1/64 pixel, and adding 63 rounds up: an ascender of 912 (14.25 pixels)
  // gives 975 >> 6 = 15. The descender is negative below the baseline, hence the sign change.
  f->ascent_ = int((face->size->metrics.ascender + 63) >> 6);
  f->descent_ = int((-face->size->metrics.descender + 63) >> 6);
  if (f->ascent_ <= 0 || f->descent_ < 0) {
    // Broken metrics: fall back on the em height.
    f->ascent_ = pixelHeight;
    f->descent_ = pixelHeight / 4;
  }
  return f;
}

Face::~Face() {
  if (face_) FT_Done_Face(static_cast<FT_Face>(face_));
}

// Glyph index 0 means that the face lacks the character; U+FFFD is then tried in its place. The
// styles are applied here, because emboldening also widens the advance and measuring must agree
// with drawing.
bool Face::Load(char32_t cp) {
  auto face = static_cast<FT_Face>(face_);
  FT_UInt glyph = FT_Get_Char_Index(face, FT_ULong(cp));
  if (!glyph && cp != 0xFFFD) glyph = FT_Get_Char_Index(face, 0xFFFD);
  if (!glyph) return false;
  // Embedded bitmaps are refused so that the slot holds an outline, which slanting and emboldening
  // work on.
  if (FT_Load_Glyph(face, glyph, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0) return false;
  if (slantSynth_) FT_GlyphSlot_Oblique(face->glyph);
  if (emboldenSynth_) FT_GlyphSlot_Embolden(face->glyph);
  return true;
}

int Face::Advance(char32_t cp) {
  if (!Load(cp)) return 0;
  // Rounds to the nearest pixel: 480 (7.5 pixels) gives 8, 479 gives 7.
  return int((static_cast<FT_Face>(face_)->glyph->advance.x + 32) >> 6);
}

int Face::Advance64(char32_t cp) {
  if (!Load(cp)) return 0;
  return int(static_cast<FT_Face>(face_)->glyph->advance.x);
}

int Face::Kerning64(char32_t left, char32_t right) {
  auto face = static_cast<FT_Face>(face_);
  if (!FT_HAS_KERNING(face)) return 0;
  const FT_UInt a = FT_Get_Char_Index(face, FT_ULong(left)), b = FT_Get_Char_Index(face, FT_ULong(right));
  FT_Vector k{};
  // Unlike Load, there is no U+FFFD fallback: a pair with a missing character has no kerning.
  if (!a || !b || FT_Get_Kerning(face, a, b, FT_KERNING_DEFAULT, &k) != 0) return 0;
  return int(k.x);
}

void Face::Draw(char32_t cp, std::uint8_t* canvas, int pitch, int penX, int baseline, int clipX, int clipY, int clipW,
                int clipH) {
  if (!Load(cp)) return;
  FT_GlyphSlot slot = static_cast<FT_Face>(face_)->glyph;
  if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return;
  const FT_Bitmap& bm = slot->bitmap;
  if (bm.pixel_mode != FT_PIXEL_MODE_GRAY) return;
  // bitmap_top counts upwards from the baseline while canvas rows count downwards: baseline 20 and
  // top 12 start the glyph at row 8.
  const int left = penX + slot->bitmap_left, top = baseline - slot->bitmap_top;
  for (int r = 0; r < int(bm.rows); ++r) {
    const int y = top + r;
    if (y < clipY || y >= clipY + clipH) continue;
    const unsigned char* src = bm.buffer + std::ptrdiff_t(r) * bm.pitch;
    for (int c = 0; c < int(bm.width); ++c) {
      const int x = left + c;
      // The clip rectangle is the only bound on the writes below, so it must lie inside the
      // canvas.
      if (x < clipX || x >= clipX + clipW) continue;
      std::uint8_t& d = canvas[std::size_t(y) * std::size_t(pitch) + std::size_t(x)];
      d = std::max<std::uint8_t>(d, src[c]);
    }
  }
}

}  // namespace plat::font
