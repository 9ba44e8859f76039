// Portal rectangles between level groups (rooms and the outside) and the
// group record that holds a group's objects and portals. The traversal that
// walks from group to group belongs to the scene; here are the portal's
// derived values, its frustum test and the narrowing of a frustum through it.
#pragma once
#include <cstdint>

#include "core/Frustum.h"
#include "core/MathTypes.h"

struct ModelDistNode;

struct PortalPlane {
  Vec3 centre;      // mean of the corners
  Vec3 corners[4];  // around the rectangle; c1 - c0 and c3 - c0 are its sides
  Vec3 normal;
  std::uint8_t open = 0;         // always open ("OPEN_PORTAL")
  std::int32_t link = -1;        // the linked two-state object (switch table index), -1 none
  std::int32_t target = 0;       // group on the other side; 0 is the outside
  float rect[4] = {};            // x min 0, x max |c1 - c0|, y min 0, y max |c3 - c0|
  Vec3 u, v;                     // unit directions of c1 - c0 and c3 - c0
  std::int32_t visitStamp = -1;  // no traversal stamps -1
  PortalPlane* next = nullptr;

  // open 0, link -1, target 0, next = the given portal.
  void Init(PortalPlane* nextPortal);
  // u, v and the rectangle from the corners.
  void Update();
  bool IntersectsFrustum(const Frustum& f) const;
  // out = the part of `in` that looks through the portal, its far points
  // farLength along the narrowed directions; false (out untouched) when
  // nothing of `in` passes through.
  bool ClipFrustum(const Frustum& in, Frustum& out, float farLength) const;
};

// Separating-axis test of a portal quad against a frustum's volume.
bool ClipBoxAgainstFrustum(const PortalPlane& portal, const Frustum& frustum);

// A node of a render-node list or of a grid cell's dynamic links.
class CollisionObject;
struct ModelDistNode {
  CollisionObject* object = nullptr;
  float distance = 1000000.0f;
  ModelDistNode* next = nullptr;
  ModelDistNode(CollisionObject* o, ModelDistNode* n) : object(o), next(n) {}
  // Frees the nodes (not the objects).
  static void FreeList(ModelDistNode*& head);
};

struct LevelGroup {
  std::uint32_t word = 0;
  ModelDistNode* renderNodes = nullptr;  // the group's objects, owned through the nodes
  PortalPlane* portals = nullptr;

  void Clear() { word = 0, renderNodes = nullptr, portals = nullptr; }
  // Adds an object to the group's list the way the level loader builds it:
  // at the front, so the list runs from the last object read to the first.
  // ObjectKey positions count this list (CollisionWorld::ObjectFromKey).
  void AddObject(CollisionObject* object);
  // Deletes every object (virtual destructor), its node and every portal.
  void Free();
};
