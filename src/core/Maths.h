// Vector, matrix, quaternion and plane operations with the Direct3D utility
// library's conventions: row vectors (p x M), left-handed, translation in the
// fourth row, projection depth 0..1. Operations that take an `out` may be
// given the same object as an input unless noted otherwise.
#pragma once
#include <cmath>

#include "core/MathTypes.h"

constexpr float kPi = 3.14159265358979323846f;
constexpr float kTwoPi = 2 * kPi;
constexpr float kRadiansPerDegree = kPi / 180;

// ---- vectors ----
// Every coordinate is a number: no NaN, no infinity (outside bytes are checked with it).
inline bool Finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
// The value, or the fallback where it is NaN or infinite.
inline float FiniteOr(float v, float fallback = 0) { return std::isfinite(v) ? v : fallback; }
// A number and not below zero: times, lengths and speeds read from outside bytes.
inline bool FiniteNonNegative(float v) { return std::isfinite(v) && v >= 0.0f; }
float Vec3Length(const Vec3& v);
float Vec3LengthSq(const Vec3& v);
// Unit vector; the zero vector stays zero.
Vec3 Vec3Normalize(const Vec3& v);
float Vec3Distance(const Vec3& a, const Vec3& b);
bool Vec3IsZero(const Vec3& v);
Vec3 Vec3Lerp(const Vec3& a, const Vec3& b, float t);
Vec3 Vec3Minimize(const Vec3& a, const Vec3& b);
Vec3 Vec3Maximize(const Vec3& a, const Vec3& b);
// out = v x the 3 x 3 part of m
Vec3& Vec3TransformNormal(Vec3& out, const Vec3& v, const Matrix4& m);
// out = (v, 1) x m, divided by w
Vec3& Vec3TransformCoord(Vec3& out, const Vec3& v, const Matrix4& m);
Vec4 Vec3Transform(const Vec3& v, const Matrix4& m);
// Squared distance from p to the segment a .. a + d; t (may be null) gets the
// segment parameter clamped to 0..1.
float PointSegmentDistSq(const Vec3& p, const Vec3& a, const Vec3& d, float* t);

// Approximate 1/sqrt(x) from the bits of x and one Newton-like step.
float InvSqrtFast(float x);
void Vec3NormalizeFast(Vec3& v);
// Normalises v and answers its former length (approximate).
float Vec3NormalizeFastLen(Vec3& v);

struct Viewport {
  int x = 0, y = 0, width = 0, height = 0;
  float minZ = 0, maxZ = 1;
};
// World point to screen (pixels and depth) and back.
Vec3& Vec3Project(Vec3& out, const Vec3& v, const Viewport& vp, const Matrix4& proj, const Matrix4& view,
                  const Matrix4& world);

// ---- matrices ----
Matrix4& MatrixIdentity(Matrix4& out);
bool MatrixIsIdentity(const Matrix4& m);
Matrix4& MatrixMultiply(Matrix4& out, const Matrix4& a, const Matrix4& b);  // a then b
Matrix4 operator*(const Matrix4& a, const Matrix4& b);
Matrix4& MatrixTranspose(Matrix4& out, const Matrix4& m);
// False (out untouched) for a singular matrix.
bool MatrixInverse(Matrix4& out, float* determinant, const Matrix4& m);
Matrix4& MatrixTranslation(Matrix4& out, float x, float y, float z);
Matrix4& MatrixScaling(Matrix4& out, float sx, float sy, float sz);
Matrix4& MatrixRotationX(Matrix4& out, float angle);
Matrix4& MatrixRotationY(Matrix4& out, float angle);
Matrix4& MatrixRotationZ(Matrix4& out, float angle);
Matrix4& MatrixRotationAxis(Matrix4& out, const Vec3& axis, float angle);
Matrix4& MatrixRotationQuaternion(Matrix4& out, const Quaternion& q);
Matrix4& MatrixLookAtLH(Matrix4& out, const Vec3& eye, const Vec3& at, const Vec3& up);
Matrix4& MatrixPerspectiveFovLH(Matrix4& out, float fovY, float aspect, float zn, float zf);
Matrix4& MatrixOrthoLH(Matrix4& out, float width, float height, float zn, float zf);

