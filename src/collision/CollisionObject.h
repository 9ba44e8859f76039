// What the collision queries read of the things placed in a level: level
// meshes that own collision triangles and placed models linked into the grid
// cells. The scene code derives its meshes and models from this class; the
// collision code only reads these fields and calls these operations. Header
// only, so that lower layers may implement it without linking collision.
#pragma once
#include <cmath>
#include <cstdint>

#include "core/MathTypes.h"

struct CollideTri;
struct SweepBox;
struct TriCellRef;

// The CPU copy of a texture's alpha: one byte a texel (0 clear .. 255
// opaque), rows from the top. Formats with 1- or 4-bit alpha are widened to
// 0..255 by the owner; a texture without alpha has no plane (opaque).
struct AlphaPlane {
  int width = 0, height = 0;
  const std::uint8_t* alpha = nullptr;
};

class CollisionObject {
 public:
  virtual ~CollisionObject() = default;

  // ---- as the owner of level triangles (a level mesh) ----
  bool m_Tree = false;    // "TREE" in the level description
  bool m_Hidden = false;  // hidden or cut away with the floors above the viewer
  int m_Group = 0;        // building (level group) number
  // Two-state objects: the mesh of the other state, the number of the object
  // in the level's switch table, and this mesh's own triangles while they
  // are out of the grid (the other state shows).
  CollisionObject* m_OtherState = nullptr;
  int m_SwitchIndex = -1;
  TriCellRef* m_HiddenTriangles = nullptr;
  // The second state that follows the object in its building's list (only on
  // the first state of a two-state object).
  CollisionObject* m_Twin = nullptr;

  // ---- as a placed model linked into the grid ----
  std::uint32_t m_QueryStamp = 0;
  bool m_Collidable = false;
  std::uint32_t m_ClassMask = 0xFFFFFFFFu;  // 1 actors, 2 scene objects, 8 in a hand, 0 items
  bool m_ActorModel = false;                // belongs to an actor (box probes reach 0.2 lower)

  // World box, minimum and maximum corner.
  Vec3 m_BoxMin, m_BoxMax;

  // Texture coordinates of a face's corners and the alpha of its subset's
  // texture (see-through test). False when the object cannot tell.
  virtual bool GetFaceTexture(int /*face*/, Point2 /*uv*/[3], AlphaPlane& /*alpha*/) const { return false; }

  // Distance from a point to the world box, 0 inside.
  virtual float DistanceTo(const Vec3& p) const {
    auto axis = [](float v, float lo, float hi) { return v < lo ? lo - v : v > hi ? v - hi : 0.0f; };
    const float dx = axis(p.x, m_BoxMin.x, m_BoxMax.x), dy = axis(p.y, m_BoxMin.y, m_BoxMax.y),
                dz = axis(p.z, m_BoxMin.z, m_BoxMax.z);
    const float s = dx * dx + dy * dy + dz * dz;
    return s > 0 ? std::sqrt(s) : 0.0f;
  }
  // The exact (mesh) test of a segment from + t d, t in 0..1, in world space:
  // the model brings its pose up to date, takes the segment into its own
  // space and tries its secondary model as the scene code requires.
  virtual bool IntersectExact(const Vec3& /*from*/, const Vec3& /*d*/, float& /*t*/) { return false; }
  // A scene object's oriented collision box (models of class 2), or null.
  virtual const SweepBox* ObjectBox() const { return nullptr; }
  // A scene object's own triangle, set up at a point (swept-box first hit).
  virtual CollideTri* ProxyTriangle(const Vec3& /*at*/) { return nullptr; }
};
