/*
 * Sizes a light's glow sprite by camera distance and visibility, and queues it as a billboard.
 * Step does all the changing and leaves shown, shownDistance and size for Draw, which only reads
 * them.
 */
#include "world/Corona.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"
#include "core/Random.h"
#include "platform/d3d/D3DTypes.h"
#include "render/DeviceUtil.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "world/View.h"

namespace d3d = plat::d3d;

// Has to run again after a change of sizes or distances, as TargetSize relies on the stored slope.
// Sizes 1 to 3 over distances 10 to 50 give 0.05, so distance 30 gives size 2.
void Corona::ComputeSlope() {
  const float span = farDistance - nearDistance;
  slope = span != 0 ? (maxSize - minSize) / span : 0;
}

float Corona::TargetSize(float d) const {
  if (d >= farDistance) return maxSize;
  if (d <= nearDistance) return minSize;
  return minSize + slope * (d - nearDistance);
}

bool Corona::Step(float dt, float fade, float* distance, bool testVisibility, const Vec3* testPoint) {
  const Vec3 lowered = position - Vec3(0, 0.15f, 0);
  const Vec3 point = testPoint ? *testPoint : lowered;
  float dist = 0;
  bool seen = true;
  if (testVisibility) {
    testTimer -= dt;
    if (testTimer <= 0) {
      visible = IsPointInView(point, &dist, false, true);
      // The view test repeats after 0.3 to 0.5 time units; in between the last answer holds and
      // only the distance is measured.
      testTimer = 0.3f + DrawLooksRandomFloat() * 0.2f;
    } else {
      dist = Vec3Distance(gRender.cameraPosition, point);
    }
    seen = visible;
  } else {
    dist = Vec3Distance(gRender.cameraPosition, lowered);
  }
  if (distance) *distance = dist;
  if (seen) {
    const float target = TargetSize(dist);
    // Only growth is gradual: with maxSize 2, fade 0.5 and dt 0.1 it gains at most 0.4. A smaller
    // target applies at once.
    if (fade > 0 && target > size)
      size = std::min(target, size + dt * maxSize / fade);
    else
      size = target;
  } else if (size > 0) {
    size = fade > 0 ? std::max(0.0f, size - dt * maxSize / fade) : 0.0f;
  }
  shown = seen;
  shownDistance = dist;
  return seen;
}

void Corona::Draw() const {
  if (!shown || !(size > 0)) return;
  // Spins with the camera's turn and with the distance.
  const Vec3 fwd = Column(gRender.view, 2);
  const float angles = std::asin(std::clamp(fwd.y, -1.0f, 1.0f)) + Vec3YawTo({0, 0, 0}, fwd);
  DrawBillboard(texture, &position, colour, size, angles * 5 + shownDistance * 0.02f, d3d::D3DTOP_SELECTARG1,
                d3d::D3DTOP_MODULATE, false, false);
}
