/*
 * Checks the vector, matrix, quaternion, plane, ray and angle helpers against results worked out
 * by hand or against one another. Vectors are rows multiplied from the left, so in a product a * b
 * the step a happens first, and most expected values depend on that order. The helpers below
 * compare with a tolerance, except in the matrix product test, which demands equal bits. Most
 * functions write into their first argument and many return it too, so calls can be nested.
 */
#include "core/Maths.h"
#include "core/MatrixProduct.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>

namespace {

constexpr float kEps = 1e-5f;

void ExpectVec(const Vec3& v, float x, float y, float z, float eps = kEps) {
  EXPECT_NEAR(v.x, x, eps);
  EXPECT_NEAR(v.y, y, eps);
  EXPECT_NEAR(v.z, z, eps);
}

// Reports row and column of each differing element, which tells a wrong rotation part from a wrong
// translation in row 3.
void ExpectMatrix(const Matrix4& a, const Matrix4& b, float eps = 1e-5f) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << r << "," << c;
}

// Transforms a point: the translation row counts and the result is divided by w, which the
// projection tests rely on.
Vec3 Apply(const Vec3& v, const Matrix4& m) {
  Vec3 out;
  return Vec3TransformCoord(out, v, m);
}

TEST(BoundBox, DefaultsGrowAndIntersect) {
  BoundBox box;
  ExpectVec(box.min, -0.1f, 0, -0.1f);
  EXPECT_FLOAT_EQ(box.height, 0.1f);
  // The diagonal covers x and z only: both sides are 0.2 long, so it is the root of 0.04 + 0.04,
  // and the height plays no part.
  EXPECT_NEAR(box.diagonal, std::sqrt(0.08f), kEps);

  // Shrinking by 1 would move min.x from -0.1 to 0.9, above max.x at -0.9, so the min is set 0.1
  // below the max. Both sides are then 0.1 long, which gives the root of 0.02.
  box.GrowXZ(-1);  // max.x = -0.9, the min falls back to just below it
  EXPECT_NEAR(box.max.x, -0.9f, kEps);
  EXPECT_NEAR(box.min.x, -1.0f, kEps);
  EXPECT_NEAR(box.min.z, -1.0f, kEps);
  EXPECT_NEAR(box.diagonal, std::sqrt(0.02f), kEps);

  // Boxes a and b touch in the plane x = 1 and count as intersecting, with an overlap of zero
  // thickness. Box c starts at 1.01 and misses. The output may be null when only the answer
  // matters.
  BoundBox a({0, 0, 0}, {1, 1, 1}), b({1, 0.5f, 0.5f}, {2, 2, 2}), c({1.01f, 0, 0}, {2, 1, 1}), out;
  EXPECT_TRUE(BoundBox::Intersect(a, b, &out));  // shared face
  ExpectVec(out.min, 1, 0.5f, 0.5f);
  ExpectVec(out.max, 1, 1, 1);
  EXPECT_FALSE(BoundBox::Intersect(a, c, nullptr));
  EXPECT_TRUE(BoundBox::Intersect(b, a, nullptr));
}

TEST(CenteredBox, SegmentTest) {
  CenteredBox box;
  box.min = {-1, -1, -1};
  box.max = {1, 1, 1};
  // Derives centre and half from min and max; it must be called again whenever those are set by
  // hand, as they are here.
  box.Update();
  ExpectVec(box.centre, 0, 0, 0);
  ExpectVec(box.half, 1, 1, 1);
  struct Case {
    // A segment runs from mid - half to mid + half: mid 3 with half 2.5 covers x from 0.5 to 5.5
    // and enters the box, while half 1.5 stops at 1.5. The sixth case overlaps the box on x and on
    // y taken alone, so only a test across the segment's direction can reject it.
    Vec3 mid, half;
    bool hit;
  } cases[] = {
      {{0, 0, 0}, {0.1f, 0, 0}, true},       // inside
      {{3, 0, 0}, {2.5f, 0, 0}, true},       // reaches in along x
      {{3, 0, 0}, {1.5f, 0, 0}, false},      // stops short
      {{0, 5, 0}, {0, 3, 0}, false},         // above
      {{2, 2, 0}, {1, -1, 0}, false},        // diagonal passing the corner outside
      {{1.5f, 1.5f, 0}, {1, -1, 0}, false},  // still misses: 1.5 + 1.5 = 3 > 2
      {{1, 1, 0}, {1, -1, 0}, true},         // touches the edge
      {{0, 0, 3}, {0, 0, 5}, true},          // passes through along z
  };
  // TestSegment takes the half extent before the midpoint, the reverse of the order in the cases.
  for (const auto& c : cases)
    EXPECT_EQ(CenteredBox::TestSegment(box, c.half, c.mid), c.hit) << c.mid.x << "," << c.mid.y << "," << c.mid.z;
}

