/*
 * Encloses a box's straight move between two positions in one oriented box and answers overlap
 * questions about it. Build or MakeUpright fills the centre, axes and half sizes, and the other
 * methods only read them. Overlap with a triangle or another box is decided by looking for an axis
 * on which the two projections stand apart: if none is found they meet, and mere touching counts
 * as meeting. ContactTriangle then picks a point for a triangle already known to meet the box.
 */
#include "collision/SweepBox.h"

#include <cmath>
#include <initializer_list>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

#include "collision/CollideTri.h"
#include "collision/Geometry.h"
#include "core/Maths.h"

namespace {

// Unit vector, or zero for a squared length up to 1e-10.
Vec3 NormalizeOrZero(const Vec3& v) {
  const float s = Dot(v, v);
  // The negated comparison also sends a NaN length to zero, which Build's fallback for axis1 then
  // catches.
  if (!(s > 1e-10f)) return {};
  return v * (1.0f / std::sqrt(s));
}

// Every component 0 (one box is built for every move a route tries).
inline bool IsZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }

}  // namespace

// axis0 runs from the end back to the start, axis1 lies level across it and axis2 is square to
// both. half0 comes from the distance between the two centres alone, half1 from the box's x size
// and half2 from its y size: a move of 10 with a box 2 wide and 4 high gives halves 5, 1 and 2.
void SweepBox::Build(const Vec3& boxMin, const Vec3& boxMax, const Vec3& from, const Vec3& to) {
  const Vec3 offset{boxMax.x * 0.5f + boxMin.x * 0.5f, boxMax.y * 0.5f + boxMin.y * 0.5f,
                    boxMax.z * 0.5f + boxMin.z * 0.5f};
  startCentre = from + offset;
  endCentre = to + offset;
  // The sweep's length gives both its direction and its half length.
  const Vec3 along = startCentre - endCentre;
  const float lengthSq = Dot(along, along);
  const float length = std::sqrt(lengthSq);
  axis0 = lengthSq > 1e-10f ? along * (1.0f / length) : Vec3{};
  // Without a direction the box would have no frame at all: a box at rest
  // must still be tested as a box.
  if (IsZero(axis0)) axis0 = {0, 0, -1};
  // Turning the x and z of axis0 by a quarter about the vertical gives a level axis square to it.
  // A move straight up or down leaves nothing to turn, so world x stands in: axis0 (0, 1, 0) then
  // gives axis2 (0, 0, -1).
  axis1 = NormalizeOrZero({-axis0.z, 0, axis0.x});
  if (IsZero(axis1)) axis1 = {1, 0, 0};
  axis2 = NormalizeOrZero(Cross(axis0, axis1));
  half0 = length * 0.5f;
  half1 = (boxMax.x - boxMin.x) * 0.5f;
  half2 = (boxMax.y - boxMin.y) * 0.5f;
  centre = startCentre * 0.5f + endCentre * 0.5f;
}

// Sets up the lanes anew on each call; to test many triangles against one box, keep a
// SweepBoxLanes instead.
bool SweepBox::TestTriangle(const CollideTri& tri) const { return SweepBoxLanes(*this).TestTriangle(tri); }

// Turns the three axes on their side, so that one lane holds one axis and a single pass of
// products gives three dot products. The fourth lane is zero padding.
SweepBoxLanes::SweepBoxLanes(const SweepBox& box)
    : ax_{box.axis0.x, box.axis1.x, box.axis2.x, 0},
      ay_{box.axis0.y, box.axis1.y, box.axis2.y, 0},
      az_{box.axis0.z, box.axis1.z, box.axis2.z, 0},
      h_{box.half0, box.half1, box.half2, 0},
      centre_(box.centre),
      axis_{box.axis0, box.axis1, box.axis2},
      half_{box.half0, box.half1, box.half2} {}

#if defined(__SSE2__)

