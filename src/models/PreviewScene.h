// Drawing a preview actor on its own: a camera looking at it, a key light
// and a fill light, the body and what it holds. Used by the model shot tool,
// the developer console's model view and the drawing tests.
#pragma once
#include "core/MathTypes.h"

class PreviewActor;
class SceneModel;

struct PreviewCamera {
  Vec3 eye{1.2f, 1.45f, 2.8f};
  Vec3 at{0, 0.95f, 0};
  float fovY = 0.7f;  // radians
};

// Sets the view, projection and lights and draws the actor (inside a scene
// the caller has begun). The level of detail follows `lodEye` (the camera
// when null).
void DrawPreviewActor(PreviewActor& actor, const PreviewCamera& camera, int width, int height,
                      const Vec3* lodEye = nullptr);
// The same lights over models drawn with a view and projection of the
// caller's (inside a begun scene); a null model is skipped. The level of
// detail follows `lodEye`.
void DrawLitModels(SceneModel* const* models, int count, const Matrix4& view, const Matrix4& proj, const Vec3& lodEye);
// The screen position of a world point for that camera; false behind it.
bool ProjectPreviewPoint(const PreviewCamera& camera, int width, int height, const Vec3& world, float& x, float& y);
