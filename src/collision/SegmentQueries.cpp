// Segment queries, the screen pick ray, segment hit lists and lightmap-plane rays.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "collision/GridWalk.h"
#include "collision/LMPlane.h"
#include "collision/SegmentTree.h"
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

struct ListStep {
  int list;
  Rule rule;
  bool skipSeeThrough;
  bool steepOnly;
};

// The lists a query's flags walk in a cell, in the walk's order, with the
// rule each applies to the triangles it lists.
struct QueryRules {
  std::uint32_t flags;
  bool treesAllowed;
  ListStep steps[CollisionWorld::kListTypes] = {};
  int count = 0;
  std::uint32_t lists = 0;                        // bit l: list l is walked
  int position[CollisionWorld::kListTypes] = {};  // each list's step, -1 when not walked

  constexpr QueryRules(std::uint32_t f, bool horizontal)
      : flags(f), treesAllowed(!(f & sqNoTrees) || (f & sqTreesOnly) != 0) {
    for (int& p : position) p = -1;
    auto add = [&](int list, Rule rule, bool skipSeeThrough = false, bool steepOnly = false) {
      position[list] = count;
      steps[count++] = {list, rule, skipSeeThrough, steepOnly};
      lists |= 1u << list;
    };
    if (f & sqType4) {
      add(4, Rule::kCommon);
      if (!horizontal) add(5, Rule::kCommon);
    }
    if (f & sqType2) add(2, Rule::kCommon);
    if (f & sqType3) add(3, Rule::kCommon);
    if (f & sqType0) add(0, Rule::kCommon);
    if (f & sqType1) add(1, Rule::kCommon);
    if (f & sqType6) add(6, Rule::kTree);
    if (f & sqType8Solid) {
      add(8, Rule::kCommon, true);
    } else if (f & sqType8) {
      add(8, Rule::kTree);
    }
    if (f & sqType9Steep) {
      add(9, Rule::kPlain, false, true);
    } else if (f & sqType9) {
      add(9, Rule::kPlain);
    }
    if (f & sqType10) add(10, Rule::kPlain);
  }

  bool Texel(const ListStep& s) const { return s.rule == Rule::kTree && (flags & sqTexelTest); }

  // Whether a list of this step lets the triangle be tested (its query
  // stamp aside): the plain rule, or the tree, see-through, owner and facing
  // checks of the common and tree rules. The view gives what they read.
  template <class View>
  bool Passes(const ListStep& s, const View& tri, const Vec3& d) const {
    if (s.rule == Rule::kPlain) return !s.steepOnly || tri.Steep();
    if (s.skipSeeThrough && tri.SeeThrough()) return false;
    auto tree = [&tri] {
      const CollisionObject* o = tri.Owner();
      return o && o->m_Tree;
    };
    if (s.rule == Rule::kCommon) {
      if (!treesAllowed && tree()) return false;
    } else if (tree() ? !treesAllowed : (flags & sqTreesOnly) != 0) {
      return false;
    }
    if (!(flags & sqBothSides))
      if (const CollisionObject* o = tri.Owner()) {
        if (o->m_Hidden) return false;
        if (!(Dot(d, tri.Normal()) < 0)) return false;
      }
    return true;
  }

  // The step through which a cell tests a triangle standing in `triLists`:
  // the first that lets it be tested; null when none does.
  template <class View>
  const ListStep* First(std::uint32_t triLists, const View& tri, const Vec3& d) const {
    if (!(triLists & lists)) return nullptr;
    for (int i = 0; i < count; ++i)
      if ((triLists >> steps[i].list & 1) && Passes(steps[i], tri, d)) return &steps[i];
    return nullptr;
  }
};

// The rules of a query, kept for the few flag sets the game asks with (a
// handful per thread, replaced in turn: hold the reference only for one
// query).
const QueryRules& RulesFor(std::uint32_t flags, bool horizontal) {
  struct Kept {
    std::uint32_t key = 0;
    bool used = false;
    QueryRules rules{0, false};
  };
  thread_local Kept kept[8];
  thread_local unsigned next = 0;
  const std::uint32_t key = flags << 1 | (horizontal ? 1u : 0u);
  for (Kept& k : kept)
    if (k.used && k.key == key) return k.rules;
  Kept& k = kept[next++ % 8];
  k.key = key, k.used = true, k.rules = QueryRules(flags, horizontal);
  return k.rules;
}

