/*
 * Bursts a broken window pane into shards at random points of the pane's box. Both spawners work
 * out a box and a normal, look up one floor height for the whole break and build each shard
 * through MakeShiver. They differ in the push: one sets a random velocity and starts the fall
 * before the hand-over to the transient ring, the other applies the blast after it. The hand-over
 * may delete a shard or flag it removed, so both check before using it again.
 */
#include "objects/Shivers.h"

#include <cmath>
#include <cstdio>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectModels.h"
#include "objects/TransientObjects.h"
#include "objects/WorldObject.h"

namespace {

// A shard's box when its model is missing: a few centimetres, 2 mm thick.
const Vec3 kShardHalf{0.03f, 0.001f, 0.03f};

Vec3 RandomPointIn(const Vec3& lo, const Vec3& hi) {
  const float x = lo.x + RandomFloat() * (hi.x - lo.x);
  const float y = lo.y + RandomFloat() * (hi.y - lo.y);
  const float z = lo.z + RandomFloat() * (hi.z - lo.z);
  return {x, y, z};
}

// The floor under the pane: the higher of the ground found just inside and
// just outside its lower edge (one pair of rays a break). Splinters ignore
// the window frame above that floor for a while.
float FloorUnderPane(const Vec3& lo, const Vec3& hi, const Vec3& normal) {
  const Vec3 bottom{(lo.x + hi.x) * 0.5f, lo.y, (lo.z + hi.z) * 0.5f};
  float floor = -1e30f;
  bool found = false;
  // The rays start 0.4 to either side of the pane. With ground at 0 on one side and -0.3 on the
  // other the result is 0; a side whose ground is not below its start is left out, and with
  // neither usable the floor is 0.
  for (float side : {0.4f, -0.4f}) {
    Vec3 from = bottom + normal * side, ground;
    DropPointToGround(from, ground);
    if (ground.y < from.y) {
      floor = std::fmax(floor, ground.y);
      found = true;
    }
  }
  return found ? floor : 0.0f;
}

// One splinter at p: model, real time, raised contacts, mass, class, pose.
WorldObject* MakeShiver(const Vec3& p, const Matrix4& orientation, Texture* texture, float floor) {
  char name[40];
  std::snprintf(name, sizeof name, "Shivers\\Shiver%d.act", 1 + RandomInt(kShiverModels));
  ModelRef* model = LoadObjectModel(name, 1, 0);
  if (model) SetModelGlass(model, texture);
  auto* o = new WorldObject(-1, p, model);
  // Must come before InitPhysics, which without a model builds the box from the m_Bounds it finds.
  if (!model) {
    o->m_Bounds.min = -kShardHalf;
    o->m_Bounds.max = kShardHalf;
  }
  // Set after construction, because placement clears both the real-time flag and the raised
  // contact timer.
  o->m_RealTime = 1;
  o->m_RaisedContactTimer = 3.5f;
  o->m_RaisedContactFloor = floor;
  o->InitPhysics(0.2f, true);
  o->SetCollisionClass(1);
  // Placement left identity axes, so the given turn becomes the shard's orientation as it stands.
  o->ApplyMatrix(orientation);
  o->UpdateTransform(true);
  return o;
}

Matrix4 OrientationOf(const CollideTri* triangle) {
  Matrix4 m = Matrix4::Identity();
  if (triangle && triangle->normal) MatrixRotationBetween(m, Vec3(1, 0, 0), *triangle->normal);
  return m;
}

}  // namespace

int SpawnShiversFromTriangle(const CollideTri* triangle, Texture* texture, bool settle) {
  if (!triangle || !triangle->normal) return 0;
  const Vec3 normal = *triangle->normal;
  Vec3 lo, hi;
  if (triangle->owner) {
    lo = triangle->owner->m_BoxMin;
    hi = triangle->owner->m_BoxMax;
  } else if (triangle->c0 && triangle->c1 && triangle->c2) {
    lo = Vec3Minimize(*triangle->c0, Vec3Minimize(*triangle->c1, *triangle->c2));
    hi = Vec3Maximize(*triangle->c0, Vec3Maximize(*triangle->c1, *triangle->c2));
  } else {
    return 0;
  }
  const Matrix4 m = OrientationOf(triangle);
  const float floor = FloorUnderPane(lo, hi, normal);
  const int n = 10 + RandomInt(10);
  for (int i = 0; i < n; ++i) {
    const Vec3 p = RandomPointIn(lo, hi);
    const Vec3 q = RandomPointIn(lo, hi);
    const Vec3 d = q - p;
    const float len = std::sqrt(LengthSq(d));
    // Two points that coincide give no direction; the test avoids a division by zero.
    const Vec3 spread = (len > 0 ? d / len : Vec3()) * (0.1f + 0.3f * RandomFloat());
    // From -1 to 1, so shards leave on both sides of the pane.
    const float k = 2 * RandomFloat() - 1;
    const Vec3 v = (normal * k + spread) * (1 + 2.5f * RandomFloat());
    WorldObject* o = MakeShiver(p, m, texture, floor);
    // Velocity and spin are set after MakeShiver, whose InitPhysics resets them.
    o->m_Velocity = v;
    o->m_SpinRate = (RandomFloat() - 0.5f) * 3 + 1;
    const float t = 0.7f * RandomFloat();
    o->m_SpinAxis = {t * v.x, t * v.y + 1, t * v.z};
    o->m_Pivot = o->m_Centre;
    o->StartFalling();
    // Without a level the ring destroys the object at once.
    const bool kept = LevelLists().objects != nullptr;
    AddTransientObject(nullptr, o, false);
    if (kept && settle && !o->m_Removed) SettleObject(o);
  }
  return n;
}

int SpawnShiversInBox(const CollisionObject* mesh, const CollideTri* triangle, const Vec3& blastCentre,
                      float blastPower, Texture* texture, bool settle) {
  if (!mesh) return 0;
  const Vec3 lo = mesh->m_BoxMin, hi = mesh->m_BoxMax;
  const Matrix4 m = OrientationOf(triangle);
  const Vec3 normal = triangle && triangle->normal ? *triangle->normal : Vec3(1, 0, 0);
  const float floor = FloorUnderPane(lo, hi, normal);
  const int n = 10 + RandomInt(10);
  for (int i = 0; i < n; ++i) {
    WorldObject* o = MakeShiver(RandomPointIn(lo, hi), m, texture, floor);
    const bool kept = LevelLists().objects != nullptr;
    AddTransientObject(nullptr, o, false);
    // The order matters: without a level the object is already deleted, so m_Removed may be read
    // only when kept is true.
    if (!kept || o->m_Removed) continue;
    o->ApplyBlast(blastCentre, blastPower);
    if (settle) SettleObject(o);
  }
  return n;
}
