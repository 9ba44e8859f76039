// The glow sprite over a light of the level: it grows with the distance to
// the camera, fades in and out when the light becomes visible or hidden, and
// spins with the camera.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class Texture;

class Corona {
 public:
  Corona() = default;
  // Slope from the sizes and distances.
  void ComputeSlope();
  // Steps and queues the corona; true when the light counts as visible. The
  // distance from the camera is written to `distance`.
  bool Draw(float dt, float fadeTime, float* distance, bool testVisibility, const Vec3* testPoint);
  bool Update(float dt, float fadeTime, float* distance, bool testVisibility, const Vec3* testPoint) {
    return Draw(dt, fadeTime, distance, testVisibility, testPoint);
  }
  // The size for a distance when the light is visible.
  float TargetSize(float distance) const;

  float size = 0;
  Texture* texture = nullptr;
  Vec3 position;
  float minSize = 0, maxSize = 0;
  float farDistance = 0, nearDistance = 0;
  float fadeTime = 0;
  std::uint32_t colour = 0xFFFFFFFFu;
  float slope = 0;
  float testTimer = 0;
  bool visible = false;
};