TEST(Matrix, RotationsAreLeftHandedRowVector) {
  Matrix4 m;
  const float q = kPi / 2;
  // A positive quarter turn about y takes x to -z and z to x; a change of handedness or of row and
  // column order would flip these signs.
  ExpectVec(Apply({1, 0, 0}, MatrixRotationY(m, q)), 0, 0, -1);
  ExpectVec(Apply({0, 0, 1}, MatrixRotationY(m, q)), 1, 0, 0);
  ExpectVec(Apply({0, 1, 0}, MatrixRotationX(m, q)), 0, 0, 1);
  ExpectVec(Apply({1, 0, 0}, MatrixRotationZ(m, q)), 0, 1, 0);
  // About an arbitrary axis: a third of a turn about (1, 1, 1) cycles the axes.
  ExpectVec(Apply({1, 0, 0}, MatrixRotationAxis(m, {1, 1, 1}, 2 * kPi / 3)), 0, 1, 0);
}

TEST(Matrix, MultiplyInverseAndPreMultipliedEdits) {
  Matrix4 t, r, m;
  MatrixTranslation(t, 1, 2, 3);
  MatrixRotationY(r, kPi / 2);
  m = t * r;  // translate, then rotate
  // The origin first moves to (1, 2, 3); the turn then takes z = 3 to x and x = 1 to -z, giving
  // (3, 2, -1).
  ExpectVec(Apply({0, 0, 0}, m), 3, 2, -1);

  Matrix4 inv;
  float det = 0;
  ASSERT_TRUE(MatrixInverse(inv, &det, m));
  EXPECT_NEAR(det, 1, kEps);
  ExpectMatrix(inv * m, Matrix4::Identity());
  Matrix4 singular;
  MatrixScaling(singular, 1, 0, 1);
  // Starts as the identity to show that a failed inversion leaves its output as it was.
  Matrix4 untouched = Matrix4::Identity();
  EXPECT_FALSE(MatrixInverse(untouched, nullptr, singular));
  EXPECT_TRUE(MatrixIsIdentity(untouched));

  // MatrixTranslate and MatrixRotate* put the new step in front.
  Matrix4 e = r;
  MatrixTranslate(e, 1, 0, 0);
  // The new shift acts before the rotation already in e: the origin goes to (1, 0, 0) and is then
  // turned to (0, 0, -1).
  ExpectVec(Apply({0, 0, 0}, e), 0, 0, -1);
  e = t;
  MatrixRotateY(e, kPi / 2);
  ExpectMatrix(e, r * t);

  Matrix4 s = m;
  // Scales the three axis rows but not the translation row, so the object grows in place.
  MatrixScale3(s, 2);
  EXPECT_NEAR(s.m[2][0], 2 * m.m[2][0], kEps);
  EXPECT_EQ(s.m[3][0], m.m[3][0]);

  Vec3 v;
  MatrixGetPosition(m, v);
  ExpectVec(v, 3, 2, -1);
}

