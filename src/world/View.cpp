/*
 * Decides whether a level point is visible from the camera in gRender, and builds that camera's
 * view volume. IsPointInView tests level geometry first, then the side planes, then the HUD at the
 * projected pixel, and stops at the first failure. The HUD test is a hook kept here, which has to
 * be installed before it can hide anything.
 */
#include "world/View.h"

#include "collision/CollisionWorld.h"
#include "core/Frustum.h"
#include "core/HookTable.h"
#include "core/Maths.h"
#include "render/RenderContext.h"
#include "world/World.h"

namespace {

HudHitTest g_hud = nullptr;

// The level's walls, floors and objects between the camera and the point.
bool LevelBlocks(const Vec3& from, const Vec3& to) {
  World* w = CurrentWorld();
  if (!w || !w->HasCollision()) return false;
  Vec3 a = from, b = to;
  SegmentHit hit;
  return w->TestSegment(a, b, 0x4143F, 0, hit);
}

bool UnderHud(int x, int y) {
  if (g_hud) return g_hud(x, y);
  NoteUnconnectedHook("View", "HudHitTest", Subsystem::Controller, "false");
  return false;
}

}  // namespace

void SetHudHitTest(HudHitTest test) { g_hud = test; }
HudHitTest HudHitTestInUse() { return g_hud; }

bool IsPointInCameraPlanes(const Vec3& p) {
  const Vec4 c = Vec3Transform(p, gRender.view * gRender.projection);
  // Depth is not tested. Behind the camera w is negative, and no x is both at least -w and at most
  // w.
  return c.x >= -c.w && c.x <= c.w && c.y >= -c.w && c.y <= c.w;
}

bool IsPointInView(const Vec3& p, float* distance, bool hudTest, bool lineTest) {
  if (lineTest && LevelBlocks(gRender.cameraPosition, p)) {
    // A blocked point reports 0; one outside the planes or under the HUD still reports its real
    // distance.
    if (distance) *distance = 0;
    return false;
  }
  if (distance) *distance = Vec3Distance(gRender.cameraPosition, p);
  if (!IsPointInCameraPlanes(p)) return false;
  if (hudTest) {
    Viewport vp{0, 0, gRender.screenWidth, gRender.screenHeight, 0, 1};
    Vec3 s;
    Vec3Project(s, p, vp, gRender.projection, gRender.view, gRender.identity);
    if (UnderHud(int(s.x), int(s.y))) return false;
  }
  return true;
}

void CameraFrustum(float farDistance, Frustum& out) {
  Matrix4 vp = gRender.view * gRender.projection, inv;
  out.eye = gRender.cameraPosition;
  if (!MatrixInverse(inv, nullptr, vp)) inv = Matrix4::Identity();
  static const float kNdc[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
  for (int i = 0; i < 4; ++i) {
    Vec3 p;
    Vec3TransformCoord(p, Vec3(kNdc[i][0], kNdc[i][1], 1.0f), inv);
    // The unprojected corner only gives a direction; farDistance is measured along that ray, not
    // as depth.
    out.corners[i] = out.eye + Vec3Normalize(p - out.eye) * farDistance;
  }
  out.FromCorners();
}