// A triangle met in a cell, as the rules read it.
struct CellTriangle {
  const CollideTri* tri;
  bool SeeThrough() const { return tri->SeeThroughMaterial(); }
  bool Steep() const { return std::fabs(tri->normal->y) > 0.1f; }
  const CollisionObject* Owner() const { return tri->owner; }
  const Vec3& Normal() const { return *tri->normal; }
};

// A triangle the tree found: the same from its word and its record's copies.
struct TreeTriangle {
  std::uint32_t word;
  const SegmentTree::Info& info;
  bool SeeThrough() const { return word & SegmentTree::kSeeThrough; }
  bool Steep() const { return word & SegmentTree::kSteep; }
  const CollisionObject* Owner() const { return word & SegmentTree::kOwned ? info.owner : nullptr; }
  const Vec3& Normal() const { return info.normal; }
};

// The box probes of a model (an actor's box reaching 0.2 lower); t is the
// distance from the start to the box over the segment's length.
bool ModelBoxMeets(const Vec3& from, const Vec3& to, CollisionObject* model, const Vec3& backward, const Vec3& forward,
                   float& t) {
  const float savedMinY = model->m_BoxMin.y;
  if (model->m_ActorModel) model->m_BoxMin.y -= 0.2f;
  bool met = false;
  if (BoxBoundProbe(model->m_BoxMin, model->m_BoxMax, from, forward) &&
      BoxBoundProbe(model->m_BoxMin, model->m_BoxMax, to, backward)) {
    const float len = Vec3Length(forward);
    t = model->DistanceTo(from) / len;
    met = true;
  }
  model->m_BoxMin.y = savedMinY;
  return met;
}

void AcceptModel(const Vec3& from, const Vec3& to, SegmentHit& hit, CollisionObject* model, float t) {
  hit.m_T = t;
  hit.m_LastModel = model;
  hit.m_Point = from + (to - from) * t;
  hit.m_Model = model;
}

void AcceptTriangle(SegmentHit& hit, CollideTri* tri, float t) {
  hit.m_Model = nullptr;
  hit.m_T = t;
  hit.m_Normal = *tri->normal;
  hit.m_Tri = tri;
}

// The model's own answer: its exact test or its box probes.
bool ModelMeets(std::uint32_t flags, const Vec3& from, const Vec3& to, const Vec3& d, CollisionObject* m, float& t) {
  if (flags & sqExactModels) {
    t = 1;
    return m->IntersectExact(from, d, t);
  }
  return ModelBoxMeets(from, to, m, -d, d, t);
}

bool Usable(const CollisionObject* m, std::uint32_t stamp, std::uint32_t classMask) {
  return m && m->m_QueryStamp != stamp && m->m_Collidable && (m->m_ClassMask & classMask);
}

// The walk over the cells: every listed triangle the lists let through, once
// (query stamps), then the cell's models.
struct CellWalk {
  CollisionWorld& w;
  const Vec3& from;
  const Vec3& to;
  Vec3 d;
  const QueryRules& rules;
  std::uint32_t classMask;
  SegmentHit& hit;
  float lowY, highY;

  void List(const CollisionWorld::TriList& l, const ListStep& s) {
    const bool texel = rules.Texel(s);
    for (int i = 0; i < l.count; ++i) {
      CollideTri* tri = l.slots[i];
      if (!tri || tri->stamp == w.m_QueryStamp || !rules.Passes(s, CellTriangle{tri}, d)) continue;
      float t;
      if (tri->IntersectSegment(from, d, t, texel) && t < hit.m_T) AcceptTriangle(hit, tri, t);
      tri->stamp = w.m_QueryStamp;
    }
  }

  void Cell(int x, int z) {
    const CollisionWorld::GridCell& c = w.m_Grid[x][z];
    // Clear of every triangle's height span: only models can be hit.
    if (!(lowY > c.triHigh || highY < c.triLow))
      for (int i = 0; i < rules.count; ++i) List(c.lists[rules.steps[i].list], rules.steps[i]);
    if (rules.flags & sqModels) Models(c);
  }

