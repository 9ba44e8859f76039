/*
 * Implements the operations on the plain records of MathTypes.h: boxes, vectors, matrices,
 * quaternions, planes, ray tests and heading angles. Points are row vectors, so in a product a * b
 * the transform a acts first; the matrix builders, quaternion conversions and Euler extraction
 * share this convention, and a sign changed in one breaks its agreement with the others. Larger
 * operations are built from smaller ones, for example rotation between two directions from
 * normalising, a cross product and an axis rotation. Several functions compute into a local before
 * writing `out`, which lets the output be one of the inputs. The code keeps no state between
 * calls.
 */
#include "core/Maths.h"

#include "core/MatrixProduct.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

// ---- boxes ----

BoundBox::BoundBox() : min(-0.1f, 0, -0.1f), max(0.1f, 0.1f, 0.1f) { UpdateSize(); }

// The corners are stored as given, not sorted. Swapped corners give a negative height, while the
// diagonal stays positive because its terms are squared.
void BoundBox::Set(const Vec3& mn, const Vec3& mx) {
  min = mn;
  max = mx;
  UpdateSize();
}

// Has to follow any direct write to min or max, or height and diagonal go stale. Extents of 3 in x
// and 4 in z give a diagonal of 5, whatever the height.
void BoundBox::UpdateSize() {
  height = max.y - min.y;
  float dx = max.x - min.x, dz = max.z - min.z;
  diagonal = std::sqrt(dx * dx + dz * dz);
}

// Both sides move by d, so the width changes by 2d; a negative d shrinks the box.
void BoundBox::GrowXZ(float d) {
  min.x -= d;
  min.z -= d;
  max.x += d;
  max.z += d;
  // Shrinking past zero width would turn the box inside out, so a thin one is kept, set from the
  // new max. For x from 0 to 1 and d = -1, the corners cross to 1 and 0, and min becomes -0.1.
  if (min.x > max.x) min.x = max.x - 0.1f;
  if (min.z > max.z) min.z = max.z - 0.1f;
  UpdateSize();
}

bool BoundBox::Intersect(const BoundBox& a, const BoundBox& b, BoundBox* out) {
  bool meet = a.min.x <= b.max.x && a.max.x >= b.min.x && a.min.y <= b.max.y && a.max.y >= b.min.y &&
              a.min.z <= b.max.z && a.max.z >= b.min.z;
  // Written even when the boxes do not meet; min then exceeds max on a separated axis. Ranges 0..1
  // and 2..3 give min 2 and max 1, so test the return value before using the corners.
  if (out) {
    out->min = Vec3Maximize(a.min, b.min);
    out->max = Vec3Minimize(a.max, b.max);
  }
  return meet;
}

// Call after changing the corners: TestSegment reads centre and half, not min and max.
void CenteredBox::Update() {
  centre = (min + max) * 0.5f;
  half = max - centre;
}

bool CenteredBox::TestSegment(const CenteredBox& box, const Vec3& hv, const Vec3& mid) {
  Vec3 d = mid - box.centre;
  float ax = std::fabs(hv.x), ay = std::fabs(hv.y), az = std::fabs(hv.z);
  const Vec3& e = box.half;
  // The axes of the box first: along x the segment reaches |hv.x| to either side of its midpoint.
  // With e.x = 1 and |hv.x| = 2, a midpoint up to 3 from the centre passes. Touching counts as a
  // hit.
  if (std::fabs(d.x) > e.x + ax) return false;
  if (std::fabs(d.z) > e.z + az) return false;
  if (std::fabs(d.y) > e.y + ay) return false;
  // Then the cross products of the segment with the box axes, which catch a slanted segment
  // passing an edge. For half sizes of 1, d = (1.5, 1.5, 0) and hv = (1, -1, 0), the tests above
  // pass, but the one in x and y finds 3 > 2. A zero half vector makes these tests pass, leaving a
  // plain point-in-box test.
  if (std::fabs(d.y * hv.z - d.z * hv.y) > e.y * az + e.z * ay) return false;
  if (std::fabs(d.z * hv.x - d.x * hv.z) > e.x * az + e.z * ax) return false;
  if (std::fabs(d.x * hv.y - d.y * hv.x) > e.x * ay + e.y * ax) return false;
  return true;
}

// ---- vectors ----

float Vec3Length(const Vec3& v) { return std::sqrt(Dot(v, v)); }
float Vec3LengthSq(const Vec3& v) { return Dot(v, v); }

