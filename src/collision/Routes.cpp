#include "collision/Routes.h"

#include <cmath>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/SweepBox.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"

void RoutePoint::FreeList(RoutePoint*& head) {
  while (head) {
    RoutePoint* n = head->next;
    PoolDelete(head);
    head = n;
  }
}

namespace {

CollisionWorld* Level(CollisionWorld* w) { return w ? w : CurrentCollisionWorld(); }

bool SweptBlocked(CollisionWorld& w, const Vec3& from, const Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                  DoorNode** doors, CollideTri** blocker = nullptr) {
  Vec3 a = from, b = to;
  return w.TestSweptBox(a, b, boxMin, boxMax, blocker, doors);
}

// A ball around a wall: its corners' mean and the farthest corner from it.
void BallOf(const CollideTri& tri, float ball[4]) {
  const Vec3 a = *tri.c0, b = *tri.c1, c = *tri.c2;
  const Vec3 m = (a + b + c) * (1.0f / 3.0f);
  const float r = std::sqrt(std::fmax(LengthSq(a - m), std::fmax(LengthSq(b - m), LengthSq(c - m))));
  ball[0] = m.x, ball[1] = m.y, ball[2] = m.z, ball[3] = r;
}

// A ball around a leg's whole swept box: its centre and the reach to which
// a wall's radius is added.
struct LegBall {
  Vec3 centre;
  float reach = 0;
  LegBall(const Vec3& from, const Vec3& to, const Vec3& mn, const Vec3& mx) {
    const Vec3 half = (to - from) * 0.5f, size = (mx - mn) * 0.5f;
    centre = from + half + (mn + mx) * 0.5f;
    reach = std::sqrt(LengthSq(half)) + std::sqrt(LengthSq(size));
  }
};

// Whether the leg's swept box may touch a wall: false only when the leg's
// ball and the wall's ball lie apart by more than a rounding. (A wall left
// out only sends the leg to the full test.)
bool MayTouch(const LegBall& leg, const float ball[4]) {
  const float reach = leg.reach + ball[3];
  const Vec3 d = leg.centre - Vec3(ball[0], ball[1], ball[2]);
  const float margin = 0.01f + reach * 1e-4f;
  return LengthSq(d) <= (reach + margin) * (reach + margin);
}

// The middle of the leg must stand over ground.
bool GroundUnderMiddle(CollisionWorld& w, const Vec3& from, const Vec3& to) {
  const Vec3 mid = (from + to) * 0.5f;
  SegmentHit hit;
  return w.TraceSegmentGrid({mid.x, mid.y + 0.3f, mid.z}, {mid.x, mid.y - 0.45f, mid.z}, 0x10BF, 0, hit);
}

// The full test of a move without doors; a wall that blocks it is
// remembered in place of the oldest one.
bool SweepPastWalls(CollisionWorld& w, const CollisionWorld::SweptMove& move, RouteWalls& walls) {
  CollideTri* wall = nullptr;
  if (!w.TestSweptMove(move, &wall, nullptr)) return false;
  if (wall) {
    BallOf(*wall, walls.ball[walls.next]);
    walls.tri[walls.next] = wall;
    walls.next = (walls.next + 1) % RouteWalls::kCount;
  } else if (!w.SweepMeets(move, nullptr, 0)) {
    // Neither a triangle nor a shortcut of the walk (the leaf table, the
    // grid's edge): an object's box.
    walls.metObject = true;
  }
  return true;
}

float Straight(CollisionWorld* world, const Vec3& from, const Vec3& to, const BoundBox& box, float limit, bool sloped,
               DoorNode** doors, RouteWalls* walls = nullptr) {
  CollisionWorld* w = Level(world);
  const float d = Vec3Distance(from, to);
  if (d > limit) return kNavImpossible;
  if (!w) return kNavImpossible;
  Vec3 mn = box.min;
  if (sloped && d > 0.1f && d < 10 && std::fabs(to.y - from.y) / d > 0.3f) mn.y += 0.3f;
  // The short ground test first: a leg whose middle stands over no ground
  // fails whatever the sweep finds (a door list is the sweep's to fill).
  const bool groundFirst = !doors && d > 2;
  if (walls) {
    // Without doors: the sweep's answer is only blocked or not. Legs from
    // one place mostly run into the walls that stopped the last ones, which
    // answers sooner than the ground test; neither changes anything, and the
    // walls change only with a full sweep, which both must let pass first.
    const CollideTri* near[RouteWalls::kCount];
    int nearCount = 0;
    const LegBall leg(from, to, mn, box.max);
    for (int k = 0; k < RouteWalls::kCount; ++k)
      if (walls->tri[k] && MayTouch(leg, walls->ball[k])) near[nearCount++] = walls->tri[k];
    // Without a wall near the leg the full test below answers what this
    // one would (its shortcuts are the full test's own). The move's box is
    // made once, where it is first needed, and handed on (the ground test
    // leaves the level as it is).
    if (nearCount > 0) {
      const CollisionWorld::SweptMove move = w->PrepareSweptMove(from, to, mn, box.max);
      if (w->SweepMeets(move, near, nearCount)) return kNavImpossible;
      if (groundFirst && !GroundUnderMiddle(*w, from, to)) return kNavImpossible;
      if (SweepPastWalls(*w, move, *walls)) return kNavImpossible;
    } else {
      if (groundFirst && !GroundUnderMiddle(*w, from, to)) return kNavImpossible;
      if (SweepPastWalls(*w, w->PrepareSweptMove(from, to, mn, box.max), *walls)) return kNavImpossible;
    }
  } else {
    if (groundFirst && !GroundUnderMiddle(*w, from, to)) return kNavImpossible;
    if (SweptBlocked(*w, from, to, mn, box.max, doors)) return kNavImpossible;
  }
  if (!groundFirst && d > 2 && !GroundUnderMiddle(*w, from, to)) return kNavImpossible;
  return d;
}

}  // namespace