  void Models(const CollisionWorld::GridCell& c) {
    for (ModelDistNode* n = c.models; n; n = n->next) {
      CollisionObject* m = n->object;
      if (!Usable(m, w.m_QueryStamp, classMask)) continue;
      float t;
      if (ModelMeets(rules.flags, from, to, d, m, t) && t < hit.m_T) AcceptModel(from, to, hit, m, t);
      m->m_QueryStamp = w.m_QueryStamp;
    }
  }
};

// The same answers from the segment tree. The nearest triangle the lists let
// through and the grid holds is the walk's nearest: a triangle stands in
// every cell its footprint (grown by the placement margin) touches, so the
// walk meets it no later than the cell of its hit point, and never stops
// before a nearer hit. Where the walk's order decides (equal distances, the
// models along the cells and what they leave in the hit), the order is
// rebuilt from the cells the segment crosses and the slots of the triangles.
struct TreeWalk {
  CollisionWorld& w;
  const SegmentTree& tree;
  const Vec3& from;
  const Vec3& to;
  Vec3 d;
  const QueryRules& rules;
  int x0, z0, x1, z1;
  std::vector<std::int32_t>& cells;  // the walk's cells, once Walk() ran
  bool walked = false;
  float lowY = 0, highY = 0;  // the segment's height span, once Walk() ran

  // Where the walk meets a triangle: the cell's place in the walk, the step
  // and the slot; a triangle the walk never meets sorts last.
  struct Key {
    int cell = 1 << 30, step = 0, slot = 0;
    bool operator<(const Key& o) const {
      return cell != o.cell ? cell < o.cell : step != o.step ? step < o.step : slot < o.slot;
    }
    bool Met() const { return cell != 1 << 30; }
  };
  struct Event {
    Key key;
    SegmentTree::Candidate hit;
  };

  // What a cell does with the triangle the tree found: tested through the
  // first step that lets it, with that step's texel test (the tree passes
  // over triangles no grid slot holds now).
  bool Accepts(const SegmentTree::Candidate& c) const {
    const ListStep* s = rules.First(c.word, TreeTriangle{c.word, tree.Triangle(c.index)}, d);
    if (!s) return false;
    if (!rules.Texel(*s)) return true;
    float again = c.t;
    return c.tri->IntersectSegment(from, d, again, true);
  }

  static void Accept(SegmentHit& hit, const SegmentTree::Candidate& c) {
    hit.m_Model = nullptr;
    hit.m_T = c.t;
    hit.m_Normal = c.normal;
    hit.m_Tri = c.tri;
  }

  // The cells the walk crosses, in order. Every step goes one cell along x
  // or z toward the end cell, so a cell's place in the walk is its distance
  // in steps from the first.
  void Walk() {
    if (walked) return;
    walked = true;
    lowY = std::fmin(from.y, to.y), highY = std::fmax(from.y, to.y);
    cells.clear();
    WalkGridCells(x0, z0, x1, z1, from.x, from.z, d.x, d.z, w.m_CellSize, [&](int x, int z, bool) {
      cells.push_back(x * CollisionWorld::kGrid + z);
      return false;
    });
  }

  int PlaceInWalk(int x, int z) const {
    const std::size_t k = std::size_t(std::abs(x - x0) + std::abs(z - z0));
    return k < cells.size() && cells[k] == x * CollisionWorld::kGrid + z ? int(k) : -1;
  }

  // Slot `k` of triangle `info` at the walk's place `place`: the key it
  // gives when its cell lets the walk test the triangle there.
  void Consider(const SegmentTree::Info& info, std::int32_t k, int place, Key& best) const {
    const int x = k & 63, z = (k >> 6) & 63, list = (k >> 12) & 15, slot = k >> 16;
    if (list >= CollisionWorld::kListTypes) return;
    const int step = rules.position[list];
    if (step < 0) return;
    const CollisionWorld::GridCell& c = w.m_Grid[x][z];
    if (lowY > c.triHigh || highY < c.triLow) return;
    const CollisionWorld::TriList& l = c.lists[list];
    if (slot < 0 || slot >= l.count || l.slots[slot] != info.tri) return;
    if (!rules.Passes(rules.steps[step], TreeTriangle{info.word, info}, d)) return;
    const Key key{place, step, slot};
    if (key < best) best = key;
  }