// A zero vector comes back as zero instead of NaN, and callers such as MatrixRotationBetween rely
// on that to detect it. A vector so short that its squared length underflows to zero is treated
// the same way.
Vec3 Vec3Normalize(const Vec3& v) {
  float len = Vec3Length(v);
  return len > 0 ? v * (1.0f / len) : Vec3{};
}

float Vec3Distance(const Vec3& a, const Vec3& b) { return Vec3Length(a - b); }
bool Vec3IsZero(const Vec3& v) { return v.x == 0 && v.y == 0 && v.z == 0; }
// t is not clamped: 0 gives a, 1 gives b up to rounding, and values outside that range
// extrapolate.
Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t) { return a + (b - a) * t; }
Vec3 Vec3Minimize(const Vec3& a, const Vec3& b) { return {std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z)}; }
Vec3 Vec3Maximize(const Vec3& a, const Vec3& b) { return {std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z)}; }

// Leaves out the translation row, as fits a direction. The result is built before it is assigned,
// so out may be v itself.
Vec3& Vec3TransformNormal(Vec3& out, const Vec3& v, const Matrix4& m) {
  const auto& a = m.m;
  out = {v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0], v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1],
         v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2]};
  return out;
}

// Treats v as having w = 1, so the translation row is added in full. The result is not divided by
// its w.
Vec4 Vec3Transform(const Vec3& v, const Matrix4& m) {
  const auto& a = m.m;
  return {
      v.x * a[0][0] + v.y * a[1][0] + v.z * a[2][0] + a[3][0], v.x * a[0][1] + v.y * a[1][1] + v.z * a[2][1] + a[3][1],
      v.x * a[0][2] + v.y * a[1][2] + v.z * a[2][2] + a[3][2], v.x * a[0][3] + v.y * a[1][3] + v.z * a[2][3] + a[3][3]};
}

Vec3& Vec3TransformCoord(Vec3& out, const Vec3& v, const Matrix4& m) {
  Vec4 r = Vec3Transform(v, m);
  // A w of zero has no finite point, so the coordinates are then passed on undivided.
  float inv = r.w != 0 ? 1.0f / r.w : 1.0f;
  out = {r.x * inv, r.y * inv, r.z * inv};
  return out;
}

// d is the vector from a to the segment's other end, not that end itself. With a at the origin, d
// = (10, 0, 0) and p = (4, 3, 0), proj is 40 and dd is 100, so t = 0.4 and the result is 9.
float PointSegmentDistSq(const Vec3& p, const Vec3& a, const Vec3& d, float* tOut) {
  Vec3 ap = p - a;
  float proj = Dot(ap, d);
  float dd = Dot(d, d);
  float t;
  // Comparing before dividing also covers a segment of zero length: proj is 0, t becomes 0 and dd
  // is never a divisor.
  if (proj <= 0)
    t = 0;
  else if (proj >= dd)
    t = 1;
  else
    t = proj / dd;
  if (tOut) *tOut = t;
  return LengthSq(p - (a + d * t));
}

// Approximates 1 / sqrt(x) for x >= 0. Subtracting and halving the float's bits negates and halves
// its exponent, which gives a first guess: x = 4 gives exactly 0.5, x = 2 gives 0.75.
float InvSqrtFast(float x) {
  std::uint32_t i;
  std::memcpy(&i, &x, sizeof i);
  std::uint32_t bits = (0xBE800000u - i) >> 1;
  float y0;
  std::memcpy(&y0, &bits, sizeof y0);
  // One Newton-like step refines the guess: for x = 2 it turns 0.75 into about 0.7059, where the
  // true value is 0.7071. For x = 0 the result is huge but finite, so scaling a zero vector by it
  // still gives zero.
  return y0 * (1.47f - 0.47f * x * y0 * y0);
}

void Vec3NormalizeFast(Vec3& v) { v *= InvSqrtFast(LengthSq(v)); }

// Returns the approximate length v had before scaling. For a zero vector that is a tiny positive
// number, not 0, so do not compare it with zero.
float Vec3NormalizeFastLen(Vec3& v) {
  float k = InvSqrtFast(LengthSq(v));
  v *= k;
  return 1.0f / k;
}

Vec3& Vec3Project(Vec3& out, const Vec3& v, const Viewport& vp, const Matrix4& proj, const Matrix4& view,
                  const Matrix4& world) {
  // With row vectors the leftmost matrix acts first: world, then view, then projection.
  Matrix4 all = world * view * proj;
  Vec3 c;
  Vec3TransformCoord(c, v, all);
  // Maps -1..1 to the viewport and flips y, because projected y points up and screen y down. In an
  // 800 x 600 viewport at the origin, (0, 0) lands at (400, 300) and (1, 1) at (800, 0). Nothing
  // is clipped, so points outside the view get a position too.
  out = {vp.x + (1 + c.x) * vp.width * 0.5f, vp.y + (1 - c.y) * vp.height * 0.5f, vp.minZ + c.z * (vp.maxZ - vp.minZ)};
  return out;
}

