// Segment queries, the screen pick ray, segment hit lists and lightmap-plane rays.
#include <cmath>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "collision/GridWalk.h"
#include "collision/LMPlane.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"

void CollisionWorld::ClipSegment(Vec3& from, Vec3& to) const {
  const float clip = m_ClipExtent;
  if (from.y < m_LowestY) PullSegmentEnd(to, from, (to.y - m_LowestY) / (to.y - from.y));
  if (from.x > clip) {
    PullSegmentEnd(to, from, (clip - to.x) / (from.x - to.x));
  } else if (from.x < -clip) {
    PullSegmentEnd(to, from, (-clip - to.x) / (from.x - to.x));
  }
  if (from.z > clip) {
    PullSegmentEnd(to, from, (clip - to.z) / (from.z - to.z));
  } else if (from.z < -clip) {
    PullSegmentEnd(to, from, (-clip - to.z) / (from.z - to.z));
  }
  if (to.y < m_LowestY) PullSegmentEnd(from, to, (from.y - m_LowestY) / (from.y - to.y));
  if (to.x > clip) {
    PullSegmentEnd(from, to, (clip - from.x) / (to.x - from.x));
  } else if (to.x < -clip) {
    PullSegmentEnd(from, to, (-clip - from.x) / (to.x - from.x));
  }
  if (to.z > clip) {
    PullSegmentEnd(from, to, (clip - from.z) / (to.z - from.z));
  } else if (to.z < -clip) {
    PullSegmentEnd(from, to, (-clip - from.z) / (to.z - from.z));
  }
}

namespace {

enum class Rule { kCommon, kTree, kPlain };

struct SegmentWalk {
  CollisionWorld& w;
  const Vec3& from;
  const Vec3& to;
  Vec3 d;
  std::uint32_t flags, classMask;
  SegmentHit& hit;
  bool horizontal;
  bool treesAllowed;
  float lowY, highY;

  void Test(CollideTri* tri, bool texel) {
    float t;
    if (tri->IntersectSegment(from, d, t, texel) && t < hit.m_T) {
      hit.m_Model = nullptr;
      hit.m_T = t;
      hit.m_Normal = *tri->normal;
      hit.m_Tri = tri;
    }
    tri->stamp = w.m_QueryStamp;
  }

  // Owner, stamp and facing checks shared by the common and tree rules.
  bool Facing(const CollideTri* tri) const {
    if (tri->stamp == w.m_QueryStamp) return false;
    if (!(flags & sqBothSides) && tri->owner) {
      if (tri->owner->m_Hidden) return false;
      if (!(Dot(d, *tri->normal) < 0)) return false;
    }
    return true;
  }

  void List(const CollisionWorld::TriList& l, Rule rule, bool skipSeeThrough = false, bool steepOnly = false) {
    const bool texel = rule == Rule::kTree && (flags & sqTexelTest);
    for (int i = 0; i < l.count; ++i) {
      CollideTri* tri = l.slots[i];
      if (!tri) continue;
      if (rule == Rule::kPlain) {
        if (tri->stamp == w.m_QueryStamp) continue;
        if (steepOnly && !(std::fabs(tri->normal->y) > 0.1f)) continue;
        Test(tri, false);
        continue;
      }
      if (skipSeeThrough && tri->SeeThroughMaterial()) continue;
      const bool tree = tri->owner && tri->owner->m_Tree;
      if (rule == Rule::kCommon) {
        if (tree && !treesAllowed) continue;
      } else if (tree ? !treesAllowed : (flags & sqTreesOnly) != 0) {
        continue;
      }
      if (!Facing(tri)) continue;
      Test(tri, texel);
    }
  }

  void Cell(int x, int z) {
    const CollisionWorld::GridCell& c = w.m_Grid[x][z];
    // Clear of every triangle's height span: only models can be hit.
    if (lowY > c.triHigh || highY < c.triLow) {
      Models(c);
      return;
    }
    if (flags & sqType4) {
      List(c.lists[4], Rule::kCommon);
      if (!horizontal) List(c.lists[5], Rule::kCommon);
    }
    if (flags & sqType2) List(c.lists[2], Rule::kCommon);
    if (flags & sqType3) List(c.lists[3], Rule::kCommon);
    if (flags & sqType0) List(c.lists[0], Rule::kCommon);
    if (flags & sqType1) List(c.lists[1], Rule::kCommon);
    if (flags & sqType6) List(c.lists[6], Rule::kTree);
    if (flags & sqType8Solid) {
      List(c.lists[8], Rule::kCommon, true);
    } else if (flags & sqType8) {
      List(c.lists[8], Rule::kTree);
    }
    if (flags & sqType9Steep) {
      List(c.lists[9], Rule::kPlain, false, true);
    } else if (flags & sqType9) {
      List(c.lists[9], Rule::kPlain);
    }
    if (flags & sqType10) List(c.lists[10], Rule::kPlain);
    Models(c);
  }

