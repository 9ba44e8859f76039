#include "collision/SweepBox.h"

#include <cmath>
#include <initializer_list>

#include "collision/CollideTri.h"
#include "collision/Geometry.h"
#include "core/Maths.h"

namespace {

// Unit vector, or zero for a squared length up to 1e-10.
Vec3 NormalizeOrZero(const Vec3& v) {
  const float s = Dot(v, v);
  if (!(s > 1e-10f)) return {};
  return v * (1.0f / std::sqrt(s));
}

}  // namespace

void SweepBox::Build(const Vec3& boxMin, const Vec3& boxMax, const Vec3& from, const Vec3& to) {
  const Vec3 offset{boxMax.x * 0.5f + boxMin.x * 0.5f, boxMax.y * 0.5f + boxMin.y * 0.5f,
                    boxMax.z * 0.5f + boxMin.z * 0.5f};
  startCentre = from + offset;
  endCentre = to + offset;
  axis0 = NormalizeOrZero(startCentre - endCentre);
  // Without a direction the box would have no frame at all: a box at rest
  // must still be tested as a box.
  if (Vec3IsZero(axis0)) axis0 = {0, 0, -1};
  axis1 = NormalizeOrZero({-axis0.z, 0, axis0.x});
  if (Vec3IsZero(axis1)) axis1 = {1, 0, 0};
  axis2 = NormalizeOrZero(Cross(axis0, axis1));
  half0 = Vec3Length(startCentre - endCentre) * 0.5f;
  half1 = (boxMax.x - boxMin.x) * 0.5f;
  half2 = (boxMax.y - boxMin.y) * 0.5f;
  centre = startCentre * 0.5f + endCentre * 0.5f;
}

bool SweepBox::TestTriangle(const CollideTri& tri) const {
  const Vec3& e0 = *tri.e0;
  const Vec3& e1 = *tri.e1;
  const Vec3& e2 = *tri.e2;
  const Vec3 N = *tri.normal * tri.normalLength;
  const Vec3 D = *tri.c0 - centre;
  const Vec3 A[3] = {axis0, axis1, axis2};
  const float h[3] = {half0, half1, half2};

  // The triangle's normal.
  {
    const float r = h[0] * std::fabs(Dot(N, A[0])) + h[1] * std::fabs(Dot(N, A[1])) + h[2] * std::fabs(Dot(N, A[2]));
    if (std::fabs(Dot(N, D)) > r) return false;
  }
  // The box's axes.
  for (int i = 0; i < 3; ++i) {
    const float p = Dot(A[i], D), d1 = Dot(A[i], e0), d2 = Dot(A[i], e1);
    if (p > h[i]) {
      if ((d1 >= 0 && d2 >= 0) || p + std::fmin(d1, d2) > h[i]) return false;
    } else if (p < -h[i]) {
      if ((d1 <= 0 && d2 <= 0) || p + std::fmax(d1, d2) < -h[i]) return false;
    }
  }
  // Box axes crossed with the triangle's edges.
  const Vec3* E[3] = {&e0, &e1, &e2};
  for (int i = 0; i < 3; ++i) {
    const int k = i == 0 ? 1 : 0, m = i == 2 ? 1 : 2;
    const float AN = Dot(A[i], N);
    for (int j = 0; j < 3; ++j) {
      const Vec3& e = *E[j];
      const float r = h[k] * std::fabs(Dot(A[m], e)) + h[m] * std::fabs(Dot(A[k], e));
      const float p = Dot(D, Cross(A[i], e));
      const float q = j == 0 ? AN : -AN;
      if (p > r) {
        if (q >= 0 || p + q > r) return false;
      } else if (p < -r) {
        if (q <= 0 || p + q < -r) return false;
      }
    }
  }
  return true;
}

bool SweepBox::IntersectsBox(const SweepBox& o) const {
  const Vec3 A[3] = {axis0, axis1, axis2};
  const Vec3 B[3] = {o.axis0, o.axis1, o.axis2};
  const float a[3] = {half0, half1, half2};
  const float b[3] = {o.half0, o.half1, o.half2};
  const Vec3 T = o.centre - centre;
  float R[3][3], AR[3][3];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      R[i][j] = Dot(A[i], B[j]);
      AR[i][j] = std::fabs(R[i][j]);
    }
  float t[3];  // T in A's frame
  for (int i = 0; i < 3; ++i) t[i] = Dot(T, A[i]);
  for (int i = 0; i < 3; ++i) {
    const float rb = b[0] * AR[i][0] + b[1] * AR[i][1] + b[2] * AR[i][2];
    if (a[i] + rb < std::fabs(t[i])) return false;
  }
  for (int j = 0; j < 3; ++j) {
    const float ra = a[0] * AR[0][j] + a[1] * AR[1][j] + a[2] * AR[2][j];
    if (ra + b[j] < std::fabs(Dot(T, B[j]))) return false;
  }
  for (int i = 0; i < 3; ++i) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
    for (int j = 0; j < 3; ++j) {
      const int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
      const float ra = a[i1] * AR[i2][j] + a[i2] * AR[i1][j];
      const float rb = b[j1] * AR[i][j2] + b[j2] * AR[i][j1];
      const float dist = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (ra + rb < dist) return false;
    }
  }
  return true;
}

