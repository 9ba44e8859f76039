// The pictures an actor shows: the names of its faces (the pictures are
// looked up by name where they are drawn), its doll picture, text drawn into
// a texture of its own (the name labels), and the rows of the HUD's
// health-bar pictures.
#pragma once
#include <cstdint>
#include <memory>

class Texture;
class ZMonster;

// The face of a definition or save: the portrait's name and what saves keep.
// A name not safe for a path shows no portrait (logged).
void NameActorFace(ZMonster& actor, const char* name);
// The large portrait's name; an unsafe one shows none.
void NameActorLargeFace(ZMonster& actor, const char* name);
// The doll picture of the actor's inventory, by name.
void LoadActorDollPicture(ZMonster& actor, const char* name);

// Through the texture cache, black colour key, no size limit; null when missing.
Texture* LoadActorPicture(const char* path);
// A texture of its own, freed with its holder.
struct TextureDeleter {
  void operator()(Texture* t) const;
};
using OwnedTexture = std::unique_ptr<Texture, TextureDeleter>;
// Text drawn into a blank texture: the sub-picture that shows it and the
// master it cuts from, freed together (the sub-picture first).
struct TextLabel {
  OwnedTexture master;
  OwnedTexture picture;
};
// Empty without a renderer.
TextLabel MakeTextLabel(const char* text, std::uint32_t argb);
// Rows [top, bottom) of a picture drawn `width` wide at (x, y), row height scaled by yScale.
void DrawPictureRows(Texture* picture, float top, float bottom, float x, float y, float width, float yScale);
// The three health-bar pictures of the item tables: 0 health, 1 bleeding, 2 stamina.
Texture* HealthBarPicture(int which);
// Height of a picture in rows.
float PictureRows(const Texture* picture);
// The overhead marker rule: scale and lift for a camera distance (the lift is
// left as preset below 2 units).
void OverheadMarkerScale(float distance, float& scale, float& lift);
// Edge of the power-of-two label texture for a text extent (at least 16).
int LabelTextureEdge(int textExtent);
