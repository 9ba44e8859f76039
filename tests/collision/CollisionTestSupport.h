// Small helpers for the collision tests: triangles over caller storage and
// levels written with the game's member writer.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "collision/CollisionWriter.h"
#include "collision/HeadlessWorld.h"
#include "core/MathTypes.h"

// A temporary triangle that owns its vectors.
struct TestTri {
  std::array<Vec3, 3> c;
  Vec3 e0, e1, e2, n;
  CollideTri tri;
  TestTri(const Vec3& a, const Vec3& b, const Vec3& d) : c{a, b, d} {
    tri.Init();
    tri.Build(&c[0], &c[1], &c[2], &e0, &e1, &e2, &n);
  }
  TestTri(const TestTri&) = delete;
};

// A level made of triangles placed into the cells their xz bounds (plus a
// margin) overlap, written with the game's writer and loaded into a world.
struct TestLevel {
  struct Tri {
    Vec3 a, b, c;
    int list = 4;
    std::int32_t material = 3;
    std::int32_t ownerKey = -1;
  };
  std::vector<Tri> tris;
  float extent = 32;

  void Quad(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, int list, std::int32_t material = 3,
            std::int32_t owner = -1) {
    tris.push_back({a, b, c, list, material, owner});
    tris.push_back({a, c, d, list, material, owner});
  }
  // Members for a world of this extent (cell size extent / 32).
  void Write(int version, std::vector<std::uint8_t>& pool, std::vector<std::uint8_t>& ctri) const {
    CollisionMemberWriter w;
    const float cs = extent / 32;
    auto cell = [&](float v) {
      int c = int(std::floor(v / cs) + 32);
      return c < 0 ? 0 : c > 63 ? 63 : c;
    };
    for (const Tri& t : tris) {
      CollisionTriangleSource s;
      s.corners[0] = t.a, s.corners[1] = t.b, s.corners[2] = t.c;
      s.material = t.material;
      s.ownerKey = t.ownerKey;
      s.uid = int(&t - tris.data());
      s.face = std::uint8_t(s.uid % 255);
      const int id = w.AddTriangle(s);
      const float m = 0.5f;
      const float x0 = std::fmin(t.a.x, std::fmin(t.b.x, t.c.x)) - m,
                  x1 = std::fmax(t.a.x, std::fmax(t.b.x, t.c.x)) + m;
      const float z0 = std::fmin(t.a.z, std::fmin(t.b.z, t.c.z)) - m,
                  z1 = std::fmax(t.a.z, std::fmax(t.b.z, t.c.z)) + m;
      for (int x = cell(x0); x <= cell(x1); ++x)
        for (int z = cell(z0); z <= cell(z1); ++z) w.AddToList(x, z, t.list, id);
    }
    std::string error;
    if (!w.Write(version, pool, ctri, error)) throw std::runtime_error(error);
  }
  // Loads into `world` with extent, bounds and an empty navigation half.
  bool Load(CollisionWorld& world, int version = 2) const {
    std::vector<std::uint8_t> pool, ctri;
    Write(version, pool, ctri);
    world.m_Extent = extent;
    world.m_ClipExtent = extent * 0.99f;
    world.m_LowestY = -5;
    world.m_HighestY = 20;
    world.LoadMarks(std::vector<std::uint8_t>{}, nullptr);
    world.m_Extent = extent;
    world.m_ClipExtent = extent * 0.99f;
    return world.LoadCollision(pool, ctri, {});
  }
};
