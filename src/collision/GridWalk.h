// The cell walk shared by the grid queries: from the start cell to the end
// cell one side-sharing step at a time, never away from the end cell, with
// the corner test deciding between x and z. visit(x, z, last) returns true to stop.
#pragma once

#include "core/MathTypes.h"

// True when p lies inside the square the grid covers, |x| and |z| below e.
inline bool InsideGrid(const Vec3& p, float e) { return -e < p.x && p.x < e && -e < p.z && p.z < e; }

template <class Visit>
void WalkGridCells(int x0, int z0, int x1, int z1, float fromX, float fromZ, float dx, float dz, float cellSize,
                   Visit&& visit) {
  const int sx = (x1 > x0) - (x1 < x0), sz = (z1 > z0) - (z1 < z0);
  int x = x0, z = z0;
  while (x != x1 && z != z1) {
    if (visit(x, z, false)) return;
    const float X = float((sx > 0 ? x + 1 : x) - 32) * cellSize;
    const float Z = float((sz > 0 ? z + 1 : z) - 32) * cellSize;
    const float c = (X - fromX) * dz - (Z - fromZ) * dx;
    if (sx * sz > 0) {
      c <= 0 ? x += sx : z += sz;
    } else {
      c <= 0 ? z += sz : x += sx;
    }
  }
  while (x != x1) {
    if (visit(x, z, false)) return;
    x += sx;
  }
  while (z != z1) {
    if (visit(x, z, false)) return;
    z += sz;
  }
  visit(x1, z1, true);
}
