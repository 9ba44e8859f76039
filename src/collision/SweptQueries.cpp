// Swept-box queries: is a move blocked (with the leaf shortcut and the list
// of closed doors it passes), every triangle a move touches, and the first
// triangle a box touches.
#include <algorithm>
#include <cmath>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "collision/GridWalk.h"
#include "collision/SegmentTree.h"
#include "collision/SweepBox.h"
#include "core/SmallBlockPool.h"

// Answers questions about a moving box against a grid of cells that list triangles and collision
// objects. A move is first prepared: clipped if asked, classed by height and slope, and turned
// into a box with its start and end cells. The blocking test then walks the cells between those
// two until something stops it, while the collecting query walks them to the end. The stamped
// queries draw a new stamp at the start and mark the triangles they test with it, so a triangle
// listed in several cells is tested once. They share that one stamp, so one of them must not run
// inside another.
bool HitListBlocksSweep(const SweepBox& box, const TriCellRef* list) {
  for (const TriCellRef* r = list; r; r = r->next)
    if (r->tri && box.TestTriangle(*r->tri)) return true;
  return false;
}

// Looks up one bit per pair of start and end cell. True means the pair is marked blocked; false
// means merely that the table cannot tell, and the caller goes on to the full test.
bool CollisionWorld::LeafBlocks(const Vec3& from, const Vec3& to) const {
  if (!m_LeafTable) return false;
  int li[4];
  const float v[4] = {from.x, from.z, to.x, to.z};
  for (int i = 0; i < 4; ++i) {
    // The index runs against the coordinate: 0 gives 16, and a point 2.5 leaf cells along the
    // positive axis gives 13.5, so cell 13.
    const float f = 16.0f - v[i] * m_InvLeafCellSize;
    // Beyond the table (-m_Extent gives 32) or not a number: no shortcut.
    if (!(f > -1.0f && f < 32.0f)) return false;
    // The cast cuts toward zero, so a value between -1 and 0, just past the positive edge, still
    // lands in cell 0. With the range check above, the index stays within 0..31.
    li[i] = int(f);
  }
  // Three indices choose the word and the fourth its bit: cells 1, 2, 3, 4 read bit 4 of word 1 *
  // 1024 + 2 * 32 + 3 = 1091.
  const std::uint32_t word = m_LeafTable[li[0] * 1024 + li[1] * 32 + li[2]];
  return (word >> li[3]) & 1u;
}

bool CollisionWorld::TestSweptBox(Vec3& from, Vec3& to, const Vec3& boxMin, const Vec3& boxMax, CollideTri** blocker,
                                  DoorNode** doors) {
  // The caller's points become the clipped ones, also when the move is blocked. A move blocked
  // during preparation leaves blocker and doors unwritten, so the caller must set them beforehand.
  const SweptMove move = PrepareSweptMove(from, to, boxMin, boxMax);
  from = move.from, to = move.to;
  return TestSweptMove(move, blocker, doors);
}

bool CollisionWorld::TraceSweptBoxGrid(const Vec3& from, const Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                                       CollideTri** blocker, DoorNode** doors) {
  // Without clipping the ends are taken as they are, but a box whose start or end centre has no
  // cell still counts as blocked.
  return TestSweptMove(PrepareSweptMove(from, to, boxMin, boxMax, false), blocker, doors);
}

// When this returns early with blocked set, the box, its lanes and the cells are not filled in.
// Users of the result must look at blocked first.
CollisionWorld::SweptMove CollisionWorld::PrepareSweptMove(const Vec3& from, const Vec3& to, const Vec3& boxMin,
                                                           const Vec3& boxMax, bool clip) const {
  SweptMove m;
  m.from = from, m.to = to;
  if (clip) {
    ClipSegment(m.from, m.to);
    // A move that leaves the level cannot be made.
    if (!InsideGrid(m.from, m_Extent) || !InsideGrid(m.to, m_Extent)) {
      m.blocked = true;
      return m;
    }
  }
  // The three flags choose the extra lists a walk reads: steep adds list 5, low list 2 and high
  // list 3. A rise from 1.0 to 1.25 is steep, one from 1.0 to 1.1 is not.
  m.steep = std::fabs(m.from.y - m.to.y) > 0.2f;
  m.low = m.from.y <= m_GroundBandLow || m.to.y <= m_GroundBandLow;
  const float top = m_GroundBandLow + m_GroundBandHeight;
  m.high = m.from.y >= top || m.to.y >= top;
  // The table knows nothing of height, so it is asked just for nearly level moves that stay inside
  // the ground band. A hit here saves building the box.
  if (!m.steep && !m.low && !m.high && LeafBlocks(m.from, m.to)) {
    m.blocked = true;
    return m;
  }
  // The cells below come from the box's centres, not from the moving point, because the box's
  // extents need not be centred on that point.
  m.box.Build(boxMin, boxMax, m.from, m.to);
  // The box leaving the grid is blocked.
  m.blocked = !m_Grid || !CellIndex(m.box.startCentre.x, m.x0) || !CellIndex(m.box.endCentre.x, m.x1) ||
              !CellIndex(m.box.startCentre.z, m.z0) || !CellIndex(m.box.endCentre.z, m.z1);
  if (!m.blocked) m.lanes = SweepBoxLanes(m.box);
  return m;
}

