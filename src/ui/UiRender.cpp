/*
 * Implements the default UiRenderer by passing its calls on to the texture, overlay and font
 * functions of the renderer. Callers reach it through UiRender(), which returns whatever the
 * HookSlot holds, so an installed replacement takes over drawing, measuring and picture sizes
 * together. Most methods only adapt arguments; reading a texel and shortening a text do work of
 * their own.
 */
#include "ui/UiRender.h"

#include "core/HookTable.h"

#include <string>

#include "platform/d3d/Device.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "render/TextureFont.h"

namespace d3d = plat::d3d;

namespace {

// The texture that holds a picture's texels: the master of a sub-picture.
Texture* Owner(Texture* t) {
  while (t && t->subPicture && t->master) t = t->master;
  // Null stays null, and a sub-picture without a master is returned as it is.
  return t;
}

}  // namespace

UiRenderer& UiRender() { return HookSlot<UiRenderer>::Get(); }

void SetUiRenderer(UiRenderer* r) { HookSlot<UiRenderer>::Set(r); }

// Asks the renderer in use rather than the texture, so a replacement decides the size too. Null or
// a failed query gives 0.
float PictureWidth(const Texture* t) {
  PictureInfo info;
  return t && UiRender().Info(t, &info) ? info.width : 0.0f;
}

float PictureHeight(const Texture* t) {
  PictureInfo info;
  return t && UiRender().Info(t, &info) ? info.height : 0.0f;
}

// ---- pictures ----

Texture* UiRenderer::LoadBmpTexture(const char* name, const char* folder) {
  // The leading "::" picks the global function; without it the method would call itself.
  return ::LoadBmpTexture(name ? name : "", folder ? folder : "");
}

Texture* UiRenderer::LoadTexture(const char* name, const char* mask, bool blackKey, int limit) {
  return ::LoadTexture(name ? name : "", mask ? mask : "", blackKey, limit);
}

bool UiRenderer::Info(const Texture* t, PictureInfo* out) {
  if (!t) return false;
  out->width = t->displayWidth;
  out->height = t->displayHeight;
  out->scaleX = t->scaleX;
  out->scaleY = t->scaleY;
  out->subPicture = t->subPicture;
  out->originX = t->left;
  out->originY = t->top;
  return true;
}

// Reads one texel of the top level. For a sub-picture x and y count in the master's surface: its
// own left and top are not added here.
bool UiRenderer::ReadTexel(Texture* t, int x, int y, TexelFormat* format, std::uint32_t* value) {
  Texture* owner = Owner(t);
  d3d::Texture* dev = owner ? owner->GetDeviceTexture() : nullptr;
  d3d::D3DSURFACE_DESC desc{};
  if (!dev || d3d::Failed(dev->GetLevelDesc(0, &desc))) return false;
  // The signs are tested first, since a negative value cast to unsigned would turn into a huge
  // one.
  if (x < 0 || y < 0 || std::uint32_t(x) >= desc.Width || std::uint32_t(y) >= desc.Height) return false;
  // Right and bottom are exclusive, so this locks a single texel and pBits points straight at it.
  const d3d::RECT one{x, y, x + 1, y + 1};
  d3d::D3DLOCKED_RECT locked{};
  if (d3d::Failed(dev->LockRect(0, &locked, &one, d3d::D3DLOCK_READONLY)) || !locked.pBits) return false;
  switch (desc.Format) {
    case d3d::D3DFMT_A8R8G8B8:
      *format = TexelFormat::kA8R8G8B8;
      *value = *static_cast<const std::uint32_t*>(locked.pBits);
      break;
    case d3d::D3DFMT_A4R4G4B4:
      *format = TexelFormat::kA4R4G4B4;
      *value = *static_cast<const std::uint16_t*>(locked.pBits);
      break;
    // An unknown format still counts as success, so callers must look at the format before using
    // the value.
    default:
      *format = TexelFormat::kOther;
      *value = 0;
      break;
  }
  dev->UnlockRect(0);
  return true;
}

