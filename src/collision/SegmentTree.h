// A bounding-volume hierarchy over a level's triangles for the segment
// queries: eight boxes a node and four triangles a pack, tested four at a
// time (SSE2, with a plain loop where it is missing). Built once per level
// load by binned surface-area splits, stored flat with a node's children
// side by side.
//
// The pack test repeats CollideTri::IntersectSegment operation for operation
// (the same products, sums and divisions in the same order), so its hits and
// their t are the scalar test's to the bit. Boxes are grown past every point
// the scalar test can accept, its rounding on thin slivers included. A level
// with records that cannot be bounded so (odd projection axes, planes that
// stand along their own projection) or triangles missing from cells they
// reach gets no tree: its queries walk the cells as before.
//
// The tree only finds candidates. The rules of a query's lists and the order
// in which the grid walk would have met a triangle are the query's business
// (SegmentQueries.cpp); the tree keeps for each triangle the lists and grid
// slots it stood in when it was built, what the rules read of it, and how
// many of its slots hold it now (the grid's writers tell it: a door's other
// state and broken panes leave the grid while the tree keeps them).
#pragma once
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/MathTypes.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

class CollisionObject;
class CollisionWorld;
struct CollideTri;

// ---- leaf references: ~(first pack << 4 | packs - 1) ----
inline std::int32_t LeafRef(std::int32_t firstPack, int packs) { return ~(firstPack << 4 | (packs - 1)); }
inline std::int32_t LeafFirstPack(std::int32_t ref) { return (~ref) >> 4; }
inline int LeafPacks(std::int32_t ref) { return ((~ref) & 15) + 1; }

class SegmentTree {
 public:
  // kWidth children: boxes in rows min x, min y, min z, max x, max y, max
  // z; a child >= 0 is a node, < 0 a leaf (see LeafRef); lists is the union
  // of the list bits of the triangles below the child (0 for an empty
  // child, whose box is inside out).
  static constexpr int kWidth = 8;
  struct alignas(64) Node {
    float box[6][kWidth];
    std::int32_t child[kWidth];
    std::uint32_t lists[kWidth];
  };
  // A triangle's word: its lists in bits 0..10, then what the list rules and
  // the pack test read of it without going to its record.
  static constexpr std::uint32_t kListBits = 0x7FF;
  static constexpr std::uint32_t kSeeThrough = 1u << 16;  // CollideTri::SeeThroughMaterial
  static constexpr std::uint32_t kSteep = 1u << 17;       // |normal y| > 0.1
  static constexpr std::uint32_t kOwned = 1u << 18;       // has an owner
  static constexpr std::uint32_t kUIsY = 1u << 19;        // projection axis u is y (else x)
  static constexpr std::uint32_t kVIsZ = 1u << 20;        // projection axis v is z (else y)
  static constexpr std::uint32_t kFlat = 1u << 21;        // the record's degenerate flag
  static constexpr std::uint32_t kOut = 1u << 22;         // no grid slot holds it now
  // Four triangles side by side: the values IntersectSegment reads, and the
  // records (four cache lines).
  struct alignas(64) Pack {
    std::uint32_t word[4];  // 0 for an empty lane
    float nx[4], ny[4], nz[4], negPlaneD[4];
    float c0u[4], c0v[4];
    float du[4], dv[4], k1[4], k2[4], invDet[4], invDu[4];
    std::int32_t index[4];  // triangle number, -1 for an empty lane
    CollideTri* tri[4];
  };
  // A triangle the segment meets: its number, t, word, record and normal
  // (the record's, copied).
  struct Candidate {
    std::int32_t index;
    float t;
    std::uint32_t word;
    CollideTri* tri;
    Vec3 normal;
  };
  struct Shape {
    int triangles = 0, nodes = 0, packs = 0, depth = 0;
    double leafDepth = 0;     // mean depth of a triangle's leaf
    double lanesUsed = 0;     // mean share of a pack's lanes in use
    double childrenUsed = 0;  // mean children of a node
    double cost = 0;          // surface-area cost: nodes and triangles a ray through the root's box meets
  };

