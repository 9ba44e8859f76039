#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "CollisionTestSupport.h"
#include "collision/SweepBox.h"
#include "core/Maths.h"

namespace {

// An independent overlap oracle: the triangle clipped by the box's six slabs
// (with a hair of slack both ways) is empty or not.
bool ClipOverlap(const SweepBox& b, const Vec3 tri[3], float slack) {
  std::vector<Vec3> poly(tri, tri + 3);
  const Vec3 axes[3] = {b.axis0, b.axis1, b.axis2};
  const float h[3] = {b.half0, b.half1, b.half2};
  for (int i = 0; i < 3; ++i)
    for (float sgn : {1.0f, -1.0f}) {
      std::vector<Vec3> out;
      auto dist = [&](const Vec3& p) { return h[i] + slack - sgn * Dot(p - b.centre, axes[i]); };
      for (std::size_t k = 0; k < poly.size(); ++k) {
        const Vec3 &p = poly[k], &q = poly[(k + 1) % poly.size()];
        const float dp = dist(p), dq = dist(q);
        if (dp >= 0) out.push_back(p);
        if ((dp >= 0) != (dq >= 0)) out.push_back(p + (q - p) * (dp / (dp - dq)));
      }
      poly = out;
      if (poly.empty()) return false;
    }
  return true;
}

// The separating-axis test written out axis by axis: the form the lanes of
// SweepBoxLanes must answer as, to the bit.
bool AxisByAxis(const SweepBox& b, const CollideTri& tri) {
  const Vec3& e0 = *tri.e0;
  const Vec3& e1 = *tri.e1;
  const Vec3& e2 = *tri.e2;
  const Vec3 N = *tri.normal * tri.normalLength;
  const Vec3 D = *tri.c0 - b.centre;
  const Vec3 A[3] = {b.axis0, b.axis1, b.axis2};
  const float h[3] = {b.half0, b.half1, b.half2};
  const float r = h[0] * std::fabs(Dot(N, A[0])) + h[1] * std::fabs(Dot(N, A[1])) + h[2] * std::fabs(Dot(N, A[2]));
  if (std::fabs(Dot(N, D)) > r) return false;
  for (int i = 0; i < 3; ++i) {
    const float p = Dot(A[i], D), d1 = Dot(A[i], e0), d2 = Dot(A[i], e1);
    if (p > h[i]) {
      if ((d1 >= 0 && d2 >= 0) || p + std::fmin(d1, d2) > h[i]) return false;
    } else if (p < -h[i]) {
      if ((d1 <= 0 && d2 <= 0) || p + std::fmax(d1, d2) < -h[i]) return false;
    }
  }
  const Vec3* E[3] = {&e0, &e1, &e2};
  for (int i = 0; i < 3; ++i) {
    const int k = i == 0 ? 1 : 0, m = i == 2 ? 1 : 2;
    const float AN = Dot(A[i], N);
    for (int j = 0; j < 3; ++j) {
      const Vec3& e = *E[j];
      const float rr = h[k] * std::fabs(Dot(A[m], e)) + h[m] * std::fabs(Dot(A[k], e));
      const float p = Dot(D, Cross(A[i], e));
      const float q = j == 0 ? AN : -AN;
      if (p > rr) {
        if (q >= 0 || p + q > rr) return false;
      } else if (p < -rr) {
        if (q <= 0 || p + q < -rr) return false;
      }
    }
  }
  return true;
}

}  // namespace

