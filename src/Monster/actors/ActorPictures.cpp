/*
 * Turns names and text into what the HUD shows of an actor: cached pictures, textures made for
 * labels, slices of bar pictures, and the face and doll names. Names that reach a file path go
 * through IsSafeDataName first, and a refused one leaves the picture empty or unchanged.
 */
#include "Monster/actors/ActorPictures.h"

#include <string>

#include "Monster/actors/ActorDefs.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ZMonster.h"
#include "items/ItemDefs.h"
#include "render/Overlay2D.h"
#include "render/Texture.h"
#include "render/TextureFont.h"

namespace {
// Name labels are drawn in this font.
constexpr int kLabelFont = 10;
}  // namespace

Texture* LoadActorPicture(const char* path) { return path ? LoadTexture(path, {}, true, -1) : nullptr; }

// Defined here because the header only forward-declares Texture, and delete needs the complete
// type.
void TextureDeleter::operator()(Texture* t) const { delete t; }

TextLabel MakeTextLabel(const char* text, std::uint32_t argb) {
  TextLabel label;
  if (!text) return label;
  // The two extra pixels leave a one-pixel border, as the text is drawn from (1, 1): a text 30
  // wide gets a picture 32 wide, cut from a master whose edge may be larger.
  const int w = GetTextWidth(text, kLabelFont) + 2;
  const int h = GetTextHeight(text, kLabelFont) + 2;
  label.master.reset(Texture::CreateBlank(LabelTextureEdge(w), LabelTextureEdge(h), 1));
  if (!label.master) return label;
  RenderTextToTexture(1, 1, text, argb, label.master.get(), kLabelFont);
  label.picture.reset(Texture::CreateSubPicture(label.master.get(), 0, float(w), 0, float(h)));
  return label;
}

void DrawPictureRows(Texture* picture, float top, float bottom, float x, float y, float width, float yScale) {
  // Also keeps the division by displayWidth below from meeting zero.
  if (!picture || bottom <= top || picture->displayWidth <= 0) return;
  const TexRect rect{0, picture->displayWidth, top, bottom};
  DrawSpriteUV(picture, rect, x, y, width / picture->displayWidth, yScale);
}

Texture* HealthBarPicture(int which) {
  ItemDefTable& t = ItemDefs();
  return which == 0 ? t.healthColPicture : which == 1 ? t.woundColPicture : t.energyColPicture;
}

float PictureRows(const Texture* picture) { return picture ? picture->displayHeight : 0.0f; }

// ---- the actor's faces ----

void NameActorFace(ZMonster& actor, const char* name) {
  ActorFace& f = actor.m_Identity.Face;
  // SavedName keeps even a refused name, so only the shown Face goes empty.
  f.SavedName = name ? name : "";
  f.Face = IsSafeDataName(name, "Portrait") ? f.SavedName : std::string();
}

void NameActorLargeFace(ZMonster& actor, const char* name) {
  actor.m_Identity.Face.Large = IsSafeDataName(name, "Large portrait") ? name : "";
}

void LoadActorDollPicture(ZMonster& actor, const char* name) {
  if (!actor.Inventory || !IsSafeDataName(name, "Doll picture")) return;
  ActorNeighbours().SetDollPicture(actor.Inventory, (std::string("bmp\\hud\\Dummies\\") + name + ".sqb").c_str());
}