// ---- matrices ----

Matrix4& MatrixIdentity(Matrix4& out) {
  out = Matrix4::Identity();
  return out;
}

// Compares exactly, without tolerance: a product that should cancel out but carries rounding
// errors does not count as identity.
bool MatrixIsIdentity(const Matrix4& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (m.m[r][c] != (r == c ? 1.0f : 0.0f)) return false;
  return true;
}

Matrix4& MatrixMultiply(Matrix4& out, const Matrix4& a, const Matrix4& b) {
  // A row of the product at a time: lane j of row i adds a[i][k] * b[k][j]
  // for k = 0..3 left to right, the scalar form's order, so the bits are
  // the same (no fused multiply-add either way).
  return MatrixProduct(out, a, b);
}

Matrix4 operator*(const Matrix4& a, const Matrix4& b) {
  // The separate result lets callers write m = r * m, as the MatrixRotate functions below do.
  Matrix4 r;
  return MatrixMultiply(r, a, b);
}

Matrix4& MatrixTranspose(Matrix4& out, const Matrix4& m) {
  // Transposing in place would overwrite elements before they are read, so a local keeps out = m
  // working.
  Matrix4 r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  out = r;
  return out;
}

namespace {

// Cofactor expansion on the flat form (row-major).
bool Invert(const float* m, float* inv, float* detOut) {
  // Fills inv with the transposed cofactors, not yet divided by the determinant. Index 4 * row +
  // column addresses both arrays.
  inv[0] = m[5] * m[10] * m[15] - m[5] * m[11] * m[14] - m[9] * m[6] * m[15] + m[9] * m[7] * m[14] +
           m[13] * m[6] * m[11] - m[13] * m[7] * m[10];
  inv[4] = -m[4] * m[10] * m[15] + m[4] * m[11] * m[14] + m[8] * m[6] * m[15] - m[8] * m[7] * m[14] -
           m[12] * m[6] * m[11] + m[12] * m[7] * m[10];
  inv[8] = m[4] * m[9] * m[15] - m[4] * m[11] * m[13] - m[8] * m[5] * m[15] + m[8] * m[7] * m[13] +
           m[12] * m[5] * m[11] - m[12] * m[7] * m[9];
  inv[12] = -m[4] * m[9] * m[14] + m[4] * m[10] * m[13] + m[8] * m[5] * m[14] - m[8] * m[6] * m[13] -
            m[12] * m[5] * m[10] + m[12] * m[6] * m[9];
  inv[1] = -m[1] * m[10] * m[15] + m[1] * m[11] * m[14] + m[9] * m[2] * m[15] - m[9] * m[3] * m[14] -
           m[13] * m[2] * m[11] + m[13] * m[3] * m[10];
  inv[5] = m[0] * m[10] * m[15] - m[0] * m[11] * m[14] - m[8] * m[2] * m[15] + m[8] * m[3] * m[14] +
           m[12] * m[2] * m[11] - m[12] * m[3] * m[10];
  inv[9] = -m[0] * m[9] * m[15] + m[0] * m[11] * m[13] + m[8] * m[1] * m[15] - m[8] * m[3] * m[13] -
           m[12] * m[1] * m[11] + m[12] * m[3] * m[9];
  inv[13] = m[0] * m[9] * m[14] - m[0] * m[10] * m[13] - m[8] * m[1] * m[14] + m[8] * m[2] * m[13] +
            m[12] * m[1] * m[10] - m[12] * m[2] * m[9];
  inv[2] = m[1] * m[6] * m[15] - m[1] * m[7] * m[14] - m[5] * m[2] * m[15] + m[5] * m[3] * m[14] + m[13] * m[2] * m[7] -
           m[13] * m[3] * m[6];
  inv[6] = -m[0] * m[6] * m[15] + m[0] * m[7] * m[14] + m[4] * m[2] * m[15] - m[4] * m[3] * m[14] -
           m[12] * m[2] * m[7] + m[12] * m[3] * m[6];
  inv[10] = m[0] * m[5] * m[15] - m[0] * m[7] * m[13] - m[4] * m[1] * m[15] + m[4] * m[3] * m[13] +
            m[12] * m[1] * m[7] - m[12] * m[3] * m[5];
  inv[14] = -m[0] * m[5] * m[14] + m[0] * m[6] * m[13] + m[4] * m[1] * m[14] - m[4] * m[2] * m[13] -
            m[12] * m[1] * m[6] + m[12] * m[2] * m[5];
  inv[3] = -m[1] * m[6] * m[11] + m[1] * m[7] * m[10] + m[5] * m[2] * m[11] - m[5] * m[3] * m[10] - m[9] * m[2] * m[7] +
           m[9] * m[3] * m[6];
  inv[7] = m[0] * m[6] * m[11] - m[0] * m[7] * m[10] - m[4] * m[2] * m[11] + m[4] * m[3] * m[10] + m[8] * m[2] * m[7] -
           m[8] * m[3] * m[6];
  inv[11] = -m[0] * m[5] * m[11] + m[0] * m[7] * m[9] + m[4] * m[1] * m[11] - m[4] * m[3] * m[9] - m[8] * m[1] * m[7] +
            m[8] * m[3] * m[5];
  inv[15] = m[0] * m[5] * m[10] - m[0] * m[6] * m[9] - m[4] * m[1] * m[10] + m[4] * m[2] * m[9] + m[8] * m[1] * m[6] -
            m[8] * m[2] * m[5];
  // The first row of m times the first column of inv gives the determinant. For a scaling by 2, 4
  // and 5, inv[0] is 20 and det is 40, so inv[0] ends as 20 / 40 = 0.5.
  float det = m[0] * inv[0] + m[1] * inv[4] + m[2] * inv[8] + m[3] * inv[12];
  if (detOut) *detOut = det;
  // Rejects just an exact zero, an infinity or NaN; a nearly singular matrix still passes and
  // gives very large elements. On failure inv holds the undivided cofactors.
  if (det == 0 || !std::isfinite(det)) return false;
  float k = 1.0f / det;
  for (int i = 0; i < 16; ++i) inv[i] *= k;
  return true;
}

}  // namespace