// m = Rotation(angle) x m
void MatrixRotateX(Matrix4& m, float angle);
void MatrixRotateY(Matrix4& m, float angle);
void MatrixRotateZ(Matrix4& m, float angle);
// m = Translation(x, y, z) x m
void MatrixTranslate(Matrix4& m, float x, float y, float z);
// The 3 x 3 rotation part times k.
void MatrixScale3(Matrix4& m, float k);
void MatrixGetPosition(const Matrix4& m, Vec3& out);  // (m41, m42, m43)
// out = rot turning about pivot (rot's 3 x 3 part; translation pivot - pivot x rot).
void MatrixRotateAbout(Matrix4& out, const Matrix4& rot, const Vec3& pivot);
// The rotation that turns direction a into direction b. Parallel directions
// give the identity, opposite ones half a turn about a perpendicular axis.
void MatrixRotationBetween(Matrix4& out, const Vec3& a, const Vec3& b);
// Angles (x about x, y about y, z about z) of a rotation matrix.
void MatrixToEuler(const Matrix4& m, Vec3& out);

float QuaternionDot(const Quaternion& a, const Quaternion& b);
Quaternion& QuaternionNormalize(Quaternion& out, const Quaternion& q);
// The rotation a followed by b (as MatrixMultiply of their matrices).
// ---- quaternions ----
Quaternion& QuaternionMultiply(Quaternion& out, const Quaternion& a, const Quaternion& b);
Quaternion& QuaternionRotationAxis(Quaternion& out, const Vec3& axis, float angle);
Quaternion& QuaternionRotationMatrix(Quaternion& out, const Matrix4& m);
Quaternion& QuaternionRotationYawPitchRoll(Quaternion& out, float yaw, float pitch, float roll);
// Spherical interpolation along the shorter arc.
Quaternion& QuaternionSlerp(Quaternion& out, const Quaternion& a, const Quaternion& b, float t);

// ---- planes ----
Plane& PlaneFromPointNormal(Plane& out, const Vec3& point, const Vec3& normal);
// Normal (b - a) x (c - a), normalised.
Plane& PlaneFromPoints(Plane& out, const Vec3& a, const Vec3& b, const Vec3& c);
Plane& PlaneNormalize(Plane& out, const Plane& p);
float PlaneDotCoord(const Plane& p, const Vec3& v);
float PlaneDotNormal(const Plane& p, const Vec3& v);
// Where the line through p1 and p2 meets the plane; false when parallel.
bool PlaneIntersectLine(Vec3& out, const Plane& p, const Vec3& p1, const Vec3& p2);

// ---- bounds and rays ----
void ComputeBoundingBox(const Vec3* points, int count, Vec3& min, Vec3& max);
// Ray (pos + t dir, t >= 0) against the box; t (may be null) gets the entry parameter (0 when inside).
bool RayIntersectsBox(const Vec3& min, const Vec3& max, const Vec3& pos, const Vec3& dir, float* t = nullptr);
bool BoxBoundProbe(const Vec3& min, const Vec3& max, const Vec3& pos, const Vec3& dir);

// ---- angles (radians; yaw in the XZ plane) ----
// -atan2(dx, dz), in 0..2 pi.
float Vec3YawTo(const Vec3& from, const Vec3& to);
// The axis a yaw faces, (-sin, 0, cos): a model turned by SetAngles(0, yaw, 0)
// looks along it, and Vec3YawTo(p, p + HeadingDirection(yaw)) gives the yaw back.
Vec3 HeadingDirection(float yaw);
// The right-hand side of that heading, (cos, 0, sin).
Vec3 HeadingRight(float yaw);
// Arc sine of the y component of the normalised direction (0 for no direction).
float Vec3PitchTo(const Vec3& from, const Vec3& to);
// |Vec3YawTo(from, to) - angles.y|, folded into 0..pi.
float YawDifference(const Vec3& angles, const Vec3& from, const Vec3& to);
// The folded angle between the yaws from vertex to a and to b.
float AngleAtVertex(const Vec3& a, const Vec3& vertex, const Vec3& b);
