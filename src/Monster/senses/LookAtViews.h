// Camera views of actors: the plain camera record the look-at code works on
// (position, angles, view matrix, field of view, projection scale, bounds),
// and the solver that places a copy of a camera so that two points land on
// chosen screen positions.
#pragma once
#include "core/MathTypes.h"

struct CameraRecord {
  Vec3 position;
  Vec3 angles;  // pitch (negative looks down), yaw, roll
  Matrix4 view = Matrix4::Identity();
  // Full horizontal and vertical fields of view (radians).
  float fovH = 1.2f, fovV = 0.9f;
  float highest = 60.0f;  // the highest the camera goes
  float viewportWidth = 800, viewportHeight = 600;
  // The projection's two scale terms (first-row first and second-row second elements).
  float projX = 1.0f, projY = 1.3333334f;
  Vec3 boundsMin{-1000000, -1000000, -1000000}, boundsMax{1000000, 1000000, 1000000};

  void ClampToBounds(Vec3& p) const;
  // Moves the camera (the ground-height query of the real camera).
  void MoveTo(const Vec3& p) { position = p; }
  // The unit view direction of the angles.
  Vec3 ViewDirection() const;
  // Left-handed look-at from position toward position + view direction.
  void UpdateViewMatrix();
  // Screen pixel of a world point; false behind the camera.
  bool Project(const Vec3& p, float& x, float& y) const;
};

// Yaw and pitch of a look from one point to another (pitch negative downward).
float CameraYawTo(const Vec3& from, const Vec3& to);
float CameraPitchTo(const Vec3& from, const Vec3& to);

// A camera position and angles that show A at the screen fraction (ax, ay)
// while looking toward B at (bx, by); the camera is left as it was.
void SolveFramingCamera(CameraRecord& camera, const Vec3& a, const Vec3& b, float height, float ax, float ay, float bx,
                        float by, Vec3& position, Vec3& angles);
