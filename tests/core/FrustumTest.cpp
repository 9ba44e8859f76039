#include "core/Frustum.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

LightCone Cone60() {  // apex at the origin, along +x, 60 degrees to the side, range 100
  LightCone c;
  c.axis = {1, 0, 0};
  c.cosHalf = 0.5f;
  c.sinHalf = 0.8660254f;
  c.rangeSq = 100 * 100;
  return c;
}

TEST(Frustum, FromCorners) {
  Frustum f;
  f.eye = {0, 0, 0};
  f.corners[0] = {-1, -1, 1};
  f.corners[1] = {1, -1, 1};
  f.corners[2] = {1, 1, 1};
  f.corners[3] = {-1, 1, 1};
  f.FromCorners();
  EXPECT_NEAR(f.axis.z, 1, 1e-6f);
  EXPECT_EQ(f.edge1.x, 2);
  EXPECT_EQ(f.edge2.y, 2);
  EXPECT_EQ(f.directions[2].x, 1);
  // (-1,-1,1) x (1,-1,1) = (0, 2, 2): the bottom side's normal faces inwards and up.
  EXPECT_NEAR(f.normals[0].x, 0, 1e-3f);
  EXPECT_NEAR(f.normals[0].y, 0.7071f, 0.03f);
  EXPECT_NEAR(f.normals[0].z, 0.7071f, 0.03f);
  for (const Vec3& n : f.normals) EXPECT_GT(Dot(n, f.axis), 0);
}

TEST(LightCone, SphereAgainstCone) {
  LightCone c = Cone60();
  struct Case {
    Vec3 centre;
    float radius;
    bool lit;
  } cases[] = {
      {{0.5f, 0, 0}, 1, true},    // the apex lies in the sphere
      {{5, 0, 0}, 1, true},       // centre on the axis
      {{5, 8, 0}, 0.1f, true},    // inside, 58 degrees off
      {{0, 5, 0}, 1, false},      // 2.5 from the surface
      {{0, 5, 0}, 3, true},       // reaches over it
      {{-5, 0, 0}, 1, false},     // behind
      {{200, 0, 0}, 1, false},    // out of range
      {{100.5f, 0, 0}, 1, true},  // just within range
  };
  for (const auto& k : cases)
    EXPECT_EQ(SphereVsCone({k.centre, k.radius}, c), k.lit) << k.centre.x << "," << k.centre.y << " r " << k.radius;
}

TEST(LightCone, QuadAgainstCone) {
  LightCone c = Cone60();
  struct Case {
    const char* what;
    Quad quad;
    bool lit;
  } cases[] = {
      {"corner inside", {{5, 0, 0}, {0, 1, 0}, {0, 0, 1}}, true},
      {"axis pierces a wall whose corners and edges are outside", {{10, -50, -50}, {0, 100, 0}, {0, 0, 100}}, true},
      {"edge crosses the cone between outside corners", {{8, 10, -20}, {0, 0, 40}, {0.5f, 0, 0}}, true},
      {"beside the cone", {{8, 30, -20}, {0, 0, 40}, {0.5f, 0, 0}}, false},
      {"behind the apex", {{-10, -50, -50}, {0, 100, 0}, {0, 0, 100}}, false},
      {"in the mirror cone behind", {{-8, 10, -20}, {0, 0, 40}, {-0.5f, 0, 0}}, false},
      {"wall beside, facing the axis", {{1, 20, -1}, {50, 0, 0}, {0, 0, 2}}, true},
  };
  for (const auto& k : cases) EXPECT_EQ(ConeVsQuad(k.quad, c), k.lit) << k.what;
}

}  // namespace
