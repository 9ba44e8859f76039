#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "CollisionTestSupport.h"
#include "collision/CollisionObject.h"
#include "core/SmallBlockPool.h"

namespace {

// An owner with one texture of 4 x 1 texels: alpha 0, 255, 0, 255.
class TexturedOwner : public CollisionObject {
 public:
  std::uint8_t alpha[4] = {0, 255, 0, 255};
  bool hasAlpha = true;
  Point2 uv[3] = {{0, 0}, {1, 0}, {0, 1}};
  bool GetFaceTexture(int, Point2 out[3], AlphaPlane& a) const override {
    for (int i = 0; i < 3; ++i) out[i] = uv[i];
    a.width = 4, a.height = 1;
    a.alpha = hasAlpha ? alpha : nullptr;
    return true;
  }
};

}  // namespace

TEST(CollideTriTest, SegmentHitsBothFacesAndCountsEdgesAndEnds) {
  TestTri t({0, 0, 0}, {0, 0, 4}, {4, 0, 0});
  float at = -1;
  struct Case {
    Vec3 start, delta;
    bool hit;
    float t;
  } cases[] = {
      {{1, 1, 1}, {0, -2, 0}, true, 0.5f},                                             // from above
      {{1, -1, 1}, {0, 2, 0}, true, 0.5f},                                             // from below (back face)
      {{1, 1, 1}, {0, -1, 0}, true, 1.0f},                                             // ends on the plane
      {{1, 0, 1}, {0, -1, 0}, true, 0.0f},                                             // starts on it
      {{0, 1, 2}, {0, -2, 0}, true, 0.5f},                                             // on an edge
      {{4, 1, 0}, {0, -2, 0}, true, 0.5f},                                             // on a corner
      {{3, 1, 3}, {0, -2, 0}, false, 0.5f},                                            // outside, t still written
      {{1, 1, 1}, {0, -0.4f, 0}, false, 2.5f}, {{1, 1e-7f, 1}, {5, 0, 0}, false, -1},  // parallel: t not written
  };
  for (const Case& c : cases) {
    at = -1;
    EXPECT_EQ(t.tri.IntersectSegment(c.start, c.delta, at, false), c.hit) << c.start.x << " " << c.start.z;
    EXPECT_FLOAT_EQ(at, c.t);
  }
}

TEST(CollideTriTest, DegenerateProjectionsStillHitTheRightPoints) {
  // e0 lies along v only: the degenerate form of the barycentric solve.
  TestTri t({0, 0, 0}, {0, 0, 2}, {2, 0, 0});
  ASSERT_EQ(t.tri.degenerate, 1);
  float at;
  EXPECT_TRUE(t.tri.IntersectSegment({0.5f, 1, 0.5f}, {0, -2, 0}, at, false));
  EXPECT_FALSE(t.tri.IntersectSegment({1.5f, 1, 1.5f}, {0, -2, 0}, at, false));
  // A triangle with no area misses (b is not a number).
  TestTri flat({0, 0, 0}, {1, 0, 0}, {2, 0, 0});
  EXPECT_FALSE(flat.tri.IntersectSegment({1, 1, 0}, {0, -2, 0}, at, false));
}

TEST(CollideTriTest, VerticalProbeToleratesTwoEdgesButNotTheFirst) {
  TestTri t({0, 0, 0}, {4, 0, 0}, {0, 0, 4});  // a along e0 (x), b along e1 (z)
  float at;
  struct Case {
    Vec3 top;
    bool hit;
  } cases[] = {
      {{1, 2, 1}, true},        {{-0.05f, 2, 1}, true},  // a = -0.0125, inside the tolerance
      {{-0.09f, 2, 1}, true},                            // a = -0.0225
      {{-0.2f, 2, 1}, false},                            // a = -0.05
      {{2.1f, 2, 2.0f}, true},                           // a + b = 1.025
      {{2.2f, 2, 2.2f}, false},                          // a + b = 1.1
      {{1, 2, -0.01f}, false},                           // b < 0: outside edge c0 c1
  };
  for (const Case& c : cases)
    EXPECT_EQ(t.tri.IntersectVertical(c.top, 3, at, 1.0f), c.hit) << c.top.x << " " << c.top.z;
  EXPECT_TRUE(t.tri.IntersectVertical({1, 2, 1}, 3, at, 1.0f));
  EXPECT_FLOAT_EQ(at, 2.0f / 3.0f);
  EXPECT_FALSE(t.tri.IntersectVertical({1, 2, 1}, 3, at, 0.5f));
}

