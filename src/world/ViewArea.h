// The area the main mercenary covers, painted over the level: the part of
// its view (or fire) cone that level geometry does not hide, cut in the
// horizontal plane through its eye (or muzzle) as a fan of wedges from that
// point, coloured from green (good) to red (bad). One per level, held by the
// World; the HUD switches it and supplies the eye, the cone and the values.
#pragma once
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

class CollisionWorld;
namespace plat::d3d {
class VertexBuffer;
}

// One piece of the visible boundary: start and end point (x, z), their view
// angles and squared distances from the eye.
struct ViewSpan {
  float x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  float a0 = 0, d0 = 0, a1 = 0, d1 = 0;
};

struct ViewVertex {
  float x, y, z;
  std::uint32_t argb;
};

// The eye (or muzzle), the actor's orientation angles (yaw is y) and the half
// opening of its cone.
struct ViewAreaInputs {
  Vec3 eye;
  Vec3 angles;
  float halfAngle = 0;
  bool operator==(const ViewAreaInputs& o) const {
    return eye == o.eye && angles == o.angles && halfAngle == o.halfAngle;
  }
};

// How good a point is: v from 0 (good) up (15 and beyond is bad), and the
// time value k that fades the colour (k <= 1 keeps it opaque).
class ViewAreaValues {
 public:
  virtual ~ViewAreaValues() = default;
  virtual float Value(const Vec3& point, float* k) = 0;
};

// The cheap monotonic angle of a direction: 0..2 across the front half from
// left to right, -1..0 and 2..3 behind.
float ViewAngle(const Vec3& forward, const Vec3& right, float dx, float dz);
// The colour of a value (see ViewAreaValues).
std::uint32_t ViewAreaColour(float v, float k);

class ViewArea {
 public:
  // Changed inputs wait this long (real seconds) before the area follows.
  static constexpr float kRecomputeDelay = 0.25f;
  static constexpr int kMaxVertices = 60000;
  static constexpr float kFar = 5000.0f;

  ViewArea() = default;
  ~ViewArea();
  ViewArea(const ViewArea&) = delete;
  ViewArea& operator=(const ViewArea&) = delete;

  bool shown = false;
  std::uint8_t mode = 1;  // 1 field of view, 0 field of fire
  std::vector<ViewSpan> spans;
  std::vector<ViewVertex> triangles;  // three vertices each
  ViewAreaInputs last;
  float timer = 0;  // 0 forces a computation
  plat::d3d::VertexBuffer* vertexBuffer = nullptr;
  int vertexCount = 0;
  int computations = 0, draws = 0;  // counters for tests and tools

  // A HUD button switched the overlay: `on` is that button's state.
  void SetMode(bool fieldOfView, bool on);
  // Forces a computation at the next step (the fire kind changed).
  void Invalidate() { timer = 0; }
  // The recompute rule: changed inputs count the timer down by the real
  // step; at 0 the area is computed anew. True when it was.
  bool Step(const ViewAreaInputs& in, float realStep, CollisionWorld& world, ViewAreaValues& values);
  void Compute(const ViewAreaInputs& in, CollisionWorld& world, ViewAreaValues& values);
  // The visible boundary's squared distance at a view angle; -1 outside the spans.
  float BoundaryAt(float viewAngle) const;
  // Puts the triangles into the dynamic buffer (made when missing). False
  // when the buffer could not be made or filled; too many vertices make
  // none and draw nothing, which is no failure.
  bool Upload();
  // Draws the buffer over the scene (nothing without one).
  void Draw();
  // Frees the lists and the buffer.
  void Free();
  void ReleaseBuffer();
};

// The overlay's state block: made on demand, released with the device's
// other blocks (and at shutdown).
void CreateViewAreaStates();
void ReleaseViewAreaStates();