TEST(Matrix, ProductsHaveTheBitsOfTheRowTimesColumnSums) {
  // Every element is a[i][0] b[0][j] + a[i][1] b[1][j] + a[i][2] b[2][j] +
  // a[i][3] b[3][j] added left to right, to the bit (saved poses, replays and
  // digests depend on it), also when the result is written over either
  // factor, and with huge, tiny, infinite and not-a-number elements.
  std::mt19937 rng(52);
  std::uniform_real_distribution<float> any(-4, 4);
  // The largest value lies close to the float limit, so products with it overflow, and infinity
  // times zero or infinity minus infinity yields NaN.
  const float odd[] = {1e30f, -1e-30f, INFINITY, NAN, 0.0f, -0.0f, 3.4e38f};
  // Compares representations, since == would treat 0.0 and -0.0 as equal.
  auto bits = [](float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  for (int round = 0; round < 200; ++round) {
    Matrix4 a, b;
    for (int i = 0; i < 16; ++i) {
      // About one element in eleven is an odd value, so that most sums stay ordinary while special
      // values still turn up in many rounds.
      a.m[i / 4][i % 4] = rng() % 11 == 0 ? odd[rng() % 7] : any(rng);
      b.m[i / 4][i % 4] = rng() % 11 == 0 ? odd[rng() % 7] : any(rng);
    }
    Matrix4 want;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        // Built up step by step because float addition is not associative; grouping the four
        // products in pairs could change the last bit.
        float sum = a.m[i][0] * b.m[0][j];
        sum = sum + a.m[i][1] * b.m[1][j];
        sum = sum + a.m[i][2] * b.m[2][j];
        want.m[i][j] = sum + a.m[i][3] * b.m[3][j];
      }
    // Copies that serve as factor and result at once. A product that writes elements before it has
    // read all it needs from that factor would go wrong here.
    Matrix4 intoA = a, intoB = b, apart;
    MatrixMultiply(apart, a, b);
    MatrixMultiply(intoA, intoA, b);
    MatrixMultiply(intoB, a, intoB);
    // The inline product of the skeleton's loops, and its one row.
    Matrix4 inlineApart, inlineIntoB = b, rows;
    MatrixProduct(inlineApart, a, b);
    MatrixProduct(inlineIntoB, a, inlineIntoB);
    for (int r = 0; r < 4; ++r) MatrixRowTimes(rows.m[r], a.m[r], b);
    for (int i = 0; i < 16; ++i) {
      const float w = want.m[i / 4][i % 4];
      for (const Matrix4* got : {&apart, &intoA, &intoB, &inlineApart, &inlineIntoB, &rows}) {
        const float g = got->m[i / 4][i % 4];
        // Only the fact of being NaN is required, because its sign and payload bits may differ
        // between equally valid ways of computing the sum.
        if (std::isnan(w))
          EXPECT_TRUE(std::isnan(g)) << "round " << round << " element " << i;
        else
          EXPECT_EQ(bits(g), bits(w)) << "round " << round << " element " << i;
      }
    }
  }
}

TEST(Matrix, RotateAboutAPivot) {
  Matrix4 r, out;
  MatrixRotationY(r, kPi / 2);
  // The pivot stays where it is. The point (2, 0, 0) lies (1, 0, 0) from it, which turns to (0, 0,
  // -1) and gives (1, 0, -1) once the pivot is added back.
  MatrixRotateAbout(out, r, {1, 0, 0});
  ExpectVec(Apply({1, 0, 0}, out), 1, 0, 0);
  ExpectVec(Apply({2, 0, 0}, out), 1, 0, -1);
}