// On failure out keeps its old value, but the determinant has been written if asked for. out may
// be m, since the result is built in a local.
bool MatrixInverse(Matrix4& out, float* determinant, const Matrix4& m) {
  Matrix4 r;
  if (!Invert(&m.m[0][0], &r.m[0][0], determinant)) return false;
  out = r;
  return true;
}

Matrix4& MatrixTranslation(Matrix4& out, float x, float y, float z) {
  out = Matrix4::Identity();
  out.m[3][0] = x, out.m[3][1] = y, out.m[3][2] = z;
  return out;
}

Matrix4& MatrixScaling(Matrix4& out, float sx, float sy, float sz) {
  out = Matrix4::Identity();
  out.m[0][0] = sx, out.m[1][1] = sy, out.m[2][2] = sz;
  return out;
}

// A positive angle turns +y towards +z.
Matrix4& MatrixRotationX(Matrix4& out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  out = Matrix4::Identity();
  out.m[1][1] = c, out.m[1][2] = s, out.m[2][1] = -s, out.m[2][2] = c;
  return out;
}

// A positive angle turns +z towards +x. The yaw of HeadingDirection runs the opposite way.
Matrix4& MatrixRotationY(Matrix4& out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  out = Matrix4::Identity();
  out.m[0][0] = c, out.m[0][2] = -s, out.m[2][0] = s, out.m[2][2] = c;
  return out;
}

// A positive angle turns +x towards +y.
Matrix4& MatrixRotationZ(Matrix4& out, float angle) {
  float c = std::cos(angle), s = std::sin(angle);
  out = Matrix4::Identity();
  out.m[0][0] = c, out.m[0][1] = s, out.m[1][0] = -s, out.m[1][1] = c;
  return out;
}

// Rodrigues' rotation formula in row-vector form; the axis (1, 0, 0) gives the same matrix as
// MatrixRotationX. The axis need not have unit length but must not be zero: the terms in k would
// vanish and leave cos(angle) on the diagonal.
Matrix4& MatrixRotationAxis(Matrix4& out, const Vec3& axis, float angle) {
  Vec3 k = Vec3Normalize(axis);
  float c = std::cos(angle), s = std::sin(angle), t = 1 - c;
  out = Matrix4::Identity();
  out.m[0][0] = t * k.x * k.x + c;
  out.m[0][1] = t * k.x * k.y + s * k.z;
  out.m[0][2] = t * k.x * k.z - s * k.y;
  out.m[1][0] = t * k.x * k.y - s * k.z;
  out.m[1][1] = t * k.y * k.y + c;
  out.m[1][2] = t * k.y * k.z + s * k.x;
  out.m[2][0] = t * k.x * k.z + s * k.y;
  out.m[2][1] = t * k.y * k.z - s * k.x;
  out.m[2][2] = t * k.z * k.z + c;
  return out;
}