  void Models(const CollisionWorld::GridCell& c) {
    if (flags & sqModels) {
      const Vec3 back = -d;
      for (ModelDistNode* n = c.models; n; n = n->next) {
        CollisionObject* m = n->object;
        if (!m || m->m_QueryStamp == w.m_QueryStamp || !m->m_Collidable || !(m->m_ClassMask & classMask)) continue;
        if (flags & sqExactModels) {
          w.TestModelExact(from, to, hit, m, d);
        } else {
          w.TestModelBox(from, to, hit, m, back, d);
        }
        m->m_QueryStamp = w.m_QueryStamp;
      }
    }
  }
};

}  // namespace

bool CollisionWorld::TestSegment(Vec3& from, Vec3& to, std::uint32_t flags, std::uint32_t classMask, SegmentHit& hit) {
  ClipSegment(from, to);
  if (!InsideGrid(from, m_Extent) || !InsideGrid(to, m_Extent)) return false;
  return TraceSegmentGrid(from, to, flags, classMask, hit);
}

bool CollisionWorld::TraceSegmentGrid(const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t classMask,
                                      SegmentHit& hit) {
  const Vec3 d = to - from;
  hit.m_LastModel = nullptr;
  hit.m_T = 1.0f;
  hit.m_Tri = nullptr;
  int x0, x1, z0, z1;
  if (!m_Grid || !CellIndex(from.x, x0) || !CellIndex(to.x, x1) || !CellIndex(from.z, z0) || !CellIndex(to.z, z1))
    return false;
  NextQueryStamp();
  SegmentWalk walk{*this,
                   from,
                   to,
                   d,
                   flags,
                   classMask,
                   hit,
                   std::fabs(d.y) <= 0.01f,
                   !(flags & sqNoTrees) || (flags & sqTreesOnly) != 0,
                   std::fmin(from.y, to.y),
                   std::fmax(from.y, to.y)};
  bool stopped = false;
  WalkGridCells(x0, z0, x1, z1, from.x, from.z, d.x, d.z, m_CellSize, [&](int x, int z, bool last) {
    walk.Cell(x, z);
    if (last || !(hit.m_T < 1)) return false;
    hit.m_Point = from + d * hit.m_T;
    if (std::floor(hit.m_Point.x / m_CellSize) + 32 == float(x) &&
        std::floor(hit.m_Point.z / m_CellSize) + 32 == float(z))
      return stopped = true;
    return false;
  });
  if (stopped) return true;
  if (hit.m_T < 1) {
    hit.m_Point = from + d * hit.m_T;
    return true;
  }
  hit.m_Model = nullptr;
  return false;
}

void CollisionWorld::TestModelBox(const Vec3& from, const Vec3& to, SegmentHit& hit, CollisionObject* model,
                                  const Vec3& backward, const Vec3& forward) {
  const float savedMinY = model->m_BoxMin.y;
  if (model->m_ActorModel) model->m_BoxMin.y -= 0.2f;
  if (BoxBoundProbe(model->m_BoxMin, model->m_BoxMax, from, forward) &&
      BoxBoundProbe(model->m_BoxMin, model->m_BoxMax, to, backward)) {
    const float len = Vec3Length(forward);
    const float t = model->DistanceTo(from) / len;
    if (t < hit.m_T) {
      hit.m_T = t;
      hit.m_LastModel = model;
      hit.m_Point = from + (to - from) * t;
      hit.m_Model = model;
    }
  }
  model->m_BoxMin.y = savedMinY;
}

void CollisionWorld::TestModelExact(const Vec3& from, const Vec3& to, SegmentHit& hit, CollisionObject* model,
                                    const Vec3& forward) {
  float t = 1;
  if (model->IntersectExact(from, forward, t) && t < hit.m_T) {
    hit.m_T = t;
    hit.m_LastModel = model;
    hit.m_Point = from + (to - from) * t;
    hit.m_Model = model;
  }
}