bool CollisionWorld::SweepMeets(const Vec3& from, const Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                                const CollideTri* const* tris, int count) const {
  return SweepMeets(PrepareSweptMove(from, to, boxMin, boxMax), tris, count);
}

// Tells whether the given triangles alone already settle that the move is blocked. False does not
// mean the way is free. No stamp is drawn or written here, so the marks of the stamped queries
// stay untouched.
bool CollisionWorld::SweepMeets(const SweptMove& w, const CollideTri* const* tris, int count) const {
  if (w.blocked) return true;
  const Vec3 d = w.to - w.from;
  const SweepBoxLanes& lanes = w.lanes;
  // The lists the walk looks at.
  const std::uint32_t walked =
      1u << 4 | (w.low ? 1u << 2 : 0) | (w.high ? 1u << 3 : 0) | (w.steep ? 1u << 5 : 0) | 1u << 6 | 1u << 9;
  const SegmentTree* tree = m_SegmentTree.get();
  for (int k = 0; k < count; ++k) {
    const CollideTri* tri = tris[k];
    // The box test comes first, as it is needed in any case and spares the walk for triangles the
    // box never touches.
    if (!tri || !lanes.TestTriangle(*tri)) continue;
    // The walk stops only at a blocker, so reaching a cell that lists the
    // triangle where the walk looks means the walk is blocked by then.
    auto lists = [&](const TriList& l) {
      for (int i = 0; i < l.count; ++i)
        if (l.slots[i] == tri) return true;
      return false;
    };
    // A triangle the segment tree knows is looked for only in the slots it
    // stood in at the level's load, each checked to hold it still, instead
    // of through each cell's lists. (One put into another slot since is
    // left to the full test, which finds it: this test only answers sooner.)
    const int known = tree ? tree->IndexOf(tri) : -1;
    bool met = false;
    if (known >= 0) {
      // Its slots lie in a rectangle of cells. The walk never steps away
      // from its end cell: once it has left the rectangle behind along x or
      // z it cannot come back, and a walk whose cells' span misses the
      // rectangle never enters it.
      const SegmentTree::CellRect r = tree->CellsOf(known);
      // A walk over x cells 3..5 and a rectangle over 6..8 share no cell, so the triangle is
      // skipped.
      if (std::max(w.x0, w.x1) < r.x0 || std::min(w.x0, w.x1) > r.x1 || std::max(w.z0, w.z1) < r.z0 ||
          std::min(w.z0, w.z1) > r.z1)
        continue;
      const int sx = (w.x1 > w.x0) - (w.x1 < w.x0), sz = (w.z1 > w.z0) - (w.z1 < w.z0);
      WalkGridCells(w.x0, w.z0, w.x1, w.z1, w.box.startCentre.x, w.box.startCentre.z, d.x, d.z, m_CellSize,
                    [&](int x, int z, bool) {
                      // Outside the rectangle the walk goes on while it still approaches and stops
                      // once it is past. Heading toward larger x with r.x1 = 8, cell 9 ends it
                      // with met still false.
                      if (x < r.x0 || x > r.x1 || z < r.z0 || z > r.z1)
                        return (x > r.x1 && sx >= 0) || (x < r.x0 && sx <= 0) || (z > r.z1 && sz >= 0) ||
                               (z < r.z0 && sz <= 0);
                      const GridCell& c = m_Grid[x][z];
                      met = tree->AnySlotIn(known, x * kGrid + z, [&](std::int32_t key) {
                        // The key holds the list number in bits 12 to 15 and the slot from bit 16
                        // up: 0x56000 means list 6, slot 5.
                        const int list = (key >> 12) & 15, slot = key >> 16;
                        if (list >= kListTypes || !(walked >> list & 1)) return false;
                        // The slot may have been emptied, refilled or cut off since the level's
                        // load, so both its range and its content are checked.
                        const TriList& l = c.lists[list];
                        return slot >= 0 && slot < l.count && l.slots[slot] == tri;
                      });
                      return met;
                    });
    } else {
      WalkGridCells(w.x0, w.z0, w.x1, w.z1, w.box.startCentre.x, w.box.startCentre.z, d.x, d.z, m_CellSize,
                    [&](int x, int z, bool) {
                      const GridCell& c = m_Grid[x][z];
                      met = lists(c.lists[4]) || (w.low && lists(c.lists[2])) || (w.high && lists(c.lists[3])) ||
                            (w.steep && lists(c.lists[5])) || lists(c.lists[6]) || lists(c.lists[9]);
                      return met;
                    });
    }
    if (met) return true;
  }
  return false;
}

