// The plain geometry records shared by every subsystem. Layouts equal the
// Direct3D utility library's: row vectors, left-handed, translation in the
// fourth row. Operations on them live in core/Maths.h.
#pragma once

struct Point2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  constexpr Vec3 operator+(const Vec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr Vec3 operator-(const Vec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr Vec3 operator-() const { return {-x, -y, -z}; }
  constexpr Vec3 operator*(float k) const { return {x * k, y * k, z * k}; }
  constexpr Vec3 operator/(float k) const { return {x / k, y / k, z / k}; }
  constexpr Vec3& operator+=(const Vec3& o) { return x += o.x, y += o.y, z += o.z, *this; }
  constexpr Vec3& operator-=(const Vec3& o) { return x -= o.x, y -= o.y, z -= o.z, *this; }
  constexpr Vec3& operator*=(float k) { return x *= k, y *= k, z *= k, *this; }
  constexpr Vec3& Add(const Vec3& o) { return *this += o; }
  constexpr bool operator==(const Vec3& o) const { return x == o.x && y == o.y && z == o.z; }
};
constexpr Vec3 operator*(float k, const Vec3& v) { return v * k; }
constexpr float Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 Cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr float LengthSq(const Vec3& v) { return Dot(v, v); }

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
};

struct Matrix4 {
  // m[row][col]; a point p is transformed as p x M.
  float m[4][4] = {};
  static constexpr Matrix4 Identity() {
    Matrix4 r;
    r.m[0][0] = r.m[1][1] = r.m[2][2] = r.m[3][3] = 1;
    return r;
  }
};

struct Quaternion {
  float x = 0, y = 0, z = 0, w = 1;
};

// a x + b y + c z + d = 0
struct Plane {
  float a = 0, b = 0, c = 0, d = 0;
};

// Axis-aligned box. Height and horizontal diagonal follow the corners through
// every operation that changes them.
struct BoundBox {
  Vec3 min, max;
  float height = 0;    // max.y - min.y
  float diagonal = 0;  // sqrt(dx^2 + dz^2)

  BoundBox();  // (-0.1, 0, -0.1) .. (0.1, 0.1, 0.1)
  BoundBox(const Vec3& mn, const Vec3& mx) { Set(mn, mx); }
  void Set(const Vec3& mn, const Vec3& mx);
  void UpdateSize();
  void GrowXZ(float d);
  // Touching counts. out (may alias neither) receives the overlap corners
  // only; its height and diagonal are not updated.
  static bool Intersect(const BoundBox& a, const BoundBox& b, BoundBox* out);
};

struct CenteredBox {
  Vec3 min, max;
  Vec3 centre, half;
  void Update();  // centre and half sizes from the corners
  // Separating-axis test of the segment midpoint +- halfVector against the box.
  static bool TestSegment(const CenteredBox& box, const Vec3& halfVector, const Vec3& midpoint);
};
