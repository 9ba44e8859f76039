// The plain geometry records shared by every subsystem. Layouts equal the
// Direct3D utility library's: row vectors, translation in the fourth row.
// Operations on them live in core/Maths.h.
#pragma once

struct Point2 {
  float x = 0, y = 0;
};

struct Vec3 {
  float x = 0, y = 0, z = 0;
  constexpr Vec3() = default;
  constexpr Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}
};

struct Matrix4 {
  // m[row][col]; a point p is transformed as p x M.
  float m[4][4] = {};
};
