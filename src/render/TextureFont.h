// The eleven glyph-texture fonts of the game, loaded from the set member of
// the "Fonts" pack made for the screen width, and the text measures and
// drawing that use them. A text is Windows-1251; characters 32..255 have
// glyphs, '\n' starts a new line, other control characters are skipped.
// Main thread only.
#pragma once
#include <cstdint>
#include <string>

#include "render/FontSet.h"

namespace plat::d3d {
class Texture;
class VertexBuffer;
}  // namespace plat::d3d
class Texture;

// One text vertex: XYZRHW | DIFFUSE | TEX1 (324), 28 bytes.
struct TextVertex {
  float x, y, z, rhw;
  std::uint32_t colour;
  float u, v;
};
static_assert(sizeof(TextVertex) == 28);

class TextureFont {
 public:
  static constexpr int kBufferVertices = 300;  // 8400 bytes

  TextureFont() = default;
  ~TextureFont();
  TextureFont(const TextureFont&) = delete;
  TextureFont& operator=(const TextureFont&) = delete;

  char faceName[80] = {};
  int pointSize = 0;
  int flags = 0;
  float scale = 1.0f;  // above 1 only when the device needed a smaller glyph texture
  plat::d3d::Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  float glyphs[kGlyphCount][4] = {};  // left, top, right, bottom texture coordinates

  // Makes the glyph texture from a stored font; false (logged) when the
  // device cannot make it.
  bool LoadFromData(const FontImage& image);
  void InvalidateDeviceObjects();
  // Draws at once with the text states applied (the overlay's flush).
  void DrawText(float x, float y, std::uint32_t colour, const char* text);
  const float* Glyph(unsigned char c) const { return glyphs[c - kFirstGlyph]; }

  // Shared by all fonts: the vertex buffer and the saved and text blocks.
  static bool RestoreShared();
  static void InvalidateShared();
  static void ApplyTextStates();
};

// Loads the set for gRender.screenWidth; 0 on success. A missing member, a
// damaged font or a glyph texture the device cannot make gives a non-zero
// result (logged); the fonts loaded so far stay usable.
int LoadFonts();
void FreeFonts();
// The font of an index 0..10, or null (not loaded, or no such index).
TextureFont* GetFont(int index);

int GetTextWidth(const char* text, int font);
int GetTextHeight(const char* text, int font);
// The text, or its longest prefix followed by "..." that stays narrower than maxWidth.
std::string EllipsizeText(const char* text, int font, int maxWidth);
// Copies the glyphs, coloured, into level 0 of the texture from pixel (x, y),
// clipped to the texture; then pins it.
void RenderTextToTexture(int x, int y, const char* text, std::uint32_t colour, Texture* texture, int font);
