/*
 * Turns triangles placed in grid lists into the bytes of two members. AddTriangle hands out
 * numbers, AddToList files them in lists and counts the slots a triangle takes, and Write walks
 * the grid in a fixed order to emit the result. During the walk a Pool gathers corner, edge and
 * normal vectors and returns their indices, so the vector member is written after the last record.
 * Write changes nothing in the writer and can be run again for another version.
 */
#include "collision/CollisionWriter.h"

#include <cstring>
#include <unordered_map>

#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/ByteCursor.h"

int CollisionMemberWriter::AddTriangle(const CollisionTriangleSource& t) {
  triangles_.push_back(t);
  holders_.push_back(0);
  return int(triangles_.size()) - 1;
}

// The triangle must be a number from AddTriangle, as it indexes holders_ unchecked.
void CollisionMemberWriter::AddToList(int x, int z, int listType, int triangle) {
  const int list = ListIndex(x, z, listType);
  if (list >= 0) lists_[std::size_t(list)].push_back(triangle);
  ++holders_[std::size_t(triangle)];
}

int CollisionMemberWriter::ListSize(int x, int z, int listType) const {
  const int list = ListIndex(x, z, listType);
  return list < 0 ? 0 : int(lists_[std::size_t(list)].size());
}

namespace {

// Vectors shared by bit pattern, in order of first use.
class Pool {
 public:
  // Compares bits, not float values: 0.0 and -0.0 get separate entries, while two NaNs with the
  // same bits share one.
  std::int32_t Index(const Vec3& v) {
    std::uint32_t b[3];
    std::memcpy(b, &v, sizeof b);
    const std::uint64_t k1 = std::uint64_t(b[0]) << 32 | b[1];
    // The size before the push is the index of the vector about to be added; for a known key
    // try_emplace leaves the stored index alone.
    auto [it, added] = index_.try_emplace(Key{k1, b[2]}, std::int32_t(vectors_.size()));
    if (added) vectors_.push_back(v);
    return it->second;
  }
  void Write(std::vector<std::uint8_t>& out) const {
    ByteSink s(out);
    s.I32(std::int32_t(vectors_.size()));
    for (const Vec3& v : vectors_) s.V3(v);
  }

 private:
  struct Key {
    std::uint64_t a;
    std::uint32_t b;
    bool operator==(const Key& o) const { return a == o.a && b == o.b; }
  };
  struct Hash {
    std::size_t operator()(const Key& k) const { return std::size_t(k.a * 0x9E3779B97F4A7C15ull ^ k.b); }
  };
  std::unordered_map<Key, std::int32_t, Hash> index_;
  std::vector<Vec3> vectors_;
};

}  // namespace

bool CollisionMemberWriter::Write(int version, std::vector<std::uint8_t>& vertexPool,
                                  std::vector<std::uint8_t>& collideTri, std::string& error) const {
  // On a failure vertexPool stays empty, while collideTri may hold the part written so far.
  vertexPool.clear();
  collideTri.clear();
  // The count goes into a 16-bit field of the version 0 and 1 records; version 2 is held to the
  // same limit.
  for (int h : holders_)
    if (h > CollisionWorld::kMaxListEntries) {
      error = "a triangle stands in more than 32767 slots";
      return false;
    }
  const int lists = version == 0 ? 10 : 11;
  Pool pool;
  ByteSink s(collideTri);
  // Version 0 has no marker and starts with the first list's count. Read as signed, both markers
  // are negative, which no count is.
  if (version == 1) s.U32(0xFF7CFF7Du);
  if (version == 2) s.U32(0xFF7CFF7Eu);
  std::vector<std::int32_t> firstKey(triangles_.size(), -1);
  for (int x = 0; x < 64; ++x)
    for (int z = 0; z < 64; ++z)
      for (int t = 0; t < 11; ++t) {
        const std::vector<int>* l = &lists_[std::size_t(ListIndex(x, z, t))];
        if (t >= lists) {
          if (l && !l->empty()) {
            error = "version 0 has no list 10";
            return false;
          }
          continue;
        }
        const int count = l ? int(l->size()) : 0;
        if (count > CollisionWorld::kMaxListEntries) {
          error = "a list holds more than 32767 entries";
          return false;
        }
        // Empty lists write a 0 too, because a list is known only by its place in the stream.
        s.I32(count);
        for (int i = 0; i < count; ++i) {
          const int tri = (*l)[std::size_t(i)];
          // Tag 0 is followed by the key of the slot holding the record; tag 1 below announces a
          // record itself.
          if (firstKey[std::size_t(tri)] != -1) {
            s.U8(0);
            s.I32(firstKey[std::size_t(tri)]);
            continue;
          }
          firstKey[std::size_t(tri)] = CollisionWorld::CellKey(x, z, t, i);
          const CollisionTriangleSource& src = triangles_[std::size_t(tri)];
          Vec3 e0, e1, e2, n;
          CollideTri ct;
          ct.Init();
          ct.Build(&src.corners[0], &src.corners[1], &src.corners[2], &e0, &e1, &e2, &n);
          // A braced list is evaluated left to right, which fixes the pool order; plain function
          // arguments would not guarantee that.
          const std::int32_t idx[7] = {pool.Index(src.corners[0]),
                                       pool.Index(src.corners[1]),
                                       pool.Index(src.corners[2]),
                                       pool.Index(e0),
                                       pool.Index(e1),
                                       pool.Index(e2),
                                       pool.Index(n)};
          s.U8(1);
          if (version == 2) {
            for (std::int32_t v : idx) s.I32(v);
            s.F32(ct.normalLength);
            s.I32(src.material);
            s.I32(src.ownerKey);
            s.I32(src.uid);
            s.U8(src.face);
            continue;
          }
          // After the tag the image adds up to 12 + 24 + 12 + 4 + 8 + 4 + 16 + 8 + 4 + 8 + 4 = 104
          // bytes, padding included.
          s.I32(src.uid);
          s.I16(std::int16_t(holders_[std::size_t(tri)]));
          s.Zeros(2 + 4);
          for (int k = 0; k < 6; ++k) s.I32(idx[k]);
          s.F32(ct.e0e0);
          s.F32(ct.e0e1);
          s.F32(ct.e1e1);
          s.I32(idx[6]);
          s.F32(ct.normalLength);
          s.F32(ct.planeD);
          s.I8(ct.axisU);
          s.I8(ct.axisV);
          s.Zeros(2);
          s.F32(ct.du);
          s.F32(ct.k1);
          s.F32(ct.k2);
          s.F32(ct.dv);
          s.F32(ct.degenerate ? 0.0f : ct.invDet);
          s.F32(ct.degenerate ? 0.0f : ct.invDu);
          s.U8(ct.degenerate);
          s.Zeros(3);
          s.I32(src.material);
          // Without a material the owner key is written as -1 too; version 2 above stores it
          // unchanged.
          s.I32(src.material == -1 ? -1 : src.ownerKey);
          s.U8(src.face);
          s.Zeros(3);
        }
      }
  pool.Write(vertexPool);
  return true;
}
