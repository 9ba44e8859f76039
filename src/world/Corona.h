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
  // The simulation's part: the visibility test and the fade by the camera
  // of this frame; true when the light counts as visible. The distance from
  // the camera is written to `distance`.
  bool Step(float dt, float fadeTime, float* distance, bool testVisibility, const Vec3* testPoint);
  // The drawing's part: queues the sprite as the last step left it (nothing
  // changes, so a state drawn twice shows the same).
  void Draw() const;
  // Both parts at once (tools that draw single pictures).
  bool Update(float dt, float fadeTime, float* distance, bool testVisibility, const Vec3* testPoint) {
    const bool seen = Step(dt, fadeTime, distance, testVisibility, testPoint);
    Draw();
    return seen;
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
  // What the last step left for drawing: shown, and at what distance.
  bool shown = false;
  float shownDistance = 0;
};