// Makes the same tests as the plain version below, several axes at once, so a change to one
// belongs in the other too.
bool SweepBoxLanes::TestTriangle(const CollideTri& tri) const {
  const Vec3& e0 = *tri.e0;
  const Vec3& e1 = *tri.e1;
  const Vec3& e2 = *tri.e2;
  // The edge tests below use N as e0 x e1 at full length, hence the scaling by normalLength.
  const Vec3 N = *tri.normal * tri.normalLength;
  const Vec3 D = *tri.c0 - centre_;
  const __m128 sign = _mm_set1_ps(-0.0f), zero = _mm_setzero_ps();
  // These loads need the member arrays aligned to 16 bytes.
  const __m128 ax = _mm_load_ps(ax_), ay = _mm_load_ps(ay_), az = _mm_load_ps(az_), h = _mm_load_ps(h_);
  auto dot = [&](float x, float y, float z) {
    return _mm_add_ps(_mm_add_ps(_mm_mul_ps(ax, _mm_set1_ps(x)), _mm_mul_ps(ay, _mm_set1_ps(y))),
                      _mm_mul_ps(az, _mm_set1_ps(z)));
  };
  // The triangle's normal (lane i: the box axis i's share).
  alignas(16) float an[4], share[4];
  const __m128 AN = dot(N.x, N.y, N.z);
  _mm_store_ps(an, AN);
  _mm_store_ps(share, _mm_mul_ps(h, _mm_andnot_ps(sign, AN)));
  if (std::fabs(Dot(N, D)) > share[0] + share[1] + share[2]) return false;
  // The box's axes, one a lane.
  {
    const __m128 p = dot(D.x, D.y, D.z), d1 = dot(e0.x, e0.y, e0.z), d2 = dot(e1.x, e1.y, e1.z);
    // std::fmin and std::fmax: a number wins over no number.
    const __m128 d2None = _mm_cmpunord_ps(d2, d2);
    // _mm_min_ps and _mm_max_ps return their second operand when either is NaN. That already gives
    // d2 when d1 is NaN; only a NaN in d2 has to be replaced by d1.
    const __m128 lo = _mm_or_ps(_mm_and_ps(d2None, d1), _mm_andnot_ps(d2None, _mm_min_ps(d1, d2)));
    const __m128 hi = _mm_or_ps(_mm_and_ps(d2None, d1), _mm_andnot_ps(d2None, _mm_max_ps(d1, d2)));
    const __m128 negH = _mm_xor_ps(h, sign);
    const __m128 above = _mm_cmpgt_ps(p, h);
    const __m128 failAbove = _mm_and_ps(above, _mm_or_ps(_mm_and_ps(_mm_cmpge_ps(d1, zero), _mm_cmpge_ps(d2, zero)),
                                                         _mm_cmpgt_ps(_mm_add_ps(p, lo), h)));
    // Leaving out the lanes already above mirrors the else-if of the plain version.
    const __m128 below = _mm_andnot_ps(above, _mm_cmplt_ps(p, negH));
    const __m128 failBelow = _mm_and_ps(below, _mm_or_ps(_mm_and_ps(_mm_cmple_ps(d1, zero), _mm_cmple_ps(d2, zero)),
                                                         _mm_cmplt_ps(_mm_add_ps(p, hi), negH)));
    if (_mm_movemask_ps(_mm_or_ps(failAbove, failBelow)) & 7) return false;
  }
  // Box axes crossed with the triangle's edges: edge j in lane j.
  const __m128 ex = _mm_set_ps(0, e2.x, e1.x, e0.x), ey = _mm_set_ps(0, e2.y, e1.y, e0.y),
               ez = _mm_set_ps(0, e2.z, e1.z, e0.z);
  __m128 ae[3];  // |Dot(axis a, edge j)|
  for (int a = 0; a < 3; ++a)
    ae[a] = _mm_andnot_ps(
        sign, _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(axis_[a].x), ex), _mm_mul_ps(_mm_set1_ps(axis_[a].y), ey)),
                         _mm_mul_ps(_mm_set1_ps(axis_[a].z), ez)));
  const __m128 dx = _mm_set1_ps(D.x), dy = _mm_set1_ps(D.y), dz = _mm_set1_ps(D.z);
  __m128 fail = zero;
  for (int i = 0; i < 3; ++i) {
    // The two box axes other than i: 1 and 2, 0 and 2, 0 and 1. Axis i adds nothing to the radius,
    // being square to its own cross product.
    const int k = i == 0 ? 1 : 0, m = i == 2 ? 1 : 2;
    const __m128 r = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(half_[k]), ae[m]), _mm_mul_ps(_mm_set1_ps(half_[m]), ae[k]));
    const Vec3& A = axis_[i];
    const __m128 Ax = _mm_set1_ps(A.x), Ay = _mm_set1_ps(A.y), Az = _mm_set1_ps(A.z);
    const __m128 cx = _mm_sub_ps(_mm_mul_ps(Ay, ez), _mm_mul_ps(Az, ey));
    const __m128 cy = _mm_sub_ps(_mm_mul_ps(Az, ex), _mm_mul_ps(Ax, ez));
    const __m128 cz = _mm_sub_ps(_mm_mul_ps(Ax, ey), _mm_mul_ps(Ay, ex));
    const __m128 p = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, cx), _mm_mul_ps(dy, cy)), _mm_mul_ps(dz, cz));
    // _mm_set_ps takes the highest lane first, so edge 0 gets +an[i] and edges 1 and 2 get -an[i].
    const __m128 q = _mm_set_ps(0, -an[i], -an[i], an[i]);
    const __m128 pq = _mm_add_ps(p, q), negR = _mm_xor_ps(r, sign);
    const __m128 above = _mm_cmpgt_ps(p, r);
    const __m128 below = _mm_andnot_ps(above, _mm_cmplt_ps(p, negR));
    fail = _mm_or_ps(fail, _mm_and_ps(above, _mm_or_ps(_mm_cmpge_ps(q, zero), _mm_cmpgt_ps(pq, r))));
    fail = _mm_or_ps(fail, _mm_and_ps(below, _mm_or_ps(_mm_cmple_ps(q, zero), _mm_cmplt_ps(pq, negR))));
  }
  // Only the three edge lanes count; the padding lane is masked off.
  return (_mm_movemask_ps(fail) & 7) == 0;
}

