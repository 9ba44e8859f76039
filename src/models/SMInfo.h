// Lightmap triangles of a level object ("SMInfo" members): three corners
// with their lightmap (u, v) pairs, and the lookup of the triangle a mesh
// face lies on.
#pragma once
#include <string>
#include <vector>

#include "core/MathTypes.h"

class TextReader;

struct LMTriangle {
  Vec3 corners[3];
  Point2 uv[3];
  // Three corners, each a vector and two floats.
  void Read(TextReader& reader);
};

struct SMInfoObject {
  std::string name;
  int mapNumber = -1;
  std::vector<LMTriangle> triangles;
  // "Object", the quoted name, "map", the number, then the triangle list.
  void Read(TextReader& reader);
};

// "tri" records (and "LMPlane n" records, skipped) until another key or the end.
std::vector<LMTriangle> ReadLMPlaneList(TextReader& reader);
// The first triangle whose corners lie, in order, within a squared distance
// of 0.0001 of a, b and c; null when none.
const LMTriangle* FindLightmapPlane(const std::vector<LMTriangle>& list, const Vec3& a, const Vec3& b, const Vec3& c);