float RouteSegmentCost(const Vec3& from, const Vec3& to, const BoundBox& box, CollisionWorld* world) {
  return Straight(world, from, to, box, INFINITY, false, nullptr);
}

float RouteSegmentCostPast(const Vec3& from, const Vec3& to, const BoundBox& box, RouteWalls& walls,
                           CollisionWorld* world) {
  return Straight(world, from, to, box, INFINITY, false, nullptr, &walls);
}

float RouteSegmentCostWithin(const Vec3& from, const Vec3& to, const BoundBox& box, float limit,
                             CollisionWorld* world) {
  return Straight(world, from, to, box, limit, false, nullptr);
}

float RouteSegmentCostNear(const Vec3& from, const Vec3& to, const BoundBox& box, CollisionWorld* world) {
  return Straight(world, from, to, box, 75.0f, false, nullptr);
}

float RouteSegmentCostSloped(const Vec3& from, const Vec3& to, const BoundBox& box, float limit, DoorNode** doors,
                             CollisionWorld* world) {
  return Straight(world, from, to, box, limit, true, doors);
}

float DistanceCostWithin(const Vec3& from, const Vec3& to, const BoundBox&, float limit) {
  const float d = Vec3Distance(from, to);
  return d > limit ? kNavImpossible : d;
}

float SegmentCost(const Vec3& from, const Vec3& to, CollisionWorld* world) {
  CollisionWorld* w = Level(world);
  if (!w) return kNavImpossible;
  Vec3 a = from, b = to;
  SegmentHit hit;
  if (w->TestSegment(a, b, 0x10481, 2, hit)) return kNavImpossible;
  return Vec3Distance(from, to);
}

float SegmentCostWithin(const Vec3& from, const Vec3& to, float limit, CollisionWorld* world) {
  if (Vec3Distance(from, to) > limit) return kNavImpossible;
  return SegmentCost(from, to, world);
}

