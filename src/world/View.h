// Whether a point of the level can be seen from the camera: inside its four
// side planes, optionally not hidden by the level and not under the HUD.
#pragma once
#include "core/MathTypes.h"

// True when the segment between the two points is blocked by the level.
using ViewSegmentTest = bool (*)(const Vec3& from, const Vec3& to);
// True when the HUD shows an element at the pixel.
using HudHitTest = bool (*)(int x, int y);
// The current level installs its segment test (null: nothing blocks).
void SetViewSegmentTest(ViewSegmentTest test);
void SetHudHitTest(HudHitTest test);

bool IsPointInView(const Vec3& p, float* distance, bool hudTest, bool lineTest);
// Only the camera's four side planes.
bool IsPointInCameraPlanes(const Vec3& p);

struct Frustum;
// The camera's view volume: its eye and the four corners at a distance.
void CameraFrustum(float farDistance, Frustum& out);