  // Over every triangle in the grid's slots. False, with nothing built, when
  // the grid has no triangles, a triangle stands in different lists in
  // different cells (the query rules could not be told per triangle), cannot
  // be bounded or reaches a cell that does not list it (logged).
  bool Build(const CollisionWorld& world);
  void Clear();
  Shape Describe() const;

  // What the queries read of a triangle, in one place: the record, its
  // owner, a copy of its normal, its word, the grid slots
  // (CollisionWorld::CellKey) it stood in at build, in file order: by cell
  // (x, then z; see SlotCell), then list and slot.
  struct Info {
    CollideTri* tri;
    CollisionObject* owner;
    Vec3 normal;
    std::uint32_t word;
    std::uint32_t slotBegin, slotEnd;
  };
  const Info& Triangle(int i) const { return info_[std::size_t(i)]; }
  const std::int32_t* SlotsBegin(const Info& t) const { return slots_.data() + t.slotBegin; }
  const std::int32_t* SlotsEnd(const Info& t) const { return slots_.data() + t.slotEnd; }
  // The cell of a slot key as x * 64 + z: the order of a triangle's slots.
  static int SlotCell(std::int32_t key) { return (key & 63) << 6 | ((key >> 6) & 63); }
  // A triangle standing in more cells than this (a floor, a long wall) has
  // its slots found by cell at once: see SlotsInCell.
  static constexpr std::uint32_t kManySlots = 16;
  bool HasCellTable(int i) const { return cellTable_[std::size_t(i)].xs != 0; }
  // The rectangle of cells triangle i stood in at build (x0, z0, x1, z1):
  // none of its slots lies outside it.
  struct CellRect {
    std::uint8_t x0 = 0, z0 = 0, x1 = 0, z1 = 0;
  };
  const CellRect& CellsOf(int i) const { return cellRect_[std::size_t(i)]; }
  // The tree's number of a triangle; -1 for one it does not know.
  int IndexOf(const CollideTri* tri) const;
  // Whether test(key) holds for one of the slots triangle i stood in at
  // build in the cell x * 64 + z.
  template <class Test>
  bool AnySlotIn(int i, int cell, Test&& test) const {
    const Info& t = info_[std::size_t(i)];
    const std::int32_t* end = SlotsEnd(t);
    if (HasCellTable(i)) {
      for (const std::int32_t* s = SlotsInCell(i, cell); s && s != end && SlotCell(*s) == cell; ++s)
        if (test(*s)) return true;
      return false;
    }
    for (const std::int32_t* s = SlotsBegin(t); s != end; ++s)
      if (SlotCell(*s) == cell && test(*s)) return true;
    return false;
  }
  // The first of the slots of triangle i (one with a cell table) in the cell
  // x * 64 + z; null when it stands in no list there.
  const std::int32_t* SlotsInCell(int i, int cell) const {
    const CellTable& t = cellTable_[std::size_t(i)];
    const unsigned dx = unsigned((cell >> 6) - t.x0), dz = unsigned((cell & 63) - t.z0);
    if (dx >= t.xs || dz >= t.zs) return nullptr;
    const std::uint32_t k = cellFirst_[t.first + dx * t.zs + dz];
    return k == kNoSlot ? nullptr : slots_.data() + k;
  }
  // A grid slot changed from `was` to `now` (either may be null or a
  // triangle the tree does not know). A triangle no slot holds is passed
  // over (kOut).
  void SlotChanged(const CollideTri* was, const CollideTri* now);

  // Calls hit(const Candidate&) for every triangle in one of `lists` and in
  // the grid now that the segment from + s d, s in 0..1, meets (as
  // IntersectSegment without the texel test finds it) at t <= limit, nearer
  // boxes first. hit returns the limit from then on: boxes and triangles
  // beyond it are passed over.
  template <class Hit>
  void Trace(const Vec3& from, const Vec3& d, std::uint32_t lists, float limit, Hit&& hit) const;