// Without doors the first touched triangle blocks. With doors, closed doors that would leave the
// way free when switched are collected and the walk goes on. The blocker is written before that
// choice, so it can name a door's triangle even when the result is false.
bool CollisionWorld::TestSweptMove(const SweptMove& walk, CollideTri** blocker, DoorNode** doors) {
  if (walk.blocked) return true;
  const SweepBox& box = walk.box;
  const bool low = walk.low, high = walk.high, steep = walk.steep;
  const int x0 = walk.x0, x1 = walk.x1, z0 = walk.z0, z1 = walk.z1;
  NextQueryStamp();
  const Vec3 d = walk.to - walk.from;
  const SweepBoxLanes& lanes = walk.lanes;
  bool blocked = false;
  auto list = [&](const TriList& l) {
    // Once blocked is set, further calls for the same cell do nothing, so the callers below need
    // not check between lists.
    for (int i = 0; i < l.count && !blocked; ++i) {
      CollideTri* tri = l.slots[i];
      if (!tri || tri->stamp == m_QueryStamp) continue;
      const bool touches = lanes.TestTriangle(*tri);
      // A miss is marked too: the box stays the same during the query, so a second test could not
      // turn out differently.
      tri->stamp = m_QueryStamp;
      if (!touches) continue;
      if (blocker) *blocker = tri;
      if (!doors) {
        blocked = true;
        break;
      }
      const CollisionObject* owner = tri->owner;
      // A triangle counts as a passable door if its owner has another state, its switch number is
      // valid and reads 0, and the box misses the triangles listed for that other state.
      const bool door = owner && owner->m_OtherState && owner->m_SwitchIndex >= 0 &&
                        owner->m_SwitchIndex < SwitchCount() && SwitchState(owner->m_SwitchIndex) == 0 &&
                        !HitListBlocksSweep(box, owner->m_OtherState->m_HiddenTriangles);
      if (!door) {
        // A real obstacle makes the doors gathered so far meaningless, so their nodes are
        // released.
        DoorNode::FreeList(*doors);
        blocked = true;
        break;
      }
      *doors = PoolNew<DoorNode>(owner->m_SwitchIndex, *doors);
    }
  };
  WalkGridCells(x0, z0, x1, z1, box.startCentre.x, box.startCentre.z, d.x, d.z, m_CellSize, [&](int x, int z, bool) {
    const GridCell& c = m_Grid[x][z];
    list(c.lists[4]);
    if (low) list(c.lists[2]);
    if (high) list(c.lists[3]);
    if (steep) list(c.lists[5]);
    list(c.lists[6]);
    list(c.lists[9]);
    if (blocked) return true;
    // Objects are looked at after the cell's triangles, and only if none of those blocked.
    for (ModelDistNode* n = c.models; n; n = n->next) {
      const CollisionObject* m = n->object;
      if (!m || !m->m_Collidable || !(m->m_ClassMask & 2)) continue;
      const SweepBox* other = m->ObjectBox();
      if (other && box.IntersectsBox(*other)) return blocked = true;
    }
    return false;
  });
  return blocked;
}

CollideTriRef* CollisionWorld::CollectSweptBoxHits(Vec3& from, Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                                                   ModelDistNode** models) {
  ClipSegment(from, to);
  // Null stands both for a move that leaves the grid and for one that touches nothing.
  if (!InsideGrid(from, m_Extent) || !InsideGrid(to, m_Extent)) return nullptr;
  return CollectSweptBoxGrid(from, to, boxMin, boxMax, models);
}