TEST(SweepBoxTest, LanesAnswerAsTheAxisByAxisTest) {
  // Coordinates on a coarse grid make exact touches (the ties the
  // comparisons decide) common; boxes at rest, vertical sweeps, flat and
  // degenerate triangles and values that are no number come too.
  std::mt19937 rng(23);
  std::uniform_int_distribution<int> grid(-8, 8), pick(0, 15);
  std::uniform_real_distribution<float> u(-2, 2), s(0, 1.5f);
  auto coord = [&](bool coarse) { return coarse ? float(grid(rng)) * 0.25f : u(rng); };
  int touching = 0, apart = 0;
  for (int n = 0; n < 200000; ++n) {
    const bool coarse = n % 2 == 0;
    auto point = [&] { return Vec3{coord(coarse), coord(coarse), coord(coarse)}; };
    SweepBox b;
    const Vec3 lo{-s(rng), -s(rng), -s(rng)}, hi{s(rng), s(rng), s(rng)};
    Vec3 from = point(), to = point();
    if (pick(rng) == 0) to = from;                          // at rest
    if (pick(rng) == 1) to = {from.x, from.y + 1, from.z};  // vertical
    b.Build(coarse ? Vec3{-0.25f, 0, -0.5f} : lo, coarse ? Vec3{0.25f, 1.5f, 0.5f} : hi, from, to);
    Vec3 a = point(), c = point(), d = point();
    if (pick(rng) == 2) c = a;                                          // no area
    if (pick(rng) == 3) c.y = d.y = a.y;                                // flat
    if (pick(rng) == 4) a.x = std::numeric_limits<float>::quiet_NaN();  // damaged
    if (pick(rng) == 5) b.half1 = std::numeric_limits<float>::infinity();
    TestTri t(a, c, d);
    const bool want = AxisByAxis(b, t.tri);
    ASSERT_EQ(SweepBoxLanes(b).TestTriangle(t.tri), want) << "pair " << n;
    ASSERT_EQ(b.TestTriangle(t.tri), want) << "pair " << n;
    (want ? touching : apart)++;
  }
  EXPECT_GT(touching, 20000);
  EXPECT_GT(apart, 20000);
}

TEST(SweepBoxTest, BuildGivesTheSweptFrame) {
  SweepBox b;
  b.Build({-0.3f, 0, -0.3f}, {0.3f, 1.7f, 0.3f}, {0, 0, 0}, {4, 0, 0});
  EXPECT_EQ(b.startCentre, Vec3(0, 0.85f, 0));
  EXPECT_EQ(b.endCentre, Vec3(4, 0.85f, 0));
  EXPECT_EQ(b.centre, Vec3(2, 0.85f, 0));
  EXPECT_EQ(b.axis0, Vec3(-1, 0, 0));
  EXPECT_EQ(b.axis1, Vec3(0, 0, -1));
  EXPECT_EQ(b.axis2, Vec3(0, -1, 0));  // straight down for a level sweep
  EXPECT_FLOAT_EQ(b.half0, 2);
  EXPECT_FLOAT_EQ(b.half1, 0.3f);
  EXPECT_FLOAT_EQ(b.half2, 0.85f);
}

TEST(SweepBoxTest, BoxesAtRestAndVerticalSweepsKeepAWholeFrame) {
  // A box at rest inside a wall touches it; so does a vertical sweep beside it.
  TestTri wall({0.1f, -1, -2}, {0.1f, 3, -2}, {0.1f, -1, 2});
  SweepBox rest;
  rest.Build({-0.3f, 0, -0.3f}, {0.3f, 1.7f, 0.3f}, {0, 0, 0}, {0, 0, 0});
  EXPECT_EQ(rest.axis0, Vec3(0, 0, -1));
  EXPECT_EQ(rest.axis1, Vec3(1, 0, 0));
  EXPECT_FLOAT_EQ(rest.half0, 0);
  EXPECT_TRUE(rest.TestTriangle(wall.tri));
  SweepBox up;
  up.Build({-0.3f, 0, -0.3f}, {0.3f, 1.7f, 0.3f}, {0, 0, 0}, {0, 2, 0});
  EXPECT_EQ(up.axis1, Vec3(1, 0, 0));
  EXPECT_TRUE(up.TestTriangle(wall.tri));
  TestTri far({0.5f, -1, -2}, {0.5f, 3, -2}, {0.5f, -1, 2});
  EXPECT_FALSE(up.TestTriangle(far.tri));
}

TEST(SweepBoxTest, TriangleTestAgreesWithClippingOnRandomPairs) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> u(-2, 2), s(0.05f, 1.5f);
  int both = 0, neither = 0;
  for (int n = 0; n < 4000; ++n) {
    SweepBox b;
    const Vec3 lo{-s(rng), -s(rng), -s(rng)}, hi{s(rng), s(rng), s(rng)};
    b.Build(lo, hi, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)});
    TestTri t({u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)}, {u(rng), u(rng), u(rng)});
    if (t.tri.normalLength < 0.05f) continue;
    const Vec3 pts[3] = {t.c[0], t.c[1], t.c[2]};
    const bool sat = b.TestTriangle(t.tri);
    // Near-touching pairs may go either way within float error.
    if (sat && !ClipOverlap(b, pts, 1e-3f)) ADD_FAILURE() << "separating test overlaps, clipping does not";
    if (!sat && ClipOverlap(b, pts, -1e-3f)) ADD_FAILURE() << "clipping overlaps, separating test does not";
    (sat ? both : neither)++;
  }
  EXPECT_GT(both, 300);
  EXPECT_GT(neither, 300);
}

