/*
 * Draws a preview actor's body and held weapon under two directional lights, and maps world points
 * to the screen for the same camera. Both paths build their view and projection in Matrices, so a
 * projected point lands where the drawing puts it. DrawPreviewActor gathers the models and hands
 * them to DrawLitModels, which sets the device state, swaps the shared camera position while
 * drawing and then puts it back.
 */
#include "models/PreviewScene.h"

#include "core/Maths.h"
#include "models/PreviewActor.h"
#include "models/SceneModel.h"
#include "platform/d3d/Device.h"
#include "render/RenderContext.h"

namespace d3d = plat::d3d;

namespace {

void Matrices(const PreviewCamera& c, int width, int height, Matrix4& view, Matrix4& proj) {
  MatrixLookAtLH(view, c.eye, c.at, Vec3(0, 1, 0));
  // A height of 0 or less is divided as 1, so a collapsed window cannot cause a division by zero.
  MatrixPerspectiveFovLH(proj, c.fovY, float(width) / float(height > 0 ? height : 1), 0.1f, 100.0f);
}

d3d::D3DLIGHT8 Directional(const Vec3& dir, float diffuse) {
  d3d::D3DLIGHT8 l{};
  l.Type = d3d::D3DLIGHT_DIRECTIONAL;
  l.Diffuse = {diffuse, diffuse * 0.97f, diffuse * 0.9f, 1};
  Vec3 n = Vec3Normalize(dir);
  l.Direction = {n.x, n.y, n.z};
  return l;
}

}  // namespace

void DrawLitModels(SceneModel* const* models, int count, const Matrix4& view, const Matrix4& proj, const Vec3& lodEye) {
  d3d::Device* dev = gRender.device;
  if (!dev) return;
  dev->SetTransform(d3d::D3DTS_VIEW, &view);
  dev->SetTransform(d3d::D3DTS_PROJECTION, &proj);
  // A warm key light from the front left and a cool fill from behind.
  const d3d::D3DLIGHT8 key = Directional(Vec3(0.5f, -0.8f, -0.6f), 0.85f);
  d3d::D3DLIGHT8 fill = Directional(Vec3(-0.6f, -0.2f, 0.7f), 0.35f);
  // Replaces the warm tint Directional worked out from 0.35; only the direction of that light is
  // kept.
  fill.Diffuse = {0.28f, 0.3f, 0.36f, 1};
  dev->SetLight(0, &key);
  dev->SetLight(1, &fill);
  dev->LightEnable(0, true);
  dev->LightEnable(1, true);
  dev->SetRenderState(d3d::D3DRS_AMBIENT, 0xFF3A3A3Au);
  dev->SetRenderState(d3d::D3DRS_ZENABLE, 1);
  dev->SetRenderState(d3d::D3DRS_ZWRITEENABLE, 1);
  const Vec3 savedEye = gRender.cameraPosition;
  // Models read the eye from the shared render context, so it is swapped for the loop and must be
  // restored after it.
  gRender.cameraPosition = lodEye;
  for (int i = 0; i < count; ++i)
    if (models[i]) models[i]->Render(false);
  gRender.cameraPosition = savedEye;
  // Only the lights are switched off again; the transforms, ambient colour and depth states set
  // above stay on the device.
  dev->LightEnable(0, false);
  dev->LightEnable(1, false);
}

void DrawPreviewActor(PreviewActor& actor, const PreviewCamera& camera, int width, int height, const Vec3* lodEye) {
  SceneModel* models[2] = {actor.BodyModel(), actor.Weapon()};
  if (!models[0]) return;
  Matrix4 view, proj;
  Matrices(camera, width, height, view, proj);
  DrawLitModels(models, 2, view, proj, lodEye ? *lodEye : camera.eye);
}

bool ProjectPreviewPoint(const PreviewCamera& camera, int width, int height, const Vec3& world, float& x, float& y) {
  Matrix4 view, proj, world0 = Matrix4::Identity();
  Matrices(camera, width, height, view, proj);
  Viewport vp;
  vp.width = width;
  vp.height = height;
  Vec3 out;
  Vec3Project(out, world, vp, proj, view, world0);
  x = out.x, y = out.y;
  // x and y are written even when the result is false, so callers must test it before using them.
  return out.z > 0 && out.z < 1;
}
