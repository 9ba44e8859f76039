// Whether a point of the level can be seen from the camera: inside its four
// side planes, optionally not hidden by the level and not under the HUD.
#pragma once
#include "core/MathTypes.h"

// True when the HUD shows an element at the pixel.
using HudHitTest = bool (*)(int x, int y);
// The composition root installs the HUD's test; until then no point counts as
// under it (logged).
void SetHudHitTest(HudHitTest test);
HudHitTest HudHitTestInUse();

// With lineTest the current level's geometry between the camera and the
// point hides it.
bool IsPointInView(const Vec3& p, float* distance, bool hudTest, bool lineTest);
// Only the camera's four side planes.
bool IsPointInCameraPlanes(const Vec3& p);

struct Frustum;
// The camera's view volume: its eye and the four corners at a distance.
void CameraFrustum(float farDistance, Frustum& out);