TEST(SweepBoxTest, TouchingCountsForTrianglesAndBoxes) {
  SweepBox b;
  b.Build({-1, 0, -1}, {1, 2, 1}, {0, 0, 0}, {0, 0, 2});
  // The box spans x -1..1, y 0..2, z -1..3.
  TestTri face({1, 0, 0}, {1, 2, 0}, {1, 0, 2});
  EXPECT_TRUE(b.TestTriangle(face.tri));
  TestTri beyond({1.001f, 0, 0}, {1.001f, 2, 0}, {1.001f, 0, 2});
  EXPECT_FALSE(b.TestTriangle(beyond.tri));
  SweepBox other;
  other.Build({-1, 0, -1}, {1, 2, 1}, {2, 0, 1}, {2, 0, 1});  // x 1..3 at rest
  EXPECT_TRUE(b.IntersectsBox(other));
  other.Build({-1, 0, -1}, {1, 2, 1}, {2.01f, 0, 1}, {2.01f, 0, 1});
  EXPECT_FALSE(b.IntersectsBox(other));
  // Separated only along a cross axis: two bars crossing diagonally apart in y.
  SweepBox bar1, bar2;
  bar1.Build({-0.1f, 0, -0.1f}, {0.1f, 0.2f, 0.1f}, {-3, 0, -3}, {3, 0, 3});
  bar2.Build({-0.1f, 0, -0.1f}, {0.1f, 0.2f, 0.1f}, {-3, 0.25f, 3}, {3, 0.25f, -3});
  EXPECT_FALSE(bar1.IntersectsBox(bar2));
  bar2.Build({-0.1f, 0, -0.1f}, {0.1f, 0.2f, 0.1f}, {-3, 0.15f, 3}, {3, 0.15f, -3});
  EXPECT_TRUE(bar1.IntersectsBox(bar2));
}

TEST(SweepBoxTest, ContactPointLiesOnBothOrIsTheCentroid) {
  SweepBox b;
  b.Build({-1, 0, -1}, {1, 2, 1}, {0, 0, 0}, {0, 0, 0});
  TestTri inside({-0.5f, 0.5f, 0}, {0.5f, 0.5f, 0}, {0, 1.5f, 0});
  Vec3 p;
  EXPECT_TRUE(b.ContactTriangle(inside.tri, p));
  EXPECT_NEAR(p.x, 0, 1e-6f);
  EXPECT_NEAR(p.y, 2.5f / 3, 1e-6f);
  TestTri through({0, 1, -3}, {0, 1, 3}, {0, 3, 0});  // pierced by the box top
  ASSERT_TRUE(b.TestTriangle(through.tri));
  EXPECT_TRUE(b.ContactTriangle(through.tri, p));
  const Vec3 q = p - b.centre;
  const bool onSurface = std::fabs(std::fabs(Dot(q, b.axis0)) - b.half0) < 1e-4f ||
                         std::fabs(std::fabs(Dot(q, b.axis1)) - b.half1) < 1e-4f ||
                         std::fabs(std::fabs(Dot(q, b.axis2)) - b.half2) < 1e-4f;
  EXPECT_TRUE(onSurface);
  EXPECT_NEAR(p.x, 0, 1e-5f);  // and in the triangle's plane
}

TEST(SweepBoxTest, MakeUprightKeepsAlignedBoxesAndShrinksTurnedOnes) {
  SweepBox b;
  b.Build({-1, 0, -0.5f}, {1, 2, 0.5f}, {0, 0, 0}, {0, 0, 4});
  SweepBox up;
  b.MakeUpright(up);
  EXPECT_EQ(up.axis1, Vec3(0, 1, 0));
  EXPECT_EQ(up.axis0, Vec3(1, 0, 0));  // the first candidate wins ties
  EXPECT_FLOAT_EQ(up.half0, 1);
  EXPECT_FLOAT_EQ(up.half2, 2);
  EXPECT_FLOAT_EQ(up.half1, 1);
  EXPECT_EQ(up.centre, Vec3(0, 1, 2));
  // A sweep along the diagonal fits its own axes better than x and z.
  b.Build({-0.3f, 0, -0.3f}, {0.3f, 1, 0.3f}, {0, 0, 0}, {5, 0, 5});
  b.MakeUpright(up);
  EXPECT_NEAR(std::fabs(up.axis0.x), std::sqrt(0.5f), 2e-3f);
  EXPECT_LT(up.half0 * up.half2, 2.5f * 2.5f);
}
