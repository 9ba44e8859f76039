// Small geometric building blocks of the collision code: a box grown point by
// point, point-in-polygon for triangles and quads, and a segment through such
// a polygon. Touching an edge counts as outside for the polygon tests.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

struct BoundsBuilder {
  Vec3 min, max;  // meaningful only while count > 0
  std::int32_t tag = 0;
  std::int32_t count = 0;

  void Clear() { count = 0, tag = 0; }
  void AddPoint(float x, float y, float z);
  void AddPoint(const Vec3& p) { AddPoint(p.x, p.y, p.z); }
};

// p lies in the plane of the polygon (count 3 or 4); true when strictly inside.
bool PointInPolygon(const Vec3* points, const Vec3& p, int count, const Vec3& normal);
// The segment a..b passes through the polygon (ends included). hit receives
// the crossing of the line with the polygon's plane whenever they meet.
bool SegmentCrossesPolygon(const Vec3& a, const Vec3& b, const Vec3& normal, const Vec3* points, int count, Vec3& hit);

// A triangle (2D corners and edge directions) against an axis-aligned
// rectangle given as centre (2 floats) and half sizes (2 floats); touching
// counts as overlap. Only the triangle's edge normals are tested: the caller
// supplies any bounding-box pre-test it needs.
bool TriangleOverlapsBox2D(const Point2 corners[3], const Point2 edges[3], const float rect[4]);
void ProjectTriangle2D(const Point2& axis, const Point2 corners[3], float& lo, float& hi);
void ProjectBox2D(const Point2& axis, const float rect[4], float& lo, float& hi);