Texture* UiRenderer::CreateBlank(int width, int height) { return Texture::CreateBlank(width, height, 1); }

// Deletes the object as well as its contents, so the caller's pointer must not be used afterwards.
void UiRenderer::FreeBlank(Texture* t) {
  if (!t) return;
  t->Release();
  delete t;
}

void UiRenderer::ClearTexture(Texture* t) {
  if (t) t->Clear();
}

void UiRenderer::RenderTextToTexture(Texture* t, int x, int y, const char* text, int font, std::uint32_t colour) {
  ::RenderTextToTexture(x, y, text, colour, t, font);
}

void UiRenderer::CopyTextureRect(Texture* dst, const Texture* src, int sx, int sy, int dx, int dy, int w, int h) {
  if (!dst || !src) return;
  // The device textures are made again on demand when a purge dropped them.
  Texture* from = const_cast<Texture*>(src);
  from->GetDeviceTexture();
  dst->GetDeviceTexture();
  ::CopyTextureRect(dst, dx, dy, from, sx, sy, w, h);
}

void UiRenderer::PurgeUnused() { TextureCache::PurgeUnused(); }

// ---- 2D overlay ----

namespace {
// Both rectangles are ordered left, right, top, bottom, unlike the device's RECT.
TexRect ToTexRect(const SpriteRect& r) { return TexRect{r.left, r.right, r.top, r.bottom}; }
}  // namespace

void UiRenderer::DrawSprite(Texture* t, float x, float y) { ::DrawSprite(t, x, y); }

void UiRenderer::DrawSpriteRect(Texture* t, const SpriteRect& r, float x, float y) {
  ::DrawSpriteRect(t, ToTexRect(r), x, y);
}

void UiRenderer::DrawSpriteScaled(Texture* t, float x, float y, float sx, float sy) {
  ::DrawSpriteScaled(t, x, y, sx, sy);
}

void UiRenderer::DrawSpriteRectScaled(Texture* t, const SpriteRect& r, float x, float y, float sx, float sy) {
  if (t) ::DrawSpriteUV(t, ToTexRect(r), x, y, sx, sy);
}

void UiRenderer::DrawSpriteAngle(Texture* t, float x, float y, float angle) {
  ::DrawSpriteRotatedUnscaled(t, x, y, angle);
}

void UiRenderer::DrawSpriteRectAngle(Texture* t, const SpriteRect& r, float x, float y, float angle) {
  ::DrawSpriteRectRotated(t, ToTexRect(r), x, y, angle);
}

void UiRenderer::DrawText2D(int x, int y, const char* text, std::uint32_t colour, int font) {
  ::DrawText2D(x, y, text, colour, font);
}

// ---- text ----

int UiRenderer::GetTextWidth(const char* text, int font) { return ::GetTextWidth(text, font); }

int UiRenderer::GetTextHeight(const char* text, int font) { return ::GetTextHeight(text, font); }

// A text that fits, even exactly, is returned unchanged. Otherwise characters are added while they
// and the dots stay below maxWidth: with 8 pixels a character and a maxWidth of 60, 4 characters
// and the dots make 56, and a fifth would make 64. If not even one fits, the result is "..."
// alone, which may itself be wider than maxWidth.
std::string UiRenderer::EllipsizeText(const char* text, int font, int maxWidth) {
  const char* t = text ? text : "";
  if (GetTextWidth(t, font) <= maxWidth) return t;
  const int dots = GetTextWidth("...", font);
  std::string prefix;
  for (const char* p = t; *p; ++p) {
    std::string longer = prefix + *p;
    // Measures the whole prefix each time instead of adding up character widths.
    if (dots + GetTextWidth(longer.c_str(), font) >= maxWidth) break;
    prefix = std::move(longer);
  }
  return prefix + "...";
}