TEST(CollideTriTest, SquaredDistanceMatchesDenseSamplingOfTheTriangle) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-3, 3);
  for (int n = 0; n < 200; ++n) {
    TestTri t({u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)});
    if (t.tri.normalLength < 0.5f) continue;
    const Vec3 p{u(rng) * 2, u(rng) * 2, u(rng) * 2};
    float best = 1e30f;
    const int steps = 120;
    for (int i = 0; i <= steps; ++i)
      for (int j = 0; i + j <= steps; ++j) {
        const Vec3 q = t.c[0] + t.e0 * (float(i) / steps) + t.e1 * (float(j) / steps);
        best = std::fmin(best, LengthSq(q - p));
      }
    const float d = t.tri.SquaredDistanceToPoint(p);
    EXPECT_LE(d, best + 1e-3f);
    EXPECT_GE(std::sqrt(d), std::sqrt(best) - 0.06f);  // sampling is coarse, never closer than exact
  }
  TestTri t({0, 0, 0}, {4, 0, 0}, {0, 0, 4});
  EXPECT_FLOAT_EQ(t.tri.SquaredDistanceToPoint({1, 0, 1}), 0);
  EXPECT_FLOAT_EQ(t.tri.SquaredDistanceToPoint({6, 1, -1}), 4 + 1 + 1);  // beyond c1
  EXPECT_FLOAT_EQ(t.tri.DistanceToPoint({1, 3, 1}), 3);
}

TEST(CollideTriTest, AlphaTestReadsTexelsAndHonoursMaterialWord) {
  TestTri t({0, 0, 0}, {4, 0, 0}, {0, 0, 4});
  TexturedOwner owner;
  t.tri.owner = &owner;
  t.tri.face = 0;
  t.tri.material = std::int32_t(0xF0000000u | 13);
  float at;
  // u runs along x: texel 0 (clear) at x < 1, texel 1 (opaque) at 1..2.
  EXPECT_FALSE(t.tri.IntersectSegment({0.5f, 1, 0.5f}, {0, -2, 0}, at, true));
  EXPECT_TRUE(t.tri.IntersectSegment({1.5f, 1, 0.5f}, {0, -2, 0}, at, true));
  EXPECT_TRUE(t.tri.IntersectSegment({0.5f, 1, 0.5f}, {0, -2, 0}, at, false));
  // Coordinates wrap into 0..1 (texels 0 and 2 are clear).
  const struct {
    float u;
    bool clear;
  } wraps[] = {{1.25f, false}, {1.1f, true}, {-0.25f, false}, {-0.9f, true}, {-0.4f, true}, {2.6f, true}};
  for (const auto& w : wraps) {
    owner.uv[0] = owner.uv[1] = owner.uv[2] = {w.u, 0};
    EXPECT_EQ(t.tri.IsSeeThroughAt({1, 0, 1}), w.clear) << w.u;
  }
  // The point on c2 takes c2's coordinate.
  owner.uv[0] = {0.6f, 0}, owner.uv[1] = {0.6f, 0}, owner.uv[2] = {0.1f, 0};
  EXPECT_TRUE(t.tri.IsSeeThroughAt({0, 0, 4}));
  // Without alpha a texture is opaque; -1, FRAGILE and plain words always hit.
  owner.uv[0] = owner.uv[1] = owner.uv[2] = {0.1f, 0};
  owner.hasAlpha = false;
  EXPECT_FALSE(t.tri.IsSeeThroughAt({1, 0, 1}));
  owner.hasAlpha = true;
  SetMaterialFragile(13, true);
  EXPECT_TRUE(t.tri.IntersectSegment({0.5f, 1, 0.5f}, {0, -2, 0}, at, true));
  ClearFragileMaterials();
  t.tri.material = 13;
  EXPECT_TRUE(t.tri.IntersectSegment({0.5f, 1, 0.5f}, {0, -2, 0}, at, true));
  t.tri.material = -1;
  EXPECT_TRUE(t.tri.IntersectSegment({0.5f, 1, 0.5f}, {0, -2, 0}, at, true));
  t.tri.owner = nullptr;
  t.tri.material = std::int32_t(0xF0000000u | 13);
  EXPECT_TRUE(t.tri.IntersectSegment({0.5f, 1, 0.5f}, {0, -2, 0}, at, true));
}

TEST(CollideTriTest, LastReferenceDeletesTheTriangleOnce) {
  auto* tri = new CollideTri;
  tri->Init();
  CollideTriRef* list = CollideTriRef::Make(tri, nullptr);
  list = CollideTriRef::Make(tri, list);
  tri->refCount++;  // a grid slot
  EXPECT_EQ(tri->refCount, 3);
  CollideTriRef::FreeList(list);
  EXPECT_EQ(tri->refCount, 1);
  ReleaseTriangle(tri);  // the slot lets go: deleted (ASan checks once)
}