 private:
  struct Query;
  static constexpr int kMaxDepth = 64;
  template <class Hit>
  float Leaf(const Query& q, std::int32_t ref, std::uint32_t lists, float limit, Hit& hit) const;
  template <bool kByLists, class Hit>
  void Walk(const Vec3& from, const Vec3& d, std::uint32_t lists, float limit, Hit& hit) const;
  void Prefetch(std::int32_t ref) const {
    const char* p = ref >= 0 ? reinterpret_cast<const char*>(&nodes_[std::size_t(ref)])
                             : reinterpret_cast<const char*>(&packs_[std::size_t(LeafFirstPack(ref))]);
    __builtin_prefetch(p);
    __builtin_prefetch(p + 64);
    if (ref >= 0) {
      __builtin_prefetch(p + 128);
      __builtin_prefetch(p + 192);
    }
  }

  void SetOut(int i, bool out);

  std::vector<Node> nodes_;
  std::vector<Pack> packs_;
  std::vector<Info> info_;
  std::vector<std::int32_t> slots_;
  // For a triangle of more than kManySlots slots: the rectangle of cells it
  // stands in (xs 0 for the others) and where its cells' entries begin in
  // cellFirst_, which holds each cell's first slot (kNoSlot for none).
  struct CellTable {
    std::uint8_t x0 = 0, z0 = 0, xs = 0, zs = 0;
    std::uint32_t first = 0;
  };
  static constexpr std::uint32_t kNoSlot = 0xFFFFFFFFu;
  std::vector<CellTable> cellTable_;
  std::vector<CellRect> cellRect_;
  std::vector<std::uint32_t> cellFirst_;
  std::vector<std::uint16_t> held_;                                    // slots holding each triangle now (saturating)
  std::vector<std::int32_t> lane_;                                     // pack * 4 + lane of each triangle
  std::vector<std::pair<const CollideTri*, std::int32_t>> byAddress_;  // sorted, for SlotChanged
  std::int32_t root_ = 0;
  bool hasRoot_ = false;
  std::uint32_t lists_ = 0;  // every list a triangle of the tree stands in
  int depth_ = 0;
};

