// The pictures of the actors' faces, looked up by the names the actor holds:
// the portrait, its disabled form, the large portrait, and the corpse picture
// beside the actor's model. Each is loaded on first use through the texture
// cache and kept until the level changes (a missing one is not tried again
// before then); a texture cache freed in between is noticed.
#pragma once
#include <string_view>

#include "game/ActorFace.h"

class Texture;

enum class FaceKind { Face, Disabled, Large };

// Null for a face without that name or a missing picture.
Texture* FacePicture(const ActorFace& face, FaceKind kind);
// The large portrait, the portrait when there is none.
Texture* LargeOrFace(const ActorFace& face);
// The corpse picture of the model, null when the model has none.
Texture* CorpsePicture(const ActorFace& face);
// The picture files those names stand for.
std::string FacePicturePath(std::string_view name, FaceKind kind);
std::string CorpsePicturePath(std::string_view model);

// The level changes: every picture is looked up afresh.
void ForgetFacePictures();
