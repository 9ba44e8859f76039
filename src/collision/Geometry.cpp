/*
 * Grows boxes and answers overlap questions for triangles, quads, segments and rectangles.
 * SegmentCrossesPolygon finds where a line meets the polygon's plane and leaves the inside test to
 * PointInPolygon, which asks InsideEdge about the edges of one or two triangles. In 2D,
 * TriangleOverlapsBox2D compares the intervals both shapes cover on an axis.
 */
#include "collision/Geometry.h"

#include <cmath>

#include "core/Maths.h"

void BoundsBuilder::AddPoint(float x, float y, float z) {
  if (count == 0) {
    // The first point replaces whatever min and max held, since Clear resets only count and tag.
    min = max = {x, y, z};
  } else {
    if (min.x > x) min.x = x;
    if (min.y > y) min.y = y;
    if (min.z > z) min.z = z;
    if (max.x < x) max.x = x;
    if (max.y < y) max.y = y;
    if (max.z < z) max.z = z;
  }
  ++count;
}

namespace {

// p and the opposite corner lie strictly on the same side of the edge.
bool InsideEdge(const Vec3& p, const Vec3& start, const Vec3& end, const Vec3& opposite, const Vec3& normal) {
  // c lies in the plane at right angles to the edge. Multiplying both side values makes the
  // winding and the normal's sign irrelevant; a point on the edge gives 0 and fails.
  const Vec3 c = Cross(normal, end - start);
  return Dot(p - start, c) * Dot(opposite - start, c) > 0;
}

bool InTriangle(const Vec3& p, const Vec3& p0, const Vec3& p1, const Vec3& p2, const Vec3& n) {
  return InsideEdge(p, p0, p1, p2, n) && InsideEdge(p, p1, p2, p0, n) && InsideEdge(p, p2, p0, p1, n);
}

}  // namespace

bool PointInPolygon(const Vec3* pts, const Vec3& p, int count, const Vec3& normal) {
  if (count == 3) return InTriangle(p, pts[0], pts[1], pts[2], normal);
  if (InTriangle(p, pts[0], pts[1], pts[2], normal)) return true;
  // The second half with the edges p0 p2, p3 p2 and p3 p0.
  return InsideEdge(p, pts[0], pts[2], pts[3], normal) && InsideEdge(p, pts[3], pts[2], pts[0], normal) &&
         InsideEdge(p, pts[3], pts[0], pts[2], normal);
}

bool SegmentCrossesPolygon(const Vec3& a, const Vec3& b, const Vec3& normal, const Vec3* points, int count, Vec3& hit) {
  Plane plane;
  PlaneFromPoints(plane, points[0], points[1], points[2]);
  if (!PlaneIntersectLine(hit, plane, a, b)) return false;
  // Rejects a hit behind a, then one past b. The negated form also turns NaN away; hit is already
  // written by now.
  if (!(Dot(b - a, hit - a) >= 0)) return false;
  if (!(Dot(a - b, hit - b) >= 0)) return false;
  return PointInPolygon(points, hit, count, normal);
}

void ProjectTriangle2D(const Point2& axis, const Point2 c[3], float& lo, float& hi) {
  lo = hi = axis.x * c[0].x + axis.y * c[0].y;
  for (int i = 1; i < 3; ++i) {
    const float p = axis.x * c[i].x + axis.y * c[i].y;
    if (p < lo) lo = p;
    if (p > hi) hi = p;
  }
}

void ProjectBox2D(const Point2& axis, const float rect[4], float& lo, float& hi) {
  const float c = axis.x * rect[0] + axis.y * rect[1];
  const float a = axis.x * rect[2], b = axis.y * rect[3];
  // Half sizes 2 and 1 on the axis (3, -4) give a = 6, b = -4 and r = max(2, 10) = 10.
  const float r = std::fmax(std::fabs(a + b), std::fabs(a - b));
  lo = c - r;
  hi = c + r;
}

bool TriangleOverlapsBox2D(const Point2 corners[3], const Point2 edges[3], const float rect[4]) {
  for (int i = 0; i < 3; ++i) {
    const Point2 axis{edges[i].y, -edges[i].x};
    float tlo, thi, blo, bhi;
    ProjectTriangle2D(axis, corners, tlo, thi);
    ProjectBox2D(axis, rect, blo, bhi);
    // One axis with a gap proves the shapes apart. A zero-length edge gives a zero axis, which
    // separates nothing.
    if (bhi < tlo || thi < blo) return false;
  }
  return true;
}