namespace segtree {

#if defined(__SSE2__)
struct F4 {
  __m128 v;
};
inline F4 Load(const float* p) { return {_mm_load_ps(p)}; }
inline F4 F4Of(const float* p) { return {_mm_loadu_ps(p)}; }
inline F4 Splat(float f) { return {_mm_set1_ps(f)}; }
inline F4 operator+(F4 a, F4 b) { return {_mm_add_ps(a.v, b.v)}; }
inline F4 operator-(F4 a, F4 b) { return {_mm_sub_ps(a.v, b.v)}; }
inline F4 operator*(F4 a, F4 b) { return {_mm_mul_ps(a.v, b.v)}; }
inline F4 operator/(F4 a, F4 b) { return {_mm_div_ps(a.v, b.v)}; }
inline F4 Min(F4 a, F4 b) { return {_mm_min_ps(a.v, b.v)}; }
inline F4 Max(F4 a, F4 b) { return {_mm_max_ps(a.v, b.v)}; }
inline F4 Le(F4 a, F4 b) { return {_mm_cmple_ps(a.v, b.v)}; }
inline F4 Lt(F4 a, F4 b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline F4 Ge(F4 a, F4 b) { return {_mm_cmpge_ps(a.v, b.v)}; }
inline F4 Gt(F4 a, F4 b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline F4 And(F4 a, F4 b) { return {_mm_and_ps(a.v, b.v)}; }
inline F4 Or(F4 a, F4 b) { return {_mm_or_ps(a.v, b.v)}; }
inline F4 AndNot(F4 a, F4 b) { return {_mm_andnot_ps(b.v, a.v)}; }  // a and not b
inline F4 Select(F4 mask, F4 a, F4 b) { return {_mm_or_ps(_mm_and_ps(mask.v, a.v), _mm_andnot_ps(mask.v, b.v))}; }
// Lanes whose word shares a bit with `bits`.
inline F4 AnyBits(const std::uint32_t* p, std::uint32_t bits) {
  const __m128i w = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), _mm_set1_epi32(int(bits)));
  return {_mm_castsi128_ps(_mm_xor_si128(_mm_cmpeq_epi32(w, _mm_setzero_si128()), _mm_set1_epi32(-1)))};
}
// Lanes whose word has every bit of `bits`.
inline F4 AllBits(const std::uint32_t* p, std::uint32_t bits) {
  const __m128i b = _mm_set1_epi32(int(bits));
  const __m128i w = _mm_and_si128(_mm_load_si128(reinterpret_cast<const __m128i*>(p)), b);
  return {_mm_castsi128_ps(_mm_cmpeq_epi32(w, b))};
}
inline int Bits(F4 mask) { return _mm_movemask_ps(mask.v); }
inline void Store(float* p, F4 a) { _mm_store_ps(p, a.v); }
#else
// The same operations lane by lane, for targets without SSE2.
struct F4 {
  float v[4];
};
inline std::uint32_t Word(float f) {
  std::uint32_t w;
  __builtin_memcpy(&w, &f, 4);
  return w;
}
inline float Float(std::uint32_t w) {
  float f;
  __builtin_memcpy(&f, &w, 4);
  return f;
}
template <class Op>
inline F4 Lanes(F4 a, F4 b, Op op) {
  F4 r;
  for (int i = 0; i < 4; ++i) r.v[i] = op(a.v[i], b.v[i]);
  return r;
}
inline float Mask(bool b) { return Float(b ? 0xFFFFFFFFu : 0u); }
inline F4 Load(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 F4Of(const float* p) { return {{p[0], p[1], p[2], p[3]}}; }
inline F4 Splat(float f) { return {{f, f, f, f}}; }
inline F4 operator+(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return x + y; });
}
inline F4 operator-(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return x - y; });
}
inline F4 operator*(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return x * y; });
}
inline F4 operator/(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return x / y; });
}
inline F4 Min(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return x < y ? x : y; });
}
inline F4 Max(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return x > y ? x : y; });
}
inline F4 Le(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return Mask(x <= y); });
}
inline F4 Lt(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return Mask(x < y); });
}
inline F4 Ge(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return Mask(x >= y); });
}
inline F4 Gt(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return Mask(x > y); });
}
inline F4 And(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return Float(Word(x) & Word(y)); });
}
inline F4 Or(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return Float(Word(x) | Word(y)); });
}
inline F4 AndNot(F4 a, F4 b) {
  return Lanes(a, b, [](float x, float y) { return Float(Word(x) & ~Word(y)); });
}
inline F4 Select(F4 mask, F4 a, F4 b) { return Or(And(mask, a), AndNot(b, mask)); }
inline F4 AllBits(const std::uint32_t* p, std::uint32_t bits) {
  return {{Mask((p[0] & bits) == bits), Mask((p[1] & bits) == bits), Mask((p[2] & bits) == bits),
           Mask((p[3] & bits) == bits)}};
}
inline F4 AnyBits(const std::uint32_t* p, std::uint32_t bits) {
  return {{Mask(p[0] & bits), Mask(p[1] & bits), Mask(p[2] & bits), Mask(p[3] & bits)}};
}
inline int Bits(F4 m) {
  int r = 0;
  for (int i = 0; i < 4; ++i) r |= int(Word(m.v[i]) >> 31) << i;
  return r;
}
inline void Store(float* p, F4 a) {
  for (int i = 0; i < 4; ++i) p[i] = a.v[i];
}
#endif

}  // namespace segtree

struct SegmentTree::Query {
  segtree::F4 ox, oy, oz, dx, dy, dz;
  // Slab planes: the near plane of each axis pulled toward the segment start
  // and the far one pushed away by `pad`, which covers the rounding of hit
  // points on long or far segments.
  segtree::F4 nearO[3], farO[3], inv[3];
  int nearRow[3], farRow[3];
  float start[3], delta[3];