// Expects a unit quaternion, since the diagonal assumes a length of 1. An all-zero quaternion, as
// QuaternionNormalize returns for zero input, gives the identity.
Matrix4& MatrixRotationQuaternion(Matrix4& out, const Quaternion& q) {
  float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  out = Matrix4::Identity();
  out.m[0][0] = 1 - 2 * (yy + zz);
  out.m[0][1] = 2 * (xy + wz);
  out.m[0][2] = 2 * (xz - wy);
  out.m[1][0] = 2 * (xy - wz);
  out.m[1][1] = 1 - 2 * (xx + zz);
  out.m[1][2] = 2 * (yz + wx);
  out.m[2][0] = 2 * (xz + wy);
  out.m[2][1] = 2 * (yz - wx);
  out.m[2][2] = 1 - 2 * (xx + yy);
  return out;
}

// Builds the camera's right, up and forward axes. `up` need be neither unit nor perpendicular to
// the view, but must not be parallel to it, or x and y collapse to zero.
Matrix4& MatrixLookAtLH(Matrix4& out, const Vec3& eye, const Vec3& at, const Vec3& up) {
  Vec3 z = Vec3Normalize(at - eye);
  Vec3 x = Vec3Normalize(Cross(up, z));
  Vec3 y = Cross(z, x);
  out = Matrix4::Identity();
  // The axes go into the columns, which makes this the inverse of the camera's rotation; the last
  // row then brings the eye to the origin.
  out.m[0][0] = x.x, out.m[0][1] = y.x, out.m[0][2] = z.x;
  out.m[1][0] = x.y, out.m[1][1] = y.y, out.m[1][2] = z.y;
  out.m[2][0] = x.z, out.m[2][1] = y.z, out.m[2][2] = z.z;
  out.m[3][0] = -Dot(x, eye), out.m[3][1] = -Dot(y, eye), out.m[3][2] = -Dot(z, eye);
  return out;
}

Matrix4& MatrixPerspectiveFovLH(Matrix4& out, float fovY, float aspect, float zn, float zf) {
  float ys = 1.0f / std::tan(fovY * 0.5f);
  float xs = ys / aspect;
  out = Matrix4{};
  out.m[0][0] = xs;
  out.m[1][1] = ys;
  // Depth runs from 0 at zn to 1 at zf after the division by w, and the 1 in m[2][3] copies the
  // view depth into w. For zn = 1 and zf = 101, z = 101 gives 1.01 * 101 - 1.01 = 101, divided by
  // 101 is 1. zn and zf must differ.
  out.m[2][2] = zf / (zf - zn);
  out.m[2][3] = 1;
  out.m[3][2] = -zn * zf / (zf - zn);
  return out;
}

// Maps x within half the width to -1..1, y likewise with the height, and depth zn..zf to 0..1. w
// stays 1, so size does not change with distance.
Matrix4& MatrixOrthoLH(Matrix4& out, float width, float height, float zn, float zf) {
  out = Matrix4::Identity();
  out.m[0][0] = 2 / width;
  out.m[1][1] = 2 / height;
  out.m[2][2] = 1 / (zf - zn);
  out.m[3][2] = zn / (zn - zf);
  return out;
}

// The new rotation stands on the left and so acts before m: the object turns about its own axis
// and the translation row stays as it was. The other order would swing its position around the
// origin.
void MatrixRotateX(Matrix4& m, float angle) {
  Matrix4 r;
  m = MatrixRotationX(r, angle) * m;
}
void MatrixRotateY(Matrix4& m, float angle) {
  Matrix4 r;
  m = MatrixRotationY(r, angle) * m;
}
void MatrixRotateZ(Matrix4& m, float angle) {
  Matrix4 r;
  m = MatrixRotationZ(r, angle) * m;
}

// Same result as multiplying by a translation on the left, so the offset runs along the matrix's
// own, possibly scaled axes. In a matrix that scales by 2, x = 3 moves the position by 6.
void MatrixTranslate(Matrix4& m, float x, float y, float z) {
  for (int c = 0; c < 4; ++c) m.m[3][c] += x * m.m[0][c] + y * m.m[1][c] + z * m.m[2][c];
}

