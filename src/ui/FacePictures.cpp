/*
 * Turns the names an actor's face holds into picture paths and hands out the textures behind them.
 * The lookups share one map of slots keyed by path, filled on request and emptied by
 * ForgetFacePictures.
 */
#include "ui/FacePictures.h"

#include <string>
#include <unordered_map>

#include "packages/Package.h"
#include "render/Texture.h"

namespace {

// Path -> the picture, in a slot that notices a freed texture cache.
std::unordered_map<std::string, TextureSlot>& FacePictureSlots() {
  static std::unordered_map<std::string, TextureSlot> pictures;
  return pictures;
}

Texture* CachedFacePicture(const std::string& path, bool mustExist) {
  // Indexing creates an empty slot for a new path; the loader runs only when the slot calls for
  // it.
  return FacePictureSlots()[path].Get([&]() -> Texture* {
    // Asked for corpse pictures only: a model without one yields null before LoadTexture is tried.
    if (mustExist && !ResourceExists(path)) return nullptr;
    return LoadTexture(path, {}, true, -1);
  });
}

}  // namespace

std::string FacePicturePath(std::string_view name, FaceKind kind) {
  const std::string n(name);
  switch (kind) {
    case FaceKind::Face:
      return "bmp\\hud\\faces\\" + n + ".sqb";
    case FaceKind::Disabled:
      return "bmp\\hud\\faces\\" + n + "_Disabled.sqb";
    case FaceKind::Large:
      return "bmp\\hud\\LargeFaces\\" + n + "_big.sqb";
  }
  return {};
}

std::string CorpsePicturePath(std::string_view model) { return "bmp\\hud\\" + std::string(model) + "_Corpse.sqb"; }

Texture* FacePicture(const ActorFace& face, FaceKind kind) {
  // The disabled form has no name of its own: it takes Face, and the path adds the suffix.
  const std::string& name = kind == FaceKind::Large ? face.Large : face.Face;
  return name.empty() ? nullptr : CachedFacePicture(FacePicturePath(name, kind), false);
}

Texture* LargeOrFace(const ActorFace& face) {
  Texture* large = FacePicture(face, FaceKind::Large);
  return large ? large : FacePicture(face, FaceKind::Face);
}

Texture* CorpsePicture(const ActorFace& face) {
  return face.CorpseModel.empty() ? nullptr : CachedFacePicture(CorpsePicturePath(face.CorpseModel), true);
}

void ForgetFacePictures() { FacePictureSlots().clear(); }