  Key Visit(int i) {
    Walk();
    const SegmentTree::Info& info = tree.Triangle(i);
    const std::int32_t* begin = tree.SlotsBegin(info);
    const std::int32_t* end = tree.SlotsEnd(info);
    static_assert(CollisionWorld::kGrid == 64);
    Key best;
    // A triangle in many cells (a floor, a long wall): the walk's cells in
    // order, each looked up in its table of cells; the first cell that
    // counts decides, as every key of a later cell is greater.
    if (tree.HasCellTable(i)) {
      for (std::size_t k = 0; k < cells.size() && !best.Met(); ++k) {
        const int cell = cells[k];
        const std::int32_t* s = tree.SlotsInCell(i, cell);
        for (; s && s != end && SegmentTree::SlotCell(*s) == cell; ++s) Consider(info, *s, int(k), best);
      }
      return best;
    }
    for (const std::int32_t* k = begin; k != end; ++k) {
      const int place = PlaceInWalk(*k & 63, (*k >> 6) & 63);
      if (place < 0 || place > best.cell) continue;
      Consider(info, *k, place, best);
    }
    return best;
  }

  // The walk's nearest triangle so far, offered the tree's candidates one
  // by one; returns the limit beyond which none can be nearer.
  bool found = false;
  float bestT = 1;
  SegmentTree::Candidate best{};
  float Offer(const SegmentTree::Candidate& c) {
    if (!found ? !(c.t < 1) : c.t > bestT || c.index == best.index) return bestT;
    if (!Accepts(c)) return bestT;
    if (!found || c.t < bestT || Visit(c.index) < Visit(best.index)) best = c, bestT = c.t, found = true;
    return bestT;
  }

  // The walk's nearest triangle; false when there is none.
  bool Nearest(SegmentTree::Candidate& out) {
    tree.Trace(from, d, rules.lists, 1.0f, [&](const SegmentTree::Candidate& c) { return Offer(c); });
    out = best;
    return found;
  }

  // Every triangle hit the walk would meet, in the walk's order.
  std::vector<Event> Events() {
    std::vector<Event> events;
    tree.Trace(from, d, rules.lists, 1.0f, [&](const SegmentTree::Candidate& c) {
      if (c.t < 1 && Accepts(c))
        if (const Key k = Visit(c.index); k.Met()) events.push_back({k, c});
      return 1.0f;
    });
    std::sort(events.begin(), events.end(), [](const Event& a, const Event& b) { return a.key < b.key; });
    return events;
  }