TEST(Matrix, RotationBetweenDirections) {
  struct Case {
    Vec3 a, b;
  } cases[] = {
      {{1, 0, 0}, {0, 0, -1}},
      {{0, 2, 0}, {3, 0, 0}},        // lengths do not matter
      {{1, 1, 0}, {1, 1, 0.0001f}},  // nearly parallel
      {{1, 1, 1}, {1, 1, 1}},        // parallel: identity
      {{1, 0, 0}, {-1, 0, 0}},       // opposite: half a turn
      {{0, 1, 0}, {0, -5, 0}},
      {{0.3f, -0.2f, 0.9f}, {-0.3f, 0.2f, -0.9f}},
      {{0.6f, 0.8f, 0}, {0.6000001f, 0.8f, 0}},  // cosine rounds past 1
  };
  for (const auto& c : cases) {
    Matrix4 m;
    MatrixRotationBetween(m, c.a, c.b);
    // Both sides are normalised because the rotation keeps the length of a, which need not equal
    // that of b.
    Vec3 turned = Vec3Normalize(Apply(c.a, m)), want = Vec3Normalize(c.b);
    ExpectVec(turned, want.x, want.y, want.z, 1e-3f);
    // A determinant of +1 rules out mirroring. For opposite directions, negating all three axes
    // would also take a to b, but with determinant -1.
    const float det = m.m[0][0] * (m.m[1][1] * m.m[2][2] - m.m[1][2] * m.m[2][1]) -
                      m.m[0][1] * (m.m[1][0] * m.m[2][2] - m.m[1][2] * m.m[2][0]) +
                      m.m[0][2] * (m.m[1][0] * m.m[2][1] - m.m[1][1] * m.m[2][0]);
    EXPECT_NEAR(det, 1, 1e-4f);  // a proper rotation, no NaN
  }
  Matrix4 m;
  MatrixRotationBetween(m, {1, 1, 1}, {2, 2, 2});
  EXPECT_TRUE(MatrixIsIdentity(m));
  // A zero vector has no direction, so no turn can be derived and the identity is the answer.
  MatrixRotationBetween(m, {0, 0, 0}, {1, 0, 0});
  EXPECT_TRUE(MatrixIsIdentity(m));
}

TEST(Matrix, ToEuler) {
  Matrix4 m;
  Vec3 e;
  MatrixToEuler(Matrix4::Identity(), e);
  ExpectVec(e, 0, 0, 0);
  MatrixToEuler(MatrixRotationX(m, 0.3f), e);
  ExpectVec(e, 0.3f, 0, 0);
  // The angle about y comes out with its sign reversed, unlike those about x and z; the yaw of a
  // turned object follows the same convention.
  MatrixToEuler(MatrixRotationY(m, 0.3f), e);
  ExpectVec(e, 0, -0.3f, 0);
  MatrixToEuler(MatrixRotationZ(m, 0.3f), e);
  ExpectVec(e, 0, 0, 0.3f);
  MatrixToEuler(MatrixRotationZ(m, kPi / 2), e);  // the locked case
  ExpectVec(e, 0, 0, kPi / 2);
  MatrixToEuler(MatrixRotationZ(m, -kPi / 2), e);  // yaw comes out as -pi here, the same turn
  ExpectVec(e, 0, -kPi, -kPi / 2);
}

