#include "Monster/actors/ActorPictures.h"

#include "Monster/actors/ZMonster.h"
#include "items/ItemDefs.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "render/TextureFont.h"

namespace {
// Actor name labels are drawn in this font.
constexpr int kLabelFont = 10;
}  // namespace

Texture* LoadActorPicture(const char* path) { return path ? LoadTexture(path, {}, true, -1) : nullptr; }

Texture* MakeTextLabel(const char* text, std::uint32_t argb, Texture** master) {
  if (master) *master = nullptr;
  if (!text) return nullptr;
  const int w = GetTextWidth(text, kLabelFont) + 2;
  const int h = GetTextHeight(text, kLabelFont) + 2;
  Texture* blank = Texture::CreateBlank(LabelTextureEdge(w), LabelTextureEdge(h), 1);
  if (!blank) return nullptr;
  RenderTextToTexture(1, 1, text, argb, blank, kLabelFont);
  if (master) *master = blank;
  return Texture::CreateSubPicture(blank, 0, float(w), 0, float(h));
}

void ReleaseTextLabel(Texture* sub, Texture* master) {
  delete sub;
  delete master;
}

void DrawPictureRows(Texture* picture, float top, float bottom, float x, float y, float width, float yScale) {
  if (!picture || bottom <= top || picture->displayWidth <= 0) return;
  const TexRect rect{0, picture->displayWidth, top, bottom};
  DrawSpriteUV(picture, rect, x, y, width / picture->displayWidth, yScale);
}

Texture* HealthBarPicture(int which) {
  ItemDefTable& t = ItemDefs();
  return which == 0 ? t.healthColPicture : which == 1 ? t.woundColPicture : t.energyColPicture;
}

float PictureRows(const Texture* picture) { return picture ? picture->displayHeight : 0.0f; }
