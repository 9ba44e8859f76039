// The tactical screen, 800 x 600, seen by a camera fixed at one place: the
// controller picks and projects through it. Tests and benchmarks share it.
#pragma once
#include <cstdint>

#include "core/Maths.h"
#include "tactical/controller/Controller.h"

class FixedViewHost : public ControllerHost {
 public:
  // With newFrameEachCall every frame number asked is a new one, so that
  // nothing the controller keeps for a frame is used again.
  FixedViewHost(const Vec3& eye, const Vec3& at, float farPlane, bool newFrameEachCall)
      : newFrameEachCall_(newFrameEachCall) {
    MatrixLookAtLH(view_, eye, at, {0, 1, 0});
    MatrixPerspectiveFovLH(projection_, 0.9f, 800.0f / 600.0f, 0.1f, farPlane);
  }
  bool OnTacticalScreen() override { return true; }
  bool InMenus() override { return false; }
  TacticalCamera* Camera() override { return nullptr; }
  bool PickView(Matrix4* view, Matrix4* projection, float* width, float* height) override {
    *view = view_, *projection = projection_, *width = 800, *height = 600;
    return true;
  }
  bool SaveScreenshot(const char*) override { return false; }
  int LocalSide() override { return 0; }
  bool AppendOrders() override { return false; }
  std::int64_t FrameNumber() override { return newFrameEachCall_ ? ++frame_ : 1; }

 private:
  Matrix4 view_, projection_;
  bool newFrameEachCall_;
  std::int64_t frame_ = 0;
};