// Leaves the translation row alone, so the object is resized in place.
void MatrixScale3(Matrix4& m, float k) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m.m[r][c] *= k;
}

void MatrixGetPosition(const Matrix4& m, Vec3& out) { out = {m.m[3][0], m.m[3][1], m.m[3][2]}; }

void MatrixRotateAbout(Matrix4& out, const Matrix4& rot, const Vec3& pivot) {
  Vec3 turned;
  // A point p goes to p * rot + (pivot - pivot * rot), which keeps the pivot fixed. Any
  // translation in rot itself is replaced.
  Vec3TransformNormal(turned, pivot, rot);
  out = rot;
  out.m[3][0] = pivot.x - turned.x;
  out.m[3][1] = pivot.y - turned.y;
  out.m[3][2] = pivot.z - turned.z;
}

void MatrixRotationBetween(Matrix4& out, const Vec3& a, const Vec3& b) {
  Vec3 ua = Vec3Normalize(a), ub = Vec3Normalize(b);
  if (Vec3IsZero(ua) || Vec3IsZero(ub)) {
    MatrixIdentity(out);
    return;
  }
  // Rounding can push the cosine past +-1, where acos gives NaN.
  float c = std::clamp(Dot(ua, ub), -1.0f, 1.0f);
  Vec3 axis = Cross(ua, ub);
  // The cross product's length is the sine of the angle, so this catches directions within about
  // 0.06 degrees of parallel or opposite, where the axis is too short to be reliable.
  if (LengthSq(axis) < 0.000001f) {
    if (c > 0) {
      MatrixIdentity(out);
      return;
    }
    // Opposite directions: half a turn about any axis perpendicular to a.
    Vec3 other = std::fabs(ua.x) < 0.9f ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    // The 0.9 test picks a world axis well away from ua, so the cross product cannot vanish: ua =
    // (1, 0, 0) takes the y axis and turns about z.
    MatrixRotationAxis(out, Cross(ua, other), kPi);
    return;
  }
  MatrixRotationAxis(out, axis, std::acos(c));
}

// Expects a rotation without scale. The angles fit the order y, z, x, with y negated against
// MatrixRotationY, so that it runs the same way as the yaw of HeadingDirection.
void MatrixToEuler(const Matrix4& m, Vec3& out) {
  float s = -m.m[1][0];
  // When z is within about 1.8 degrees of a quarter turn, the elements used for x and y shrink
  // towards zero and those angles cannot be told apart. x is then fixed at 0 and y read from
  // elements without that factor.
  if (std::fabs(s - 1) > 0.0005f && std::fabs(s + 1) > 0.0005f) {
    out.x = std::atan2(m.m[1][2], m.m[1][1]);
    out.y = -std::atan2(m.m[2][0], m.m[0][0]);
    out.z = std::asin(std::clamp(s, -1.0f, 1.0f));
  } else {
    out.x = 0;
    out.y = -std::atan2(m.m[2][1], m.m[0][1]);
    out.z = s > 0 ? kPi / 2 : -kPi / 2;
  }
}

// ---- quaternions ----

float QuaternionDot(const Quaternion& a, const Quaternion& b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }

Quaternion& QuaternionNormalize(Quaternion& out, const Quaternion& q) {
  float len = std::sqrt(QuaternionDot(q, q));
  if (len > 0) {
    float k = 1 / len;
    out = {q.x * k, q.y * k, q.z * k, q.w * k};
  } else {
    // Zero input gives all zeros, not the identity rotation (0, 0, 0, 1).
    out = Quaternion{0, 0, 0, 0};
  }
  return out;
}