float FindRoute(const Vec3& from, const Vec3& to, const BoundBox& box, float maxLength, DoorNode** doors,
                RoutePoint** route, CollisionWorld* world) {
  if (route) *route = nullptr;
  const float d = Vec3Distance(from, to);
  if (d > maxLength) return kNavImpossible;
  if (d < 0.005f) return d;
  CollisionWorld* w = Level(world);
  if (!w) return kNavImpossible;
  if (d > 20) {
    if (SweptBlocked(*w, from, to, box.min, box.max, doors)) return kNavImpossible;
    if (d > 2 && !GroundUnderMiddle(*w, from, to)) return kNavImpossible;
    return d;
  }

  // Every triangle and object of a tall column along the leg.
  ModelDistNode* models = nullptr;
  Vec3 a = from, b = to;
  CollideTriRef* hits =
      w->CollectSweptBoxHits(a, b, {box.min.x, -100, box.min.z}, {box.max.x, 100, box.max.z}, &models);
  if (!hits) {
    ModelDistNode::FreeList(models);
    return kNavImpossible;
  }
  CollideTriRef *floors = nullptr, *walls = nullptr;
  while (hits) {
    CollideTriRef* n = hits;
    hits = n->next;
    const float ny = std::fabs(n->tri->normal->y);
    if (ny > 0.866f) {
      n->next = floors, floors = n;
    } else if (ny > 0.707f) {
      walls = CollideTriRef::Make(n->tri, walls);
      n->next = floors, floors = n;
    } else {
      n->next = walls, walls = n;
    }
  }

  DoorNode* found = nullptr;
  RoutePoint* chain = nullptr;
  bool ok = true;
  const Vec3 lift{0, 0.3f, 0};
  auto sweep = [&](const Vec3& A, const Vec3& B) {
    const float hd = std::hypot(B.x - A.x, B.z - A.z), dv = std::fabs(B.y - A.y);
    if (dv > 0.4f && dv > hd) return false;  // a step
    Vec3 mn = box.min;
    if (hd > 0.1f && dv / hd > 0.325f) mn += lift;
    SweepBox s;
    s.Build(mn, box.max, A, B);
    const SweepBoxLanes lanes(s);
    for (CollideTriRef* r = walls; r; r = r->next) {
      if (!lanes.TestTriangle(*r->tri)) continue;
      const CollisionObject* o = r->tri->owner;
      const bool door = doors && o && o->m_OtherState && o->m_SwitchIndex >= 0 && o->m_SwitchIndex < w->SwitchCount() &&
                        w->SwitchState(o->m_SwitchIndex) == 0 &&
                        !HitListBlocksSweep(s, o->m_OtherState->m_HiddenTriangles);
      if (!door) return false;
      found = PoolNew<DoorNode>(o->m_SwitchIndex, found);
    }
    for (ModelDistNode* m = models; m; m = m->next) {
      const SweepBox* other = m->object ? m->object->ObjectBox() : nullptr;
      if (other && s.IntersectsBox(*other)) return false;
    }
    return true;
  };

  // Ground samples from the end point back to the start point.
  const float L = std::hypot(to.x - from.x, to.z - from.z);
  int n = L / 39 >= 0.5f ? 40 : int(2 * L + 1);
  if (n < 2) n = 2;
  const float step = L / float(n - 1);
  const float probeTop = box.max.y + 0.1f, probeLength = box.max.y + 0.5f;
  const float dirX = L > 0 ? (from.x - to.x) / L : 0, dirZ = L > 0 ? (from.z - to.z) / L : 0;
  std::vector<float> g(static_cast<std::size_t>(n));
  std::vector<Vec3> at(static_cast<std::size_t>(n));
  Vec3 top{to.x, to.y + probeTop, to.z};
  for (int i = 0; i < n && ok; ++i) {
    if (i == n - 1) top = {from.x, from.y + probeTop, from.z};
    float best = 1;
    for (CollideTriRef* r = floors; r; r = r->next) {
      float t;
      if (r->tri->IntersectVertical(top, probeLength, t, 1.0f) && t < best) best = t;
    }
    if (!(best < 1)) {
      ok = false;
      break;
    }
    g[std::size_t(i)] = top.y - probeLength * best;
    at[std::size_t(i)] = {top.x, g[std::size_t(i)], top.z};
    top = {top.x + dirX * step, g[std::size_t(i)] + probeTop, top.z + dirZ * step};
  }

  if (ok) {
    Vec3 A = to;
    Vec3 Q = at[1];
    float ref = g[1] - g[0];
    const float tolerance = 0.035f * step;
    int pushedAt = -2;
    for (int i = 2; i < n && ok; ++i) {
      const float slope = g[std::size_t(i)] - g[std::size_t(i - 1)];
      if (std::fabs(slope - ref) > tolerance) {
        if (pushedAt == i - 1) {
          chain->x = (chain->x + Q.x) * 0.5f;
          chain->y = (chain->y + Q.y) * 0.5f;
          chain->z = (chain->z + Q.z) * 0.5f;
        } else {
          auto* p = PoolNew<RoutePoint>();
          p->x = Q.x, p->y = Q.y, p->z = Q.z;
          p->next = chain;
          chain = p;
          pushedAt = i;
          ok = sweep(A, Q);
          A = Q;
        }
        ref = slope;
      }
      Q = at[std::size_t(i)];
    }
    if (ok) ok = sweep(A, from);
  }

  CollideTriRef::FreeList(floors);
  CollideTriRef::FreeList(walls);
  ModelDistNode::FreeList(models);
  if (!ok) {
    RoutePoint::FreeList(chain);
    DoorNode::FreeList(found);
    return kNavImpossible;
  }
  if (route) {
    *route = chain;
  } else {
    RoutePoint::FreeList(chain);
  }
  if (doors) {
    // Doors recorded by this route come first.
    DoorNode** tail = &found;
    while (*tail) tail = &(*tail)->next;
    *tail = *doors;
    *doors = found;
  } else {
    DoorNode::FreeList(found);
  }
  return d;
}
