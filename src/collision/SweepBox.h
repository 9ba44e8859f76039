// The oriented box of the collision system: the volume a body's box covers
// between two positions (and plain oriented boxes of the same form), with
// separating-axis tests against triangles and other boxes.
#pragma once
#include "core/MathTypes.h"

struct CollideTri;

struct SweepBox {
  Vec3 startCentre, endCentre;
  Vec3 centre;  // (start centre + end centre) / 2
  Vec3 axis0;   // unit, from the end centre toward the start centre
  Vec3 axis1;   // unit, horizontal, across the sweep
  Vec3 axis2;   // axis0 x axis1
  float half0 = 0, half1 = 0, half2 = 0;

  // The box min..max (relative to the moving point) swept from `from` to `to`:
  // as wide as its x extent, as high as its y extent, reaching from the start
  // centre to the end centre. A sweep without length takes the frame of a
  // sweep along +z (half0 0); a vertical one takes axis1 = (1, 0, 0).
  void Build(const Vec3& boxMin, const Vec3& boxMax, const Vec3& from, const Vec3& to);
  // Touching counts as overlap.
  bool TestTriangle(const CollideTri& tri) const;
  bool IntersectsBox(const SweepBox& other) const;
  // A point where the box surface and a triangle reported by TestTriangle
  // meet, else the triangle's centroid. Always true.
  bool ContactTriangle(const CollideTri& tri, Vec3& point) const;
  // The upright box with the smallest horizontal footprint enclosing this one.
  void MakeUpright(SweepBox& out) const;
  // The eight corners, signs (axis0, axis1, axis2) in binary order -,-,- first.
  void Corners(Vec3 out[8]) const;
};

// A box's axes side by side, for the many triangle tests of one query: the
// nine edge axes of a triangle are tested as three rows of lanes. The same
// answers as the axis-by-axis test to the bit (every lane does its
// operations in their order); the box must not change while this is used.
class SweepBoxLanes {
 public:
  SweepBoxLanes() = default;  // a box of no size at the origin
  explicit SweepBoxLanes(const SweepBox& box);
  // SweepBox::TestTriangle.
  bool TestTriangle(const CollideTri& tri) const;

 private:
  alignas(16) float ax_[4] = {}, ay_[4] = {}, az_[4] = {}, h_[4] = {};  // axis i in lane i, lane 3 zero
  Vec3 centre_;
  Vec3 axis_[3];
  float half_[3] = {};
};
