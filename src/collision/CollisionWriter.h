// Writes the "VertexPool" and "CollideTri" members: triangles placed in the
// 64 x 64 grid's typed lists, vectors shared where they are equal, a
// triangle's first slot (in file order) holding its record and every later
// slot a shared reference to it. Versions 0, 1 (104-byte images) and 2.
#pragma once
#include <cstdint>
#include <string>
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
  // Appends a triangle to the end of one list of one cell (x and z 0..63,
  // listType 0..10; a list outside the grid is never written).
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
  // One list a cell and type, (x * 64 + z) * 11 + type: a bake looks up
  // every one of them, far more often than it fills one.
  static constexpr int kGridLists = 64 * 64 * 11;
  static int ListIndex(int x, int z, int listType) {
    return x >= 0 && x < 64 && z >= 0 && z < 64 && listType >= 0 && listType < 11 ? (x * 64 + z) * 11 + listType : -1;
  }
  std::vector<std::vector<int>> lists_ = std::vector<std::vector<int>>(kGridLists);  // triangles
};