  // Models are linked into the cells: walk them in order with the triangles
  // where the walk meets them. As long as no model would take the hit, the
  // nearest triangle alone stands for them all (none stops the walk before
  // it); once one would, every triangle hit takes its place in the order.
  bool WithModels(const SegmentTree::Candidate* nearest, std::uint32_t classMask, SegmentHit& hit) {
    Walk();
    const int nearestCell = nearest ? Visit(nearest->index).cell : -1;
    bool ordered = nearest && nearestCell == Key().cell;  // a tree hit the walk cannot see
    std::vector<Event> events;
    std::size_t next = 0;
    if (ordered) events = Events();
    for (std::size_t k = 0; k < cells.size(); ++k) {
      const int x = cells[k] / CollisionWorld::kGrid, z = cells[k] % CollisionWorld::kGrid;
      const bool last = k + 1 == cells.size();
      const CollisionWorld::GridCell& c = w.m_Grid[x][z];
      if (!ordered) {
        if (int(k) == nearestCell && nearest->t < hit.m_T) Accept(hit, *nearest);
      } else {
        for (; next < events.size() && events[next].key.cell == int(k); ++next)
          if (events[next].hit.t < hit.m_T) Accept(hit, events[next].hit);
      }
      for (ModelDistNode* n = c.models; n; n = n->next) {
        CollisionObject* m = n->object;
        if (!Usable(m, w.m_QueryStamp, classMask)) continue;
        float t;
        const bool met = ModelMeets(rules.flags, from, to, d, m, t);
        m->m_QueryStamp = w.m_QueryStamp;
        if (!met || !(t < hit.m_T)) continue;
        if (!ordered) {
          // The hit as the walk has it before this cell's models: the
          // nearest triangle met so far (the first met of equals).
          ordered = true;
          events = Events();
          hit.m_T = 1;
          hit.m_Tri = nullptr;
          for (; next < events.size() && events[next].key.cell <= int(k); ++next)
            if (events[next].hit.t < hit.m_T) Accept(hit, events[next].hit);
          if (!(t < hit.m_T)) continue;
        }
        AcceptModel(from, to, hit, m, t);
      }
      if (last || !(hit.m_T < 1)) continue;
      hit.m_Point = from + d * hit.m_T;
      if (std::floor(hit.m_Point.x / w.m_CellSize) + 32 == float(x) &&
          std::floor(hit.m_Point.z / w.m_CellSize) + 32 == float(z))
        return true;
    }
    if (hit.m_T < 1) {
      hit.m_Point = from + d * hit.m_T;
      return true;
    }
    hit.m_Model = nullptr;
    return false;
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
  if (!m_SegmentTree || m_WalkCells) return TraceSegmentCells(from, to, flags, classMask, hit);
  const Vec3 d = to - from;
  hit.m_LastModel = nullptr;
  hit.m_T = 1.0f;
  hit.m_Tri = nullptr;
  int x0, x1, z0, z1;
  if (!m_Grid || !CellIndex(from.x, x0) || !CellIndex(to.x, x1) || !CellIndex(from.z, z0) || !CellIndex(to.z, z1))
    return false;
  // A segment inside one cell and clear of the height span of the cell's
  // triangles meets none of them (the cell walk skips them the same way):
  // with no models to look for, nothing is hit. Short ground tests under a
  // leg's middle, most of them over no ground at all, end here.
  if (x0 == x1 && z0 == z1 && !(flags & sqModels)) {
    const GridCell& c = m_Grid[x0][z0];
    if (std::fmin(from.y, to.y) > c.triHigh || std::fmax(from.y, to.y) < c.triLow) {
      hit.m_Model = nullptr;
      return false;
    }
  }
  NextQueryStamp();
  const QueryRules& rules = RulesFor(flags, std::fabs(d.y) <= 0.01f);
  TreeWalk walk{*this, *m_SegmentTree, from, to, d, rules, x0, z0, x1, z1, m_Walk.cells};
  SegmentTree::Candidate nearest;
  const bool found = walk.Nearest(nearest);
  if (flags & sqModels) return walk.WithModels(found ? &nearest : nullptr, classMask, hit);
  if (!found) {
    hit.m_Model = nullptr;
    return false;
  }
  TreeWalk::Accept(hit, nearest);
  hit.m_Point = from + d * hit.m_T;
  return true;
}

bool CollisionWorld::TraceSegmentCells(const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t classMask,
                                       SegmentHit& hit) {
  const Vec3 d = to - from;
  hit.m_LastModel = nullptr;
  hit.m_T = 1.0f;
  hit.m_Tri = nullptr;
  int x0, x1, z0, z1;
  if (!m_Grid || !CellIndex(from.x, x0) || !CellIndex(to.x, x1) || !CellIndex(from.z, z0) || !CellIndex(to.z, z1))
    return false;
  NextQueryStamp();
  const QueryRules& rules = RulesFor(flags, std::fabs(d.y) <= 0.01f);
  CellWalk walk{*this, from, to, d, rules, classMask, hit, std::fmin(from.y, to.y), std::fmax(from.y, to.y)};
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

bool CollisionWorld::PickScreenRay(const PickView& view, float x, float y, std::uint32_t flags, std::uint32_t classMask,
                                   SegmentHit& hit) {
  const float vx = (2 * x / view.width - 1) / view.projection.m[0][0];
  const float vy = -((2 * y / view.height - 1) / view.projection.m[1][1]);
  // The view stays the same from pick to pick: its inverse is kept.
  if (!m_PickInverse.valid || std::memcmp(&m_PickInverse.view, &view.view, sizeof(Matrix4)) != 0) {
    m_PickInverse.view = view.view;
    m_PickInverse.valid = MatrixInverse(m_PickInverse.inverse, nullptr, view.view);
  }
  if (!m_PickInverse.valid) return false;
  const Matrix4& inv = m_PickInverse.inverse;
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
