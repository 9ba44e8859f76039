#include <gtest/gtest.h>

#include <cmath>

#include "collision/Portal.h"
#include "core/Maths.h"

namespace {

// A door-sized portal in the plane z = 5, x 0..1, y 0..2, facing -z.
PortalPlane Door() {
  PortalPlane p;
  p.Init(nullptr);
  p.corners[0] = {0, 0, 5};
  p.corners[1] = {1, 0, 5};
  p.corners[2] = {1, 2, 5};
  p.corners[3] = {0, 2, 5};
  p.normal = {0, 0, -1};
  p.Update();
  return p;
}

Frustum Looking(const Vec3& eye, float x0, float x1, float y0, float y1, float z) {
  Frustum f;
  f.eye = eye;
  f.corners[0] = {x0, y0, z};
  f.corners[1] = {x1, y0, z};
  f.corners[2] = {x1, y1, z};
  f.corners[3] = {x0, y1, z};
  f.FromCorners();
  return f;
}

}  // namespace

TEST(PortalTest, UpdateGivesUnitSidesAndTheRectangle) {
  const PortalPlane p = Door();
  EXPECT_NEAR(p.rect[1], 1, 2e-3f);
  EXPECT_NEAR(p.rect[3], 2, 4e-3f);
  EXPECT_NEAR(p.u.x, 1, 2e-3f);
  EXPECT_NEAR(p.v.y, 1, 2e-3f);
  EXPECT_EQ(p.link, -1);
}

TEST(PortalTest, FrustaThroughBesideAndTouching) {
  const PortalPlane p = Door();
  const Frustum through = Looking({0.5f, 1, 0}, -2, 3, -2, 4, 20);
  const Frustum beside = Looking({10, 1, 0}, 9, 11, 0, 2, 20);
  EXPECT_TRUE(p.IntersectsFrustum(through));
  EXPECT_FALSE(p.IntersectsFrustum(beside));
  Frustum out;
  ASSERT_TRUE(p.ClipFrustum(through, out, 50));
  EXPECT_EQ(out.eye, through.eye);
  // The narrowed frustum looks at the portal's corners, 50 away.
  const Vec3 dir = Vec3Normalize(out.corners[0] - out.eye);
  // The frustum reaches y 0.25 at the plane: the overlap starts there.
  const Vec3 want = Vec3Normalize(Vec3(0, 0.25f, 5) - out.eye);
  EXPECT_NEAR(Dot(dir, want), 1, 1e-3f);
  EXPECT_NEAR(Vec3Length(out.corners[0] - out.eye), 50, 0.2f);
  Frustum untouched = out;
  EXPECT_FALSE(p.ClipFrustum(beside, untouched, 50));
  EXPECT_EQ(untouched.corners[0], out.corners[0]);
  // Far points on the viewer's side are projected onto the plane.
  const Frustum shallow = Looking({0.5f, 1, 0}, -1, 2, -1, 3, 2);
  EXPECT_TRUE(p.ClipFrustum(shallow, out, 50));
}
