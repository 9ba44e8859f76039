// What the physics step of world objects asks of the level: the first
// triangle a box touches, the contact point, the facts of a triangle, glass,
// and the boxes of dynamic objects near a body. The game's level answers
// through the collision grid; tests answer from a scripted world. Without a
// level nothing is ever touched.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class WorldObject;
struct CollideTri;
struct SweepBox;

struct TriangleFacts {
  Vec3 normal{0, 1, 0};   // the triangle's plane normal
  float lowestY = 0;      // the lowest of its three corners
  int material = -1;      // low 28 bits of the material word; -1 for none
  bool passable = false;  // its owner mesh lets bodies through nine times in ten
};

// Another body near the moving one, as its box.
struct DynamicBody {
  WorldObject* object = nullptr;  // the world object or actor that owns the model
  bool isActor = false;
};

class PhysicsLevel {
 public:
  virtual ~PhysicsLevel() = default;
  // The first level triangle the box touches, or null.
  virtual const CollideTri* FirstHit(const SweepBox& box) = 0;
  // Where the box surface meets the triangle (its centroid when nothing crosses).
  virtual Vec3 ContactPoint(const SweepBox& box, const CollideTri* triangle) = 0;
  virtual TriangleFacts Facts(const CollideTri* triangle) = 0;
  // A glass triangle already broken.
  virtual bool IsBroken(const CollideTri* triangle) = 0;
  // The breakable-triangle test of a body moving at speed into it: true when
  // the triangle breaks now or was broken.
  virtual bool BreakOnImpact(const CollideTri* triangle, WorldObject* object, const Vec3& point, float speed) = 0;
  // The level's horizontal extent, x and z from -extent to +extent; false
  // without a level.
  virtual bool Extent(float& extent, float& cellSize) = 0;
  // The bodies linked into grid cell (x, z), 0..63 each, in list order.
  virtual void BodiesInCell(int x, int z, std::vector<DynamicBody>& out) = 0;
  // The box of one body against the moving box, tested through the twelve
  // face triangles of the moving box; the first touching one gives the point
  // and its unit face normal.
  virtual bool BoxContact(const SweepBox& moving, const SweepBox& other, Vec3& point, Vec3& normal) = 0;
};

// The broad phase of box against box. How far a box reaches from its centre
// along the world's axes (an exact bound of its corners, whatever its axes).
Vec3 BoxReach(const SweepBox& box);
// Boxes further apart than this along an axis cannot touch: the margin is far
// above the rounding of the exact tests, which would have said no too.
inline constexpr float kBoxesApart = 0.01f;
// Two boxes, by centre and reach, more than kBoxesApart apart on a world axis.
// A NaN never counts as apart.
bool ReachesApart(const Vec3& centreA, const Vec3& reachA, const Vec3& centreB, const Vec3& reachB);

// The level the physics step uses; null: nothing is touched.
PhysicsLevel* CurrentPhysicsLevel();
void SetPhysicsLevel(PhysicsLevel* level);