  Query(const Vec3& from, const Vec3& d) {
    using namespace segtree;
    start[0] = from.x, start[1] = from.y, start[2] = from.z;
    delta[0] = d.x, delta[1] = d.y, delta[2] = d.z;
    ox = Splat(from.x), oy = Splat(from.y), oz = Splat(from.z);
    dx = Splat(d.x), dy = Splat(d.y), dz = Splat(d.z);
    float mag = 1;
    for (int a = 0; a < 3; ++a) {
      const float s = start[a] < 0 ? -start[a] : start[a], e = start[a] + delta[a];
      const float f = e < 0 ? -e : e;
      mag = mag < s ? s : mag;
      mag = mag < f ? f : mag;
    }
    const float pad = 4e-6f * mag;
    // A direction of (nearly) zero keeps a finite inverse: 0 * inverse stays 0.
    float da[4] = {delta[0], delta[1], delta[2], 1.0f};
    for (int a = 0; a < 3; ++a)
      if (!(da[a] >= 1e-30f || da[a] <= -1e-30f)) da[a] = std::signbit(da[a]) ? -1e-30f : 1e-30f;
    alignas(16) float inverse[4];
    Store(inverse, Splat(1.0f) / F4Of(da));
    for (int a = 0; a < 3; ++a) {
      const float s = inverse[a] >= 0 ? 1.0f : -1.0f;
      inv[a] = Splat(inverse[a]);
      nearRow[a] = inverse[a] >= 0 ? a : a + 3;
      farRow[a] = inverse[a] >= 0 ? a + 3 : a;
      nearO[a] = Splat(start[a] + pad * s);
      farO[a] = Splat(start[a] - pad * s);
    }
  }
};

template <class Hit>
float SegmentTree::Leaf(const Query& q, std::int32_t ref, std::uint32_t lists, float limit, Hit& hit) const {
  using namespace segtree;
  const Pack* p = &packs_[std::size_t(LeafFirstPack(ref))];
  const Pack* end = p + LeafPacks(ref);
  for (; p != end; ++p) {
    F4 valid = AndNot(AnyBits(p->word, lists), AnyBits(p->word, kOut));
    if (!Bits(valid)) continue;
    const F4 nx = Load(p->nx), ny = Load(p->ny), nz = Load(p->nz);
    // IntersectSegment, step by step.
    const F4 denom = nx * q.dx + ny * q.dy + nz * q.dz;
    valid = And(valid, Or(Le(denom, Splat(-0.000001f)), Ge(denom, Splat(0.000001f))));
    const F4 t = (Load(p->negPlaneD) - (nx * q.ox + ny * q.oy + nz * q.oz)) / denom;
    valid = AndNot(valid, Or(Lt(t, Splat(0.0f)), Gt(t, Splat(1.0f))));
    valid = And(valid, Le(t, Splat(limit)));
    if (!Bits(valid)) continue;
    const F4 hx = q.ox + q.dx * t, hy = q.oy + q.dy * t, hz = q.oz + q.dz * t;
    const F4 pu = Select(AllBits(p->word, kUIsY), hy, hx) - Load(p->c0u);
    const F4 qv = Select(AllBits(p->word, kVIsZ), hz, hy) - Load(p->c0v);
    const F4 du = Load(p->du), dv = Load(p->dv), k1 = Load(p->k1), k2 = Load(p->k2);
    const F4 bPlain = (qv * du - pu * k2) * Load(p->invDet);
    const F4 aPlain = (pu - bPlain * k1) * Load(p->invDu);
    const F4 bFlat = pu * k1;
    const F4 aFlat = (qv - bFlat * dv) * k2;
    const F4 flat = AllBits(p->word, kFlat);
    const F4 b = Select(flat, bFlat, bPlain), a = Select(flat, aFlat, aPlain);
    const F4 one = Splat(1.0f), zero = Splat(0.0f);
    valid = And(valid, And(Ge(b, zero), Ge(a, zero)));
    valid = AndNot(valid, Or(Gt(b, one), Gt(a + b, one)));
    int bits = Bits(valid);
    if (!bits) continue;
    alignas(16) float ts[4];
    Store(ts, t);
    while (bits) {
      const int lane = __builtin_ctz(unsigned(bits));
      bits &= bits - 1;
      if (ts[lane] <= limit)
        limit = hit(Candidate{p->index[lane], ts[lane], p->word[lane], p->tri[lane],
                              Vec3{p->nx[lane], p->ny[lane], p->nz[lane]}});
    }
  }
  return limit;
}