TEST(Matrix, CameraProjectionAndViewport) {
  Matrix4 view, proj;
  MatrixLookAtLH(view, {0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  ExpectVec(Apply({0, 0, 0}, view), 0, 0, 5);
  ExpectVec(Apply({1, 0, -5}, view), 1, 0, 0);
  // With the view along +x and y up, the right-hand side is -z, so a point at z = 1 appears one
  // unit to the left.
  MatrixLookAtLH(view, {0, 0, 0}, {1, 0, 0}, {0, 1, 0});  // looking along +x
  ExpectVec(Apply({0, 0, 1}, view), -1, 0, 0);

  // A vertical angle of 90 degrees reaches height 1 at distance 1, so (1, 1, 1) lands exactly in
  // the corner of the near plane. Depth runs from 0 at the near plane to 1 at the far one.
  MatrixPerspectiveFovLH(proj, kPi / 2, 1, 1, 100);
  ExpectVec(Apply({0, 0, 1}, proj), 0, 0, 0);
  ExpectVec(Apply({0, 0, 100}, proj), 0, 0, 1);
  ExpectVec(Apply({1, 1, 1}, proj), 1, 1, 0);
  // The volume is centred: x = 400 is half of the width 800 and gives 1, y = -300 gives -1, and z
  // = 5 of 10 gives 0.5.
  MatrixOrthoLH(proj, 800, 600, 0, 10);
  ExpectVec(Apply({400, -300, 5}, proj), 1, -1, 0.5f);

  Viewport vp{0, 0, 800, 600, 0, 1};
  Matrix4 world = Matrix4::Identity();
  MatrixLookAtLH(view, {0, 0, -5}, {0, 0, 0}, {0, 1, 0});
  MatrixPerspectiveFovLH(proj, kPi / 3, 800.0f / 600, 1, 100);
  Vec3 screen;
  Vec3Project(screen, {0, 0, 0}, vp, proj, view, world);
  // The point looked at falls in the middle of the 800 by 600 viewport. The depth is replaced by 0
  // because it is not being checked.
  ExpectVec({screen.x, screen.y, 0}, 400, 300, 0, 1e-3f);
  Vec3Project(screen, {1, 2, 3}, vp, proj, view, world);
  // Screen y grows downwards, so a point above the centre has a smaller y than 300.
  EXPECT_LT(screen.y, 300);  // up on screen
}

TEST(Quaternion, AgreesWithMatrices) {
  Quaternion a, b, ab;
  QuaternionRotationAxis(a, {0, 1, 0}, 0.7f);
  QuaternionRotationAxis(b, {1, 2, 3}, -1.1f);
  Matrix4 ma, mb, mab, check;
  MatrixRotationQuaternion(ma, a);
  ExpectMatrix(ma, MatrixRotationY(check, 0.7f));
  MatrixRotationQuaternion(mb, b);
  ExpectMatrix(mb, MatrixRotationAxis(check, {1, 2, 3}, -1.1f));
  QuaternionMultiply(ab, a, b);  // a, then b
  ExpectMatrix(MatrixRotationQuaternion(mab, ab), ma * mb);

  // The round trip is compared as matrices, since q and -q stand for the same rotation and either
  // may come back.
  for (const Matrix4& m : {ma, mb, mab}) {  // matrix to quaternion and back
    Quaternion q;
    QuaternionRotationMatrix(q, m);
    ExpectMatrix(MatrixRotationQuaternion(check, q), m);
  }
  Matrix4 flip;
  // Close to half a turn the trace is 1 + 2 cos(angle), about -1, so w is nearly zero and the
  // conversion cannot divide by it.
  MatrixRotationAxis(flip, {1, 0, 0}, kPi - 0.01f);  // trace below zero
  Quaternion qf;
  ExpectMatrix(MatrixRotationQuaternion(check, QuaternionRotationMatrix(qf, flip)), flip);

  Quaternion ypr;
  QuaternionRotationYawPitchRoll(ypr, 0.3f, 0.5f, 0.7f);
  // Yaw-pitch-roll is roll, then pitch, then yaw.
  Matrix4 z, x, y;
  ExpectMatrix(MatrixRotationQuaternion(check, ypr),
               MatrixRotationZ(z, 0.7f) * MatrixRotationX(x, 0.5f) * MatrixRotationY(y, 0.3f));

  Quaternion id{0, 0, 0, 1}, quarter, half;
  QuaternionRotationAxis(quarter, {0, 1, 0}, kPi / 2);
  // Halfway between no turn and a quarter turn is an eighth of a full turn, kPi / 4.
  QuaternionSlerp(half, id, quarter, 0.5f);
  ExpectMatrix(MatrixRotationQuaternion(check, half), MatrixRotationY(mab, kPi / 4));
  Quaternion negated{-quarter.x, -quarter.y, -quarter.z, -quarter.w};  // same rotation: short way round
  QuaternionSlerp(half, id, negated, 0.5f);
  ExpectMatrix(MatrixRotationQuaternion(check, half), MatrixRotationY(mab, kPi / 4));
}

TEST(Plane, PointsNormalsAndLines) {
  Plane p;
  // The order of the points decides the side: the edges z and x, crossed in this order, give a
  // normal along +y. The reverse order would flip it.
  PlaneFromPoints(p, {0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  EXPECT_NEAR(p.b, 1, kEps);
  EXPECT_NEAR(PlaneDotCoord(p, {3, 5, 7}), 5, kEps);
  PlaneFromPointNormal(p, {0, 2, 0}, {0, 1, 0});
  // The equation is n . p + d = 0, so a plane facing up through y = 2 has d = -2.
  EXPECT_NEAR(p.d, -2, kEps);
  Vec3 hit;
  ASSERT_TRUE(PlaneIntersectLine(hit, p, {1, 0, 1}, {1, 1, 1}));  // beyond the points: a line
  ExpectVec(hit, 1, 2, 1);
  // The line runs parallel to the plane and never meets it.
  EXPECT_FALSE(PlaneIntersectLine(hit, p, {0, 0, 0}, {1, 0, 0}));
  Plane n;
  // All four coefficients are divided by the normal's length 4, d included, or the plane would
  // move.
  PlaneNormalize(n, Plane{0, 4, 0, 8});
  EXPECT_NEAR(n.b, 1, kEps);
  EXPECT_NEAR(n.d, 2, kEps);
}

TEST(Rays, BoxProbesAndBounds) {
  Vec3 mn{-1, -1, -1}, mx{1, 1, 1};
  float t = -1;
  EXPECT_TRUE(RayIntersectsBox(mn, mx, {-5, 0, 0}, {1, 0, 0}, &t));
  // From x = -5 the near face at -1 is 4 away. A start inside the box counts as a hit at distance
  // 0.
  EXPECT_NEAR(t, 4, kEps);
  EXPECT_TRUE(RayIntersectsBox(mn, mx, {0, 0, 0}, {0, 1, 0}, &t));
  EXPECT_EQ(t, 0);
  EXPECT_FALSE(BoxBoundProbe(mn, mx, {5, 0, 0}, {1, 0, 0}));   // behind
  EXPECT_FALSE(BoxBoundProbe(mn, mx, {-5, 2, 0}, {1, 0, 0}));  // passes above
  EXPECT_TRUE(BoxBoundProbe(mn, mx, {-5, -5, 0}, {1, 1, 0}));

  const Vec3 pts[] = {{1, 2, 3}, {-1, 5, 0}, {4, -2, 1}};
  Vec3 bmin, bmax;
  // Each axis is taken separately, so the corners need not be among the points: (-1, -2, 0) mixes
  // values of all three.
  ComputeBoundingBox(pts, 3, bmin, bmax);
  ExpectVec(bmin, -1, -2, 0);
  ExpectVec(bmax, 4, 5, 3);
}

TEST(Vectors, HelpersAndFastInverseRoot) {
  EXPECT_NEAR(Vec3Distance({0, 0, 0}, {3, 4, 0}), 5, kEps);
  // The comparison is exact: negative zero counts as zero, but even 1e-30 does not.
  EXPECT_TRUE(Vec3IsZero({0, -0.0f, 0}));
  EXPECT_FALSE(Vec3IsZero({0, 1e-30f, 0}));
  // A zero vector stays zero, where dividing by its length would give NaN.
  ExpectVec(Vec3Normalize({0, 0, 0}), 0, 0, 0);

  struct Case {
    Vec3 p;
    // The parameter t is clamped to the range 0 to 1. For the point (1, 3, 0) it is 1 * 2 / 4 =
    // 0.5, and the squared distance from (1, 0, 0) is 9.
    float t, distSq;
  } cases[] = {
      {{-1, 1, 0}, 0, 2},  // before the start
      {{5, 0, 2}, 1, 13},  // beyond the end: distance to a + d = (2, 0, 0)
      {{1, 3, 0}, 0.5f, 9},
  };
  for (const auto& c : cases) {
    float t = -1;
    EXPECT_NEAR(PointSegmentDistSq(c.p, {0, 0, 0}, {2, 0, 0}, &t), c.distSq, kEps);
    EXPECT_NEAR(t, c.t, kEps);
  }

  EXPECT_FLOAT_EQ(InvSqrtFast(1), 1);
  EXPECT_FLOAT_EQ(InvSqrtFast(4), 0.5f);
  EXPECT_NEAR(InvSqrtFast(2), 0.706f, 0.001f);
  // Multiplying by the true root turns the error into a relative one, so a single bound of 6
  // percent serves small and large inputs alike.
  for (float x : {0.01f, 0.5f, 3.0f, 100.0f, 12345.0f}) EXPECT_NEAR(InvSqrtFast(x) * std::sqrt(x), 1, 0.06f) << x;
  Vec3 v{0, 3, 4};
  // Normalises v in place and returns the length it had before. Both are approximate, so the new
  // length is only near 1.
  EXPECT_NEAR(Vec3NormalizeFastLen(v), 5, 0.3f);
  EXPECT_NEAR(Vec3Length(v), 1, 0.06f);
  Vec3 zero;
  Vec3NormalizeFast(zero);
  ExpectVec(zero, 0, 0, 0);
}

TEST(Angles, YawPitchAndFolding) {
  const Vec3 o{0, 0, 0};
  // Yaw 0 looks along +z and grows through -x at a quarter turn and -z at half a turn to +x at
  // three quarters. It is given between 0 and a full turn, not as a negative angle.
  EXPECT_NEAR(Vec3YawTo(o, {0, 0, 1}), 0, kEps);
  EXPECT_NEAR(Vec3YawTo(o, {-1, 0, 0}), kPi / 2, kEps);
  EXPECT_NEAR(Vec3YawTo(o, {1, 0, 0}), 3 * kPi / 2, kEps);
  EXPECT_NEAR(Vec3YawTo(o, {0, 0, -1}), kPi, kEps);
  EXPECT_NEAR(Vec3PitchTo(o, {0, 1, 1}), kPi / 4, kEps);
  EXPECT_NEAR(Vec3PitchTo(o, {0, -2, 0}), -kPi / 2, kEps);
  // Two equal points define no direction, and the pitch is then 0.
  EXPECT_EQ(Vec3PitchTo(o, o), 0);

  // Stored yaw 0.1, direction at 3/2 pi: the short way round is 0.6 pi - 0.1.
  EXPECT_NEAR(YawDifference({0, 0.1f, 0}, o, {1, 0, 0}), kPi / 2 + 0.1f, kEps);
  // The raw difference between 3/2 pi and 0 is more than half a turn, so it is folded to 2 pi -
  // 3/2 pi = pi / 2.
  EXPECT_NEAR(YawDifference({0, 3 * kPi / 2, 0}, o, {0, 0, 1}), kPi / 2, kEps);
  EXPECT_NEAR(YawDifference({0, kPi / 2, 0}, o, {-1, 0, 0}), 0, kEps);
  // The vertex is the middle argument, and the angle lies between the directions from it to the
  // other two points.
  EXPECT_NEAR(AngleAtVertex({1, 0, 0}, o, {0, 0, 1}), kPi / 2, kEps);
  EXPECT_NEAR(AngleAtVertex({0, 0, 1}, o, {0, 0, -1}), kPi, kEps);
  EXPECT_NEAR(AngleAtVertex({-1, 0, 1}, o, {1, 0, 1}), kPi / 2, kEps);
}

TEST(Angles, TheHeadingOfAYawIsTheAxisAModelTurnedByItFaces) {
  // A turned object's matrix is the y rotation by minus its yaw; its z axis
  // is the heading, its x axis the right-hand side, and the yaw from a point
  // to one ahead of it is the yaw again, in every quarter.
  for (float yaw : {0.0f, 0.7f, kPi / 2, 2.2f, kPi, 4.0f, 3 * kPi / 2, 5.9f}) {
    Matrix4 m;
    // For a yaw of pi / 2 this turns z to -x, which is the direction that Vec3YawTo measures as pi
    // / 2.
    MatrixRotationY(m, -yaw);
    Vec3 z, x;
    Vec3TransformNormal(z, {0, 0, 1}, m);
    Vec3TransformNormal(x, {1, 0, 0}, m);
    const Vec3 h = HeadingDirection(yaw), r = HeadingRight(yaw);
    ExpectVec(h, z.x, z.y, z.z);
    ExpectVec(r, x.x, x.y, x.z);
    // An arbitrary point away from the origin, to show that only the direction between the two
    // points matters.
    const Vec3 p{3, 1, -2};
    EXPECT_NEAR(YawDifference({0, yaw, 0}, p, p + h * 4), 0, 1e-5f) << yaw;
  }
}

}  // namespace
