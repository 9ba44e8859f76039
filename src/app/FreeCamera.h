// A small free camera for looking at a level before the tactical camera
// exists: the mouse turns it while the right button is held, W A S D move it
// on the ground plane, Q and E lower and raise it, Shift hurries.
#pragma once
#include "core/MathTypes.h"

class FreeCamera {
 public:
  Vec3 position{0, 1.7f, -36};
  float yaw = 0;    // radians from north (+z) towards east (+x)
  float pitch = 0;  // radians, up positive, within +-89 degrees

  void Set(const Vec3& p, float yawDegrees, float pitchDegrees);
  // Turns by mouse pixels.
  void Look(float dx, float dy);
  // Moves along the view's ground direction, its right and up.
  void Move(float forward, float right, float up);
  Vec3 Forward() const;
  Matrix4 View() const;
  // Keys and mouse of the frame, then the view into the rendering core and the device.
  void Step(float realStep);
  void Apply() const;

  static constexpr float kMaxPitch = 89.0f * 3.14159265f / 180.0f;
  static constexpr float kSpeed = 6.0f;   // metres a second
  static constexpr float kTurn = 0.004f;  // radians a mouse pixel

 private:
  int lastX_ = -1, lastY_ = -1;
};

FreeCamera& TheFreeCamera();
// The free camera drives the view while a level is entered without the tactical camera.
bool FreeCameraActive();
void SetFreeCameraActive(bool on);