#else

bool SweepBoxLanes::TestTriangle(const CollideTri& tri) const {
  const Vec3& e0 = *tri.e0;
  const Vec3& e1 = *tri.e1;
  const Vec3& e2 = *tri.e2;
  const Vec3 N = *tri.normal * tri.normalLength;
  const Vec3 D = *tri.c0 - centre_;
  const Vec3* A = axis_;
  const float* h = half_;
  {
    const float r = h[0] * std::fabs(Dot(N, A[0])) + h[1] * std::fabs(Dot(N, A[1])) + h[2] * std::fabs(Dot(N, A[2]));
    if (std::fabs(Dot(N, D)) > r) return false;
  }
  // With e0 and e1 both starting at c0, the corners project to p, p + d1 and p + d2. For h = 1, p
  // = 3, d1 = -1 and d2 = 4 the lowest is 2, still beyond the box, so they are apart; with d1 =
  // -2.5 it is 0.5 and this axis decides nothing.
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
      const float r = h[k] * std::fabs(Dot(A[m], e)) + h[m] * std::fabs(Dot(A[k], e));
      const float p = Dot(D, Cross(A[i], e));
      // Two corners share an edge and so project alike on an axis crossed with it. One value, p,
      // and its offset q to the other therefore cover all three corners; q reduces to the normal's
      // share on A[i], its sign set by the edge.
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

#endif

// Tries fifteen axes: three of this box, three of the other and the nine cross products. The first
// gap found ends the search.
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
      // The centre distance along A[i] x B[j], from the components of T in this box's frame. For
      // parallel axes the product vanishes, and 0 < 0 rejects nothing.
      const float dist = std::fabs(t[i2] * R[i1][j] - t[i1] * R[i2][j]);
      if (ra + rb < dist) return false;
    }
  }
  return true;
}

// The bits of c choose the sides: corner 5 is +axis0, -axis1, +axis2. ContactTriangle looks
// corners up by this numbering.
void SweepBox::Corners(Vec3 out[8]) const {
  for (int c = 0; c < 8; ++c) {
    const float s0 = (c & 4) ? 1.0f : -1.0f, s1 = (c & 2) ? 1.0f : -1.0f, s2 = (c & 1) ? 1.0f : -1.0f;
    out[c] = centre + axis0 * (s0 * half0) + axis1 * (s1 * half1) + axis2 * (s2 * half2);
  }
}

// Tries the triangle's edges against the box's faces, then the box's edges against the triangle,
// and takes the first crossing. With none, as for a triangle wholly inside, it gives the
// triangle's centroid. It returns true in every case, so the overlap must be established
// beforehand.
bool SweepBox::ContactTriangle(const CollideTri& tri, Vec3& point) const {
  Vec3 k[8];
  Corners(k);
  // Corner index from the signs of (axis0, axis1, axis2): 4 a0 + 2 a1 + a2.
  auto C = [&](int s0, int s1, int s2) { return k[(s0 > 0 ? 4 : 0) + (s1 > 0 ? 2 : 0) + (s2 > 0 ? 1 : 0)]; };
  struct Face {
    int corners[4][3];
    int axis;
  };
  // Neighbouring corners of a face differ in one sign, so each quad runs around its outline.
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
    // Each listed corner lies on the negative side of its edge's axis, so adding the full size
    // reaches the other end.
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
  // Measures the corners' extent along two level directions. Projections from -2 to 4 give a half
  // size of 3 and a middle of 1. The starting bounds suit projections within a million of the
  // origin.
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
    // A tilted fit must be smaller and more than 0.1 in both half sizes; the world-aligned one is
    // taken without that check, so there is a result to fall back on.
    if (f.area < best.area && f.hu > 0.1f && f.hw > 0.1f) best = f;
  }
  float minY = k[0].y, maxY = k[0].y;
  for (const Vec3& c : k) minY = std::fmin(minY, c.y), maxY = std::fmax(maxY, c.y);
  // From here on only locals and out are read, so out may be this same box. The vertical is axis1
  // here, whereas Build makes axis1 level.
  out.axis0 = best.U;
  out.axis2 = best.W;
  out.half0 = best.hu;
  out.half2 = best.hw;
  out.axis1 = {0, 1, 0};
  out.half1 = (maxY - minY) / 2;
  out.centre = {best.centre.x, minY + out.half1, best.centre.z};
  // Equal start and end centres leave the upright box without a sweep.
  out.startCentre = out.endCentre = out.centre;
}