template <class Hit>
void SegmentTree::Trace(const Vec3& from, const Vec3& d, std::uint32_t lists, float limit, Hit&& hit) const {
  if (!hasRoot_) return;
  // When every list of the level is asked, nodes need not be told apart by
  // their lists (an empty child's box is inside out: it is never entered).
  if ((lists & lists_) == lists_) {
    Walk<false>(from, d, lists, limit, hit);
  } else {
    Walk<true>(from, d, lists, limit, hit);
  }
}

template <bool kByLists, class Hit>
void SegmentTree::Walk(const Vec3& from, const Vec3& d, std::uint32_t lists, float limit, Hit& hit) const {
  using namespace segtree;
  const Query q(from, d);
  struct Entry {
    std::int32_t ref;
    float near;
  };
  // Depth is capped at build; kWidth - 1 children wait at most per level.
  Entry stack[(kWidth - 1) * kMaxDepth + 8];
  int top = 0;
  std::int32_t ref = root_;
  const F4 zero = Splat(0.0f);
  for (;;) {
    if (ref < 0) {
      limit = Leaf(q, ref, lists, limit, hit);
    } else {
      const Node& n = nodes_[std::size_t(ref)];
      // Four children at a time.
      alignas(16) float tn[kWidth];
      int bits = 0;
      for (int h = 0; h < kWidth; h += 4) {
        const F4 tx0 = (Load(n.box[q.nearRow[0]] + h) - q.nearO[0]) * q.inv[0];
        const F4 ty0 = (Load(n.box[q.nearRow[1]] + h) - q.nearO[1]) * q.inv[1];
        const F4 tz0 = (Load(n.box[q.nearRow[2]] + h) - q.nearO[2]) * q.inv[2];
        const F4 tx1 = (Load(n.box[q.farRow[0]] + h) - q.farO[0]) * q.inv[0];
        const F4 ty1 = (Load(n.box[q.farRow[1]] + h) - q.farO[1]) * q.inv[1];
        const F4 tz1 = (Load(n.box[q.farRow[2]] + h) - q.farO[2]) * q.inv[2];
        const F4 tNear = Max(Max(tx0, ty0), Max(tz0, zero));
        const F4 tFar = Min(Min(tx1, ty1), Min(tz1, Splat(limit)));
        const F4 in = kByLists ? And(Le(tNear, tFar), AnyBits(n.lists + h, lists)) : Le(tNear, tFar);
        bits |= Bits(in) << h;
        Store(tn + h, tNear);
      }
      if (bits) {
        if (!(bits & (bits - 1))) {  // one child: straight down
          ref = n.child[__builtin_ctz(unsigned(bits))];
          continue;
        }
        // Several: onto the stack ordered by entry distance, the nearest on
        // top and next; the others are fetched meanwhile.
        const int base = top;
        do {
          const int c = __builtin_ctz(unsigned(bits));
          bits &= bits - 1;
          const Entry e{n.child[c], tn[c]};
          int k = top++;
          for (; k > base && stack[k - 1].near < e.near; --k) stack[k] = stack[k - 1];
          stack[k] = e;
        } while (bits);
        for (int k = base; k < top - 1; ++k) Prefetch(stack[k].ref);
        ref = stack[--top].ref;
        continue;
      }
    }
    // The next waiting child still nearer than the limit.
    for (;;) {
      if (top == 0) return;
      --top;
      if (stack[top].near <= limit) break;
    }
    ref = stack[top].ref;
  }
}
