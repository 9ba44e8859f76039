// The rendering core as the windows use it: pictures through the texture
// cache, sprites and texts queued into the 2D overlay, text measuring, and
// the pictures that windows compose themselves. Everything goes through one
// replaceable object so that window tests can record what is drawn and
// measure with a fixed font; the default forwards to the rendering core.
#pragma once
#include <cstdint>
#include <string>

#include "render/ScreenScale.h"

class Texture;

// A rectangle of a picture in texels: left, right, top, bottom.
struct SpriteRect {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// What the hit test needs to know of a picture.
struct PictureInfo {
  float width = 0, height = 0;     // display size
  float scaleX = 1, scaleY = 1;    // display scale
  bool subPicture = false;         // a rectangle of a master texture
  float originX = 0, originY = 0;  // its top-left corner in the master
};

// Texel formats the hit test understands; anything else counts as a miss.
enum class TexelFormat { kOther, kA8R8G8B8, kA4R4G4B4 };

class UiRenderer {
 public:
  virtual ~UiRenderer() = default;

  // ---- pictures ----
  // "bmp\" + folder + name through the texture cache, black colour key.
  virtual Texture* LoadBmpTexture(const char* name, const char* folder);
  virtual Texture* LoadTexture(const char* name, const char* mask, bool blackKey, int limit);
  virtual bool Info(const Texture* t, PictureInfo* out);
  // One texel of level 0 of the texture that holds the picture (the master's
  // for a sub-picture), read from its copy in memory. False outside it.
  virtual bool ReadTexel(Texture* t, int x, int y, TexelFormat* format, std::uint32_t* value);
  // A picture the window composes itself (pinned, owned by the caller).
  virtual Texture* CreateBlank(int width, int height);
  virtual void FreeBlank(Texture* t);
  virtual void ClearTexture(Texture* t);
  // Copies w x h texels from (sx, sy) of src to (dx, dy) of dst.
  virtual void CopyTextureRect(Texture* dst, const Texture* src, int sx, int sy, int dx, int dy, int w, int h);
  virtual void RenderTextToTexture(Texture* t, int x, int y, const char* text, int font, std::uint32_t colour);
  // Drops the device textures not drawn in the last frames.
  virtual void PurgeUnused();

  // ---- 2D overlay ----
  virtual void DrawSprite(Texture* t, float x, float y);
  virtual void DrawSpriteRect(Texture* t, const SpriteRect& r, float x, float y);
  virtual void DrawSpriteScaled(Texture* t, float x, float y, float sx, float sy);
  // A rectangle of the picture (texels) drawn at a scale.
  virtual void DrawSpriteRectScaled(Texture* t, const SpriteRect& r, float x, float y, float sx, float sy);
  virtual void DrawSpriteAngle(Texture* t, float x, float y, float angle);
  virtual void DrawSpriteRectAngle(Texture* t, const SpriteRect& r, float x, float y, float angle);
  virtual void DrawText2D(int x, int y, const char* text, std::uint32_t colour, int font);

  // ---- text ----
  virtual int GetTextWidth(const char* text, int font);
  virtual int GetTextHeight(const char* text, int font);
  // The text, or its longest prefix that fits with "..." appended.
  virtual std::string EllipsizeText(const char* text, int font, int maxWidth);
};

// The renderer in use (never null); tests replace it, null restores the default.
UiRenderer& UiRender();
void SetUiRenderer(UiRenderer* r);

// Screen size and the 800 x 600 design-space scales: render/ScreenScale.h.

// Display size of a picture, 0 for none.
float PictureWidth(const Texture* t);
float PictureHeight(const Texture* t);