CollideTriRef* CollisionWorld::CollectSweptBoxGrid(const Vec3& from, const Vec3& to, const Vec3& boxMin,
                                                   const Vec3& boxMax, ModelDistNode** models) {
  SweepBox box;
  box.Build(boxMin, boxMax, from, to);
  int x0, x1, z0, z1;
  if (!m_Grid || !CellIndex(box.startCentre.x, x0) || !CellIndex(box.endCentre.x, x1) ||
      !CellIndex(box.startCentre.z, z0) || !CellIndex(box.endCentre.z, z1))
    return nullptr;
  NextQueryStamp();
  const Vec3 d = to - from;
  const SweepBoxLanes lanes(box);
  CollideTriRef* result = nullptr;
  WalkGridCells(x0, z0, x1, z1, box.startCentre.x, box.startCentre.z, d.x, d.z, m_CellSize, [&](int x, int z, bool) {
    const GridCell& c = m_Grid[x][z];
    // Unlike the blocking test, this reads lists 0 and 1 as well, and 2, 3 and 5 whatever the
    // height or slope, so it can report triangles that would not block the move.
    for (int t : {4, 2, 0, 1, 3, 5, 6, 9}) {
      const TriList& l = c.lists[t];
      for (int i = 0; i < l.count; ++i) {
        CollideTri* tri = l.slots[i];
        if (!tri || tri->stamp == m_QueryStamp) continue;
        const bool touches = lanes.TestTriangle(*tri);
        tri->stamp = m_QueryStamp;
        if (touches) result = CollideTriRef::Make(tri, result);
      }
    }
    // Objects carry no stamp, so one listed in several walked cells can be entered more than once.
    if (models)
      for (ModelDistNode* n = c.models; n; n = n->next) {
        CollisionObject* m = n->object;
        if (!m || !m->m_Collidable || !(m->m_ClassMask & 2)) continue;
        const SweepBox* other = m->ObjectBox();
        if (other && box.IntersectsBox(*other)) *models = PoolNew<ModelDistNode>(m, *models);
      }
    return false;
  });
  return result;
}

// Visits the rectangle of cells under the box instead of walking a line. The first hit is the
// first in cell and list order, not the nearest.
CollideTri* CollisionWorld::SweepFirstHit(const SweepBox& box, bool withModels, bool withType9) {
  Vec3 corners[8];
  box.Corners(corners);
  Vec3 lo = corners[0], hi = corners[0];
  for (const Vec3& c : corners) {
    lo = {std::fmin(lo.x, c.x), std::fmin(lo.y, c.y), std::fmin(lo.z, c.z)};
    hi = {std::fmax(hi.x, c.x), std::fmax(hi.y, c.y), std::fmax(hi.z, c.z)};
  }
  int x0, x1, z0, z1;
  if (!m_Grid || !CellIndex(lo.x, x0) || !CellIndex(hi.x, x1) || !CellIndex(lo.z, z0) || !CellIndex(hi.z, z1))
    return nullptr;
  NextQueryStamp();
  const SweepBoxLanes lanes(box);
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) {
      const GridCell& c = m_Grid[x][z];
      auto list = [&](int t, bool solidOnly) -> CollideTri* {
        const TriList& l = c.lists[t];
        for (int i = 0; i < l.count; ++i) {
          CollideTri* tri = l.slots[i];
          if (!tri || tri->stamp == m_QueryStamp) continue;
          // Skipped triangles are left unstamped; list 8 is the one read with this filter.
          if (solidOnly && (tri->SeeThroughMaterial() || (tri->owner && tri->owner->m_Tree))) continue;
          const bool touches = lanes.TestTriangle(*tri);
          tri->stamp = m_QueryStamp;
          if (touches) return tri;
        }
        return nullptr;
      };
      // The order matters: when several triangles of a cell touch, it decides which one is
      // returned.
      for (int t : {4, 2, 3, 5, 0, 1, 6})
        if (CollideTri* hit = list(t, false)) return hit;
      if (withType9)
        if (CollideTri* hit = list(9, false)) return hit;
      // An object is reported through a triangle it supplies for the box's centre. If it supplies
      // none, the search goes on.
      if (withModels)
        for (ModelDistNode* n = c.models; n; n = n->next) {
          CollisionObject* m = n->object;
          if (!m || !m->m_Collidable || !(m->m_ClassMask & 2)) continue;
          const SweepBox* other = m->ObjectBox();
          if (other && box.IntersectsBox(*other))
            if (CollideTri* proxy = m->ProxyTriangle(box.centre)) return proxy;
        }
      if (CollideTri* hit = list(8, true)) return hit;
    }
  return nullptr;
}
