// The one triangle record of the collision system: level triangles in the
// grid (shared through reference counts) and temporary triangles made on the
// fly. Everything the segment test needs is precomputed; corner, edge and
// normal vectors live outside the record (the level's VertexPool or caller
// storage) and are never owned.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"

class CollisionObject;

struct CollideTri {
  std::int32_t uid = -1;  // TriUID: the triangle's identity in saves
  std::int16_t refCount = 0;
  std::uint32_t stamp = 0;  // the last grid query that tested it
  const Vec3* c0 = nullptr;
  const Vec3* c1 = nullptr;
  const Vec3* c2 = nullptr;
  const Vec3* e0 = nullptr;  // c1 - c0
  const Vec3* e1 = nullptr;  // c2 - c0
  const Vec3* e2 = nullptr;  // c2 - c1
  float e0e0 = 0, e0e1 = 0, e1e1 = 0;
  const Vec3* normal = nullptr;      // unit normal of e0 x e1
  float normalLength = 0;            // |e0 x e1| (twice the area)
  float planeD = 0;                  // -(normal . c0)
  std::int8_t axisU = 0, axisV = 1;  // projection axes, u < v
  float du = 0;                      // e0[u]
  float k1 = 0;                      // e1[u], or 1 / e1[u] when degenerate
  float k2 = 0;                      // e0[v], or 1 / e0[v] when degenerate
  float dv = 0;                      // e1[v]
  float invDet = 0;                  // 1 / (du dv - k2 k1), flag clear only
  float invDu = 0;                   // 1 / du, flag clear only
  std::uint8_t degenerate = 0;
  std::int32_t material = -1;  // low 28 bits the material number; 0xF0000000 see-through texels
  CollisionObject* owner = nullptr;
  std::uint8_t face = 255;  // face index in the owner's mesh (floor level without owner)

  static constexpr std::uint32_t kSeeThroughBits = 0xF0000000u;

  // uid -1, no holders, stamp 0, material -1, no owner, face 255.
  void Init();
  // Writes e0, e1, e2 and the unit normal into the given storage, points the
  // record at it and derives the rest (Reset(false)).
  void Build(const Vec3* p0, const Vec3* p1, const Vec3* p2, Vec3* edge0, Vec3* edge1, Vec3* edge2, Vec3* unitNormal);
  // Recomputes the derived values from the vectors; stamp 0. Without keepLinks
  // also clears the holders, the owner and the face.
  void Reset(bool keepLinks);

  bool SeeThroughMaterial() const { return material != -1 && (std::uint32_t(material) & kSeeThroughBits) != 0; }

  // Segment start .. start + delta, both faces. t receives the plane parameter
  // even on a miss. With alphaTest a hit on see-through texels does not count.
  bool IntersectSegment(const Vec3& start, const Vec3& delta, float& t, bool alphaTest) const;
  // The downward segment top .. top - (0, length, 0), with a small edge tolerance.
  bool IntersectVertical(const Vec3& top, float length, float& t, float tLimit) const;
  // The owner's texture is see-through at this point of the face. Without an
  // owner or texture information the face counts as opaque.
  bool IsSeeThroughAt(const Vec3& point) const;
  float SquaredDistanceToPoint(const Vec3& p) const;
  float DistanceToPoint(const Vec3& p) const;
};

// Materials whose description carries FRAGILE (glass): never see-through.
// The level loader fills the table from the material descriptions.
void SetMaterialFragile(int material, bool fragile);
void ClearFragileMaterials();
// For a material word; -1 and unknown numbers are not fragile.
bool IsMaterialFragile(std::int32_t materialWord);

// A counted reference to a triangle (lists that outlive a query).
struct CollideTriRef {
  CollideTri* tri = nullptr;
  CollideTriRef* next = nullptr;

  // A pool node holding one reference; the triangle's count goes up.
  static CollideTriRef* Make(CollideTri* tri, CollideTriRef* next);
  void Init(CollideTri* t, CollideTriRef* n);
  // Gives the reference back; the last holder deletes the triangle.
  void Release();
  // Releases and frees every node of a list.
  static void FreeList(CollideTriRef*& head);
};

// Gives one holder's reference back; the last one deletes the triangle.
void ReleaseTriangle(CollideTri* tri);

// An entry of a segment hit list.
struct TriHitNode {
  float t = 0;
  CollideTri* tri = nullptr;
  TriHitNode* next = nullptr;
  TriHitNode(float at, CollideTri* triangle, TriHitNode* n) : t(at), tri(triangle), next(n) {}
  static void FreeList(TriHitNode*& head);
};

// A grid slot (CellKey) and the triangle a mesh took out of it.
struct TriCellRef {
  std::int32_t key = 0;
  CollideTri* tri = nullptr;
  TriCellRef* next = nullptr;
  TriCellRef(std::int32_t k, CollideTri* triangle, TriCellRef* n) : key(k), tri(triangle), next(n) {}
  static void FreeList(TriCellRef*& head);
};