void SweepBox::Corners(Vec3 out[8]) const {
  for (int c = 0; c < 8; ++c) {
    const float s0 = (c & 4) ? 1.0f : -1.0f, s1 = (c & 2) ? 1.0f : -1.0f, s2 = (c & 1) ? 1.0f : -1.0f;
    out[c] = centre + axis0 * (s0 * half0) + axis1 * (s1 * half1) + axis2 * (s2 * half2);
  }
}

bool SweepBox::ContactTriangle(const CollideTri& tri, Vec3& point) const {
  Vec3 k[8];
  Corners(k);
  // Corner index from the signs of (axis0, axis1, axis2): 4 a0 + 2 a1 + a2.
  auto C = [&](int s0, int s1, int s2) { return k[(s0 > 0 ? 4 : 0) + (s1 > 0 ? 2 : 0) + (s2 > 0 ? 1 : 0)]; };
  struct Face {
    int corners[4][3];
    int axis;
  };
  static const Face kFaces[6] = {
      {{{-1, -1, -1}, {-1, -1, 1}, {-1, 1, 1}, {-1, 1, -1}}, 0}, {{{1, -1, -1}, {1, -1, 1}, {1, 1, 1}, {1, 1, -1}}, 0},
      {{{-1, -1, -1}, {1, -1, -1}, {1, -1, 1}, {-1, -1, 1}}, 1}, {{{-1, 1, -1}, {1, 1, -1}, {1, 1, 1}, {-1, 1, 1}}, 1},
      {{{-1, -1, -1}, {-1, 1, -1}, {1, 1, -1}, {1, -1, -1}}, 2}, {{{-1, -1, 1}, {-1, 1, 1}, {1, 1, 1}, {1, -1, 1}}, 2},
  };
  const Vec3 axes[3] = {axis0, axis1, axis2};
  const Vec3* tc[3] = {tri.c0, tri.c1, tri.c2};
  for (const Face& f : kFaces) {
    Vec3 quad[4];
    for (int i = 0; i < 4; ++i) quad[i] = C(f.corners[i][0], f.corners[i][1], f.corners[i][2]);
    for (int e = 0; e < 3; ++e)
      if (SegmentCrossesPolygon(*tc[e], *tc[(e + 1) % 3], axes[f.axis], quad, 4, point)) return true;
  }
  static const int kEdges[12][4] = {
      // start corner signs, axis
      {-1, -1, -1, 0}, {-1, -1, 1, 0}, {-1, 1, -1, 0}, {-1, 1, 1, 0},  //
      {-1, -1, -1, 1}, {1, -1, -1, 1}, {-1, -1, 1, 1}, {1, -1, 1, 1},  //
      {-1, -1, -1, 2}, {-1, 1, -1, 2}, {1, -1, -1, 2}, {1, 1, -1, 2},
  };
  const Vec3 triPts[3] = {*tri.c0, *tri.c1, *tri.c2};
  const float halves[3] = {half0, half1, half2};
  for (const auto& e : kEdges) {
    const Vec3 a = C(e[0], e[1], e[2]);
    const Vec3 b = a + axes[e[3]] * (2 * halves[e[3]]);
    if (SegmentCrossesPolygon(a, b, *tri.normal, triPts, 3, point)) return true;
  }
  point = (*tri.c0 + *tri.c1 + *tri.c2) * (1.0f / 3.0f);
  return true;
}

void SweepBox::MakeUpright(SweepBox& out) const {
  Vec3 k[8];
  Corners(k);
  struct Fit {
    Vec3 U, W, centre;
    float hu = 0, hw = 0, area = 0;
  };
  auto fit = [&](const Vec3& U, const Vec3& W) {
    float minU = 1000000, maxU = -1000000, minW = 1000000, maxW = -1000000;
    for (const Vec3& c : k) {
      const float pu = U.x * c.x + U.z * c.z, pw = W.x * c.x + W.z * c.z;
      if (pu < minU) minU = pu;
      if (pu > maxU) maxU = pu;
      if (pw < minW) minW = pw;
      if (pw > maxW) maxW = pw;
    }
    Fit f;
    f.U = U, f.W = W;
    f.hu = (maxU - minU) / 2, f.hw = (maxW - minW) / 2;
    f.centre = U * ((minU + maxU) / 2) + W * ((minW + maxW) / 2);
    f.area = f.hu * f.hw;
    return f;
  };
  Fit best = fit({1, 0, 0}, {0, 0, 1});
  for (const Vec3& axis : {axis0, axis1, axis2}) {
    if (!(axis.y < 0.99f)) continue;
    Vec3 U{axis.x, 0, axis.z};
    Vec3NormalizeFast(U);
    const Fit f = fit(U, {-U.z, 0, U.x});
    if (f.area < best.area && f.hu > 0.1f && f.hw > 0.1f) best = f;
  }
  float minY = k[0].y, maxY = k[0].y;
  for (const Vec3& c : k) minY = std::fmin(minY, c.y), maxY = std::fmax(maxY, c.y);
  out.axis0 = best.U;
  out.axis2 = best.W;
  out.half0 = best.hu;
  out.half2 = best.hw;
  out.axis1 = {0, 1, 0};
  out.half1 = (maxY - minY) / 2;
  out.centre = {best.centre.x, minY + out.half1, best.centre.z};
  out.startCentre = out.endCentre = out.centre;
}