Quaternion& QuaternionMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b) {
  // b * a in Hamilton's product: a's rotation first.
  Quaternion r{b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
               b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
  // Assigned last so that out may be a or b.
  out = r;
  return out;
}

// Uses half the angle, because the matrix form multiplies pairs of components: 2 * w * x gives
// sin(angle) again. Half a turn about z gives about (0, 0, 1, 0).
Quaternion& QuaternionRotationAxis(Quaternion& out, const Vec3& axis, float angle) {
  Vec3 k = Vec3Normalize(axis);
  float s = std::sin(angle * 0.5f);
  out = {k.x * s, k.y * s, k.z * s, std::cos(angle * 0.5f)};
  return out;
}

Quaternion& QuaternionRotationMatrix(Quaternion& out, const Matrix4& mat) {
  const auto& m = mat.m;
  float trace = m[0][0] + m[1][1] + m[2][2];
  Quaternion q;
  // The branches choose a component that is large enough to divide by; s is four times that
  // component. Half a turn about x has the diagonal 1, -1, -1, so the trace is -1 and the next
  // branch gets s = 4, x = 1 and w = 0. Expects a matrix without scale.
  if (trace > 0) {
    float s = std::sqrt(trace + 1) * 2;
    q.w = 0.25f * s;
    q.x = (m[1][2] - m[2][1]) / s;
    q.y = (m[2][0] - m[0][2]) / s;
    q.z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] > m[1][1] && m[0][0] > m[2][2]) {
    float s = std::sqrt(1 + m[0][0] - m[1][1] - m[2][2]) * 2;
    q.w = (m[1][2] - m[2][1]) / s;
    q.x = 0.25f * s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[2][0] + m[0][2]) / s;
  } else if (m[1][1] > m[2][2]) {
    float s = std::sqrt(1 + m[1][1] - m[0][0] - m[2][2]) * 2;
    q.w = (m[2][0] - m[0][2]) / s;
    q.x = (m[0][1] + m[1][0]) / s;
    q.y = 0.25f * s;
    q.z = (m[1][2] + m[2][1]) / s;
  } else {
    float s = std::sqrt(1 + m[2][2] - m[0][0] - m[1][1]) * 2;
    q.w = (m[0][1] - m[1][0]) / s;
    q.x = (m[2][0] + m[0][2]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
    q.z = 0.25f * s;
  }
  out = q;
  return out;
}

Quaternion& QuaternionRotationYawPitchRoll(Quaternion& out, float yaw, float pitch, float roll) {
  Quaternion z, x, y, zx;
  QuaternionRotationAxis(z, {0, 0, 1}, roll);
  QuaternionRotationAxis(x, {1, 0, 0}, pitch);
  QuaternionRotationAxis(y, {0, 1, 0}, yaw);
  // QuaternionMultiply applies its first factor first, so the order is roll, then pitch, then yaw.
  QuaternionMultiply(zx, z, x);
  return QuaternionMultiply(out, zx, y);
}

Quaternion& QuaternionSlerp(Quaternion& out, const Quaternion& a, const Quaternion& bIn, float t) {
  Quaternion b = bIn;
  float c = QuaternionDot(a, b);
  // q and -q are the same rotation; flipping one makes the blend take the shorter way round.
  if (c < 0) {
    c = -c;
    b = {-b.x, -b.y, -b.z, -b.w};
  }
  float ka, kb;
  // For nearly equal rotations sin(angle) is close to zero and dividing by it is unreliable, so
  // plain linear weights are used. The result is not normalised again. Both inputs should have
  // unit length.
  if (c > 0.9999f) {
    ka = 1 - t;
    kb = t;
  } else {
    float angle = std::acos(std::min(c, 1.0f));
    float s = std::sin(angle);
    ka = std::sin((1 - t) * angle) / s;
    kb = std::sin(t * angle) / s;
  }
  out = {a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb, a.w * ka + b.w * kb};
  return out;
}

// ---- planes ----

Plane& PlaneFromPointNormal(Plane& out, const Vec3& point, const Vec3& n) {
  // d is chosen so that PlaneDotCoord gives 0 at the point: (0, 5, 0) with normal (0, 1, 0) gives
  // d = -5. The normal is not normalised here.
  out = {n.x, n.y, n.z, -Dot(point, n)};
  return out;
}

// The order of the points decides which way the normal faces: swapping b and c reverses it. Points
// on one line give an all-zero plane.
Plane& PlaneFromPoints(Plane& out, const Vec3& a, const Vec3& b, const Vec3& c) {
  return PlaneFromPointNormal(out, a, Vec3Normalize(Cross(b - a, c - a)));
}

// d is scaled along with the normal, otherwise the plane would move. A zero normal gives an
// all-zero plane.
Plane& PlaneNormalize(Plane& out, const Plane& p) {
  float len = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  float k = len > 0 ? 1 / len : 0;
  out = {p.a * k, p.b * k, p.c * k, p.d * k};
  return out;
}

// The signed distance from the plane when its normal has unit length, positive on the side the
// normal points to.
float PlaneDotCoord(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z + p.d; }
float PlaneDotNormal(const Plane& p, const Vec3& v) { return p.a * v.x + p.b * v.y + p.c * v.z; }

// Treats p1 and p2 as an endless line, so out may lie beyond either point. A parallel line gives
// false and leaves out alone, even if it lies in the plane. For the plane y = 5 and a line from y
// = 0 to y = 10, t is 5 / 10.
bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& p1, const Vec3& p2) {
  Vec3 d = p2 - p1;
  float denom = PlaneDotNormal(p, d);
  if (denom == 0) return false;
  float t = -PlaneDotCoord(p, p1) / denom;
  out = p1 + d * t;
  return true;
}

