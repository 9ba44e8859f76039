/*
 * Keeps one free camera and a flag that tells whether it is in use. Step turns the cursor's
 * movement and the held keys into a new yaw, pitch and position, then Apply writes the view to the
 * rendering core and the device. Setting the flag moves nothing by itself: the view changes only
 * when Step or Apply is called.
 */
#include "app/FreeCamera.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"
#include "platform/d3d/Device.h"
#include "platform/window/Keys.h"
#include "platform/window/Window.h"
#include "render/RenderContext.h"

namespace {
FreeCamera g_camera;
bool g_active = false;
constexpr float kDegrees = 3.14159265f / 180.0f;
}  // namespace

FreeCamera& TheFreeCamera() { return g_camera; }
bool FreeCameraActive() { return g_active; }
void SetFreeCameraActive(bool on) { g_active = on; }

void FreeCamera::Set(const Vec3& p, float yawDegrees, float pitchDegrees) {
  position = p;
  yaw = std::isfinite(yawDegrees) ? yawDegrees * kDegrees : 0.0f;
  pitch = std::clamp(std::isfinite(pitchDegrees) ? pitchDegrees * kDegrees : 0.0f, -kMaxPitch, kMaxPitch);
}

void FreeCamera::Look(float dx, float dy) {
  // The yaw wraps at a full turn, so it does not lose precision with long turning. Screen y grows
  // downwards, hence the minus on the pitch.
  yaw = std::fmod(yaw + dx * kTurn, kTwoPi);
  pitch = std::clamp(pitch - dy * kTurn, -kMaxPitch, kMaxPitch);
}

Vec3 FreeCamera::Forward() const {
  return {std::cos(pitch) * std::sin(yaw), std::sin(pitch), std::cos(pitch) * std::cos(yaw)};
}

void FreeCamera::Move(float forward, float right, float up) {
  const Vec3 ground(std::sin(yaw), 0, std::cos(yaw)), side(std::cos(yaw), 0, -std::sin(yaw));
  position += ground * forward + side * right + Vec3(0, up, 0);
}

Matrix4 FreeCamera::View() const {
  Matrix4 v;
  // Never looks straight up or down, so the up vector is never parallel.
  MatrixLookAtLH(v, position, position + Forward(), Vec3(0, 1, 0));
  return v;
}

void FreeCamera::Step(float realStep) {
  namespace w = plat::window;
  int x = 0, y = 0;
  w::GetCursorPos(&x, &y);
  // lastX_ starts at -1, so the first step only records the cursor and does not turn.
  if (w::IsKeyDown(w::VK_RBUTTON) && lastX_ >= 0) Look(float(x - lastX_), float(y - lastY_));
  lastX_ = x, lastY_ = y;
  // The cap keeps a long frame from throwing the camera: at most 0.6 m along an axis, 2.4 m with
  // Shift.
  const float step = std::min(realStep, 0.1f) * kSpeed * (w::IsKeyDown(w::VK_SHIFT) ? 4.0f : 1.0f);
  auto key = [](char c) { return w::IsKeyDown(int(c)) ? 1.0f : 0.0f; };
  Move((key('W') - key('S')) * step, (key('D') - key('A')) * step, (key('E') - key('Q')) * step);
  Apply();
}

void FreeCamera::Apply() const {
  gRender.view = View();
  gRender.cameraPosition = position;
  if (gRender.device) gRender.device->SetTransform(plat::d3d::D3DTS_VIEW, &gRender.view);
}
