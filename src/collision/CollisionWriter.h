// Writes the "VertexPool" and "CollideTri" members: triangles placed in the
// 64 x 64 grid's typed lists, vectors shared where they are equal, a
// triangle's first slot (in file order) holding its record and every later
// slot a shared reference to it. Versions 0, 1 (104-byte images) and 2.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "core/MathTypes.h"

struct CollisionTriangleSource {
  Vec3 corners[3];
  std::int32_t material = -1;
  std::int32_t ownerKey = -1;
  std::int32_t uid = -1;
  std::uint8_t face = 255;
};

class CollisionMemberWriter {
 public:
  // The triangle's number.
  int AddTriangle(const CollisionTriangleSource& t);
  // Appends a triangle to the end of one list of one cell.
  void AddToList(int x, int z, int listType, int triangle);
  int TriangleCount() const { return int(triangles_.size()); }
  // Slots of one list.
  int ListSize(int x, int z, int listType) const;
  int Holders(int triangle) const { return holders_[std::size_t(triangle)]; }

  // False with `error` when a list holds more than 32767 entries, a
  // triangle more than 32767 slots, or version 0 is asked with list 10 used.
  bool Write(int version, std::vector<std::uint8_t>& vertexPool, std::vector<std::uint8_t>& collideTri,
             std::string& error) const;

 private:
  std::vector<CollisionTriangleSource> triangles_;
  std::vector<int> holders_;
  std::map<std::tuple<int, int, int>, std::vector<int>> lists_;  // (x, z, type) -> triangles
};