// ---- bounds and rays ----

void ComputeBoundingBox(const Vec3* points, int count, Vec3& min, Vec3& max) {
  if (!points || count <= 0) {
    min = max = {};
    return;
  }
  // Starting from the first point rather than from zero keeps the origin out of a box that does
  // not contain it.
  min = max = points[0];
  for (int i = 1; i < count; ++i) {
    min = Vec3Minimize(min, points[i]);
    max = Vec3Maximize(max, points[i]);
  }
}

bool RayIntersectsBox(const Vec3& min, const Vec3& max, const Vec3& pos, const Vec3& dir, float* tOut) {
  // The range of t for which the ray is inside the box, narrowed axis by axis. Starting at 0
  // rejects boxes behind the ray and reports 0 for a start inside. t counts lengths of dir, so it
  // is a distance only for a unit dir.
  float tmin = 0, tmax = INFINITY;
  const float p[3] = {pos.x, pos.y, pos.z}, d[3] = {dir.x, dir.y, dir.z};
  const float lo[3] = {min.x, min.y, min.z}, hi[3] = {max.x, max.y, max.z};
  for (int i = 0; i < 3; ++i) {
    // A ray parallel to these faces hits only if it starts between them; dividing by zero could
    // give NaN for a start exactly on a face.
    if (d[i] == 0) {
      if (p[i] < lo[i] || p[i] > hi[i]) return false;
      continue;
    }
    float inv = 1 / d[i];
    float t0 = (lo[i] - p[i]) * inv, t1 = (hi[i] - p[i]) * inv;
    // A negative direction meets the far face first: from 10 with direction -1, the range 2..4
    // gives 8 and 6, swapped to 6 and 8.
    if (t0 > t1) std::swap(t0, t1);
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
    if (tmin > tmax) return false;
  }
  if (tOut) *tOut = tmin;
  return true;
}

bool BoxBoundProbe(const Vec3& min, const Vec3& max, const Vec3& pos, const Vec3& dir) {
  return RayIntersectsBox(min, max, pos, dir, nullptr);
}

// ---- angles ----

float Vec3YawTo(const Vec3& from, const Vec3& to) {
  // Yaw is 0 along +z and grows towards -x, ignoring height: a target straight along -x gives a
  // quarter turn, one along +x three quarters. Negative results are moved up by a full turn.
  float yaw = -std::atan2(to.x - from.x, to.z - from.z);
  if (yaw < 0) yaw += kTwoPi;
  return yaw;
}

// The inverse of Vec3YawTo: a quarter turn gives (-1, 0, 0).
Vec3 HeadingDirection(float yaw) { return {-std::sin(yaw), 0.0f, std::cos(yaw)}; }

// HeadingDirection a quarter turn back; at yaw 0 it is +x.
Vec3 HeadingRight(float yaw) { return {std::cos(yaw), 0.0f, std::sin(yaw)}; }

// Positive when `to` is higher. Equal points normalise to zero and give 0.
float Vec3PitchTo(const Vec3& from, const Vec3& to) {
  Vec3 d = Vec3Normalize(to - from);
  return std::asin(std::clamp(d.y, -1.0f, 1.0f));
}

namespace {
// The unsigned angle between two directions, taken the short way round. For 0.1 and 6.2 the raw
// difference is -6.1, so the reference drops to about -0.083 and the result is about 0.183. Just
// one full turn is corrected, so the inputs must not lie several turns apart.
float FoldedDifference(float angle, float reference) {
  float d = angle - reference;
  if (d > kPi)
    reference += kTwoPi;
  else if (d < -kPi)
    reference -= kTwoPi;
  return std::fabs(angle - reference);
}
}  // namespace

// angles.y is the yaw being compared, in the same sense as Vec3YawTo; a range of either -pi..pi or
// 0..2 pi works with the single fold.
float YawDifference(const Vec3& angles, const Vec3& from, const Vec3& to) {
  return FoldedDifference(Vec3YawTo(from, to), angles.y);
}

// Measured in the horizontal plane, since Vec3YawTo ignores height. The result does not tell which
// side b lies on.
float AngleAtVertex(const Vec3& a, const Vec3& vertex, const Vec3& b) {
  return FoldedDifference(Vec3YawTo(vertex, b), Vec3YawTo(vertex, a));
}
