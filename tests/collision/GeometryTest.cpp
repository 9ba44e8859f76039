/*
 * Checks the collision helpers on small shapes whose answers can be worked out by hand, mostly at
 * the boundary: points on an edge, segments ending on a plane, a box just touching a triangle. The
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include "collision/Geometry.h"

TEST(BoundsBuilderTest, FirstPointSetsBothCornersThenGrows) {
  BoundsBuilder b;
  // Both corners start beyond the points added below, so if Clear left them alone min would stay
  // at -9 and max at 9.
  b.min = {-9, -9, -9};
  b.max = {9, 9, 9};
  b.Clear();
  b.AddPoint(1, 2, 3);
  EXPECT_EQ(b.min, Vec3(1, 2, 3));
  EXPECT_EQ(b.max, Vec3(1, 2, 3));
  b.AddPoint(-1, 5, 3);
  EXPECT_EQ(b.min, Vec3(-1, 2, 3));
  EXPECT_EQ(b.max, Vec3(1, 5, 3));
  EXPECT_EQ(b.count, 2);
}

TEST(PointInPolygonTest, EdgesAndCornersAreOutsideForBothNormals) {
  const Vec3 tri[3] = {{0, 0, 0}, {4, 0, 0}, {0, 0, 4}};
  const Vec3 quad[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
  struct Case {
    Vec3 p;
    bool inTri, inQuad;
  } cases[] = {
      {{1, 0, 2}, true, true},   {{0, 0, 0}, false, false},
      {{2, 0, 0}, false, false}, {{1, 0, 1}, true, false},  // on the quad's diagonal: outside both halves
      {{3, 0, 1}, false, true},                             // on the triangle's hypotenuse
      {{5, 0, 1}, false, false},
  };
  // The shapes lie flat in y = 0, and either direction of their normal must give the same answer.
  for (const Vec3& n : {Vec3(0, 1, 0), Vec3(0, -1, 0)})
    for (const Case& c : cases) {
      EXPECT_EQ(PointInPolygon(tri, c.p, 3, n), c.inTri) << c.p.x << " " << c.p.z;
      EXPECT_EQ(PointInPolygon(quad, c.p, 4, n), c.inQuad) << c.p.x << " " << c.p.z;
    }
}

TEST(SegmentCrossesPolygonTest, EndsOnPlaneCountLyingInPlaneDoesNot) {
  const Vec3 quad[4] = {{0, 0, 0}, {4, 0, 0}, {4, 0, 4}, {0, 0, 4}};
  const Vec3 up{0, 1, 0};
  Vec3 hit;
  EXPECT_TRUE(SegmentCrossesPolygon({1, 2, 2}, {1, 0, 2}, up, quad, 4, hit));
  EXPECT_EQ(hit, Vec3(1, 0, 2));
  EXPECT_TRUE(SegmentCrossesPolygon({1, 2, 2}, {1, -2, 2}, up, quad, 4, hit));
  EXPECT_FALSE(SegmentCrossesPolygon({1, 2, 2}, {1, 0.5f, 2}, up, quad, 4, hit));
  EXPECT_FALSE(SegmentCrossesPolygon({1, 0, 1}, {3, 0, 1}, up, quad, 4, hit));
  // The line meets the plane outside the polygon: false, the crossing still written.
  EXPECT_FALSE(SegmentCrossesPolygon({9, 1, 9}, {9, -1, 9}, up, quad, 4, hit));
  EXPECT_EQ(hit, Vec3(9, 0, 9));
  // Three points on one line enclose no area, so the crossing at (1, 0, 0) is inside nothing.
  const Vec3 line[3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  EXPECT_FALSE(SegmentCrossesPolygon({1, 1, 0}, {1, -1, 0}, up, line, 3, hit));
}

TEST(TriangleOverlapsBox2DTest, TouchingAlongAnEdgeNormalOverlaps) {
  const Point2 c[3] = {{0, 0}, {2, 0}, {0, 2}};
  // Edge i runs from corner i to the next and wraps around: e[1] = (0, 2) - (2, 0) = (-2, 2).
  const Point2 e[3] = {{2, 0}, {-2, 2}, {0, -2}};
  const float touching[4] = {2, 1, 1, 1};  // its corner (1, 1) lies on the hypotenuse
  const float apart[4] = {2.1f, 1.1f, 0.5f, 0.5f};
  const float inside[4] = {0.5f, 0.5f, 0.1f, 0.1f};
  EXPECT_TRUE(TriangleOverlapsBox2D(c, e, touching));
  EXPECT_FALSE(TriangleOverlapsBox2D(c, e, apart));
  EXPECT_TRUE(TriangleOverlapsBox2D(c, e, inside));
}