bool CollisionWorld::PickScreenRay(const PickView& view, float x, float y, std::uint32_t flags, std::uint32_t classMask,
                                   SegmentHit& hit) {
  const float vx = (2 * x / view.width - 1) / view.projection.m[0][0];
  const float vy = -((2 * y / view.height - 1) / view.projection.m[1][1]);
  Matrix4 inv;
  if (!MatrixInverse(inv, nullptr, view.view)) return false;
  Vec3 start{inv.m[3][0], inv.m[3][1], inv.m[3][2]};
  const Vec3 r1{inv.m[0][0], inv.m[0][1], inv.m[0][2]}, r2{inv.m[1][0], inv.m[1][1], inv.m[1][2]},
      r3{inv.m[2][0], inv.m[2][1], inv.m[2][2]};
  Vec3 end = start + (r1 * vx + r2 * vy + r3) * 424.27502f;
  ClipSegment(start, end);
  hit.m_Point = end;
  hit.m_Normal = {0, 1, 0};
  auto within = [&](const Vec3& p) { return std::fabs(p.x) <= m_Extent && std::fabs(p.z) <= m_Extent; };
  if (!within(start) || !within(end)) return false;
  return TraceSegmentGrid(start, end, flags, classMask, hit);
}

TriHitNode* CollisionWorld::CollectSegmentHits(Vec3 from, Vec3 to) {
  ClipSegment(from, to);
  const Vec3 d = to - from;
  int x0, x1, z0, z1;
  if (!m_Grid || !CellIndex(from.x, x0) || !CellIndex(to.x, x1) || !CellIndex(from.z, z0) || !CellIndex(to.z, z1))
    return nullptr;
  NextQueryStamp();
  TriHitNode* result = nullptr;
  WalkGridCells(x0, z0, x1, z1, from.x, from.z, d.x, d.z, m_CellSize, [&](int x, int z, bool) {
    for (int t : {5, 0, 2, 4, 3, 1, 6, 7}) {
      const TriList& l = m_Grid[x][z].lists[t];
      for (int i = 0; i < l.count; ++i) {
        CollideTri* tri = l.slots[i];
        if (!tri || tri->stamp == m_QueryStamp) continue;
        float at;
        if (tri->IntersectSegment(from, d, at, false) && at < 1) result = PoolNew<TriHitNode>(at, tri, result);
        tri->stamp = m_QueryStamp;
      }
    }
    return false;
  });
  return result;
}

bool CollisionWorld::TraceLightmapPlanes(const Vec3& from, const Vec3& to, LightmapRayHits& out) {
  const Vec3 d = to - from;
  out.m_Count = 0;
  int x0, x1, z0, z1;
  if (!m_Grid || !CellIndex(from.x, x0) || !CellIndex(to.x, x1) || !CellIndex(from.z, z0) || !CellIndex(to.z, z1))
    return false;
  NextQueryStamp();
  bool stopped = false;
  WalkGridCells(x0, z0, x1, z1, from.x, from.z, d.x, d.z, m_CellSize, [&](int x, int z, bool last) {
    for (PlaneLink* p = m_Grid[x][z].planes; p; p = p->next) {
      LMPlane* plane = p->plane;
      if (plane->stamp == m_QueryStamp) continue;
      plane->stamp = m_QueryStamp;
      float t, u, v;
      if (plane->IntersectSegment(from, d, t, u, v) && out.m_Count < 4) {
        out.m_Planes[out.m_Count] = plane;
        out.m_U[out.m_Count] = u;
        out.m_V[out.m_Count] = v;
        out.m_Ts[out.m_Count] = t;
        ++out.m_Count;
      }
    }
    if (last || out.m_Count == 0) return false;
    out.m_Point = from + d * out.m_Ts[0];
    if (std::floor(out.m_Point.x / m_CellSize) + 32 == float(x) &&
        std::floor(out.m_Point.z / m_CellSize) + 32 == float(z))
      return stopped = true;
    return false;
  });
  if (stopped) return true;
  if (out.m_Count > 0) out.m_Point = from + d * out.m_Ts[0];
  return out.m_Count > 0;
}
