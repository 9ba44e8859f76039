// The pictures an actor shows: portraits and the corpse picture through the
// texture cache, its name label drawn into a texture of its own, and the
// rows of the HUD's health-bar pictures.
#pragma once
#include <cstdint>

class Texture;

// Through the texture cache, black colour key, no size limit; null when missing.
Texture* LoadActorPicture(const char* path);
// The text drawn into a blank texture: the sub-picture that holds it, and its
// master through `master` (both the caller's). Null without a renderer.
Texture* MakeTextLabel(const char* text, std::uint32_t argb, Texture** master);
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
