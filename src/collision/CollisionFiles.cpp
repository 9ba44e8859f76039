// Reading the level package's collision members into the grid. Every count,
// index and key is checked against the bytes and tables it names; a damaged
// member is logged (member, offset, reason) and leaves nothing half-built.
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <vector>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/CollisionWorld.h"
#include "collision/Geometry.h"
#include "collision/LMPlane.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/SmallBlockPool.h"
#include "packages/PackArchive.h"

namespace {

constexpr std::uint32_t kTagV1 = 0xFF7CFF7Du;
constexpr std::uint32_t kTagV2 = 0xFF7CFF7Eu;
// Both sizes are the sum of the fields read below, skipped bytes included. A change to either
// record layout must change its constant, because one Has check covers the whole record.
constexpr std::size_t kImageBytes = 104;
constexpr std::size_t kV2Bytes = 45;

bool Refuse(const char* member, std::size_t offset, const std::string& why) {
  LogMessage(5, "Level collision: \"%s\" is damaged at offset %zu: %s; the level has no collision", member, offset,
             why.c_str());
  return false;
}

}  // namespace

// Reads the three members and hands them to the overload below. The two triangle members are
// required and are read before anything is freed, so a package without them leaves the present
// collision standing.
bool CollisionWorld::LoadCollision(const PackArchive& package) {
  std::vector<std::uint8_t> pool, tris, planes;
  if (!package.ReadEntry("VertexPool", pool)) {
    LogMessage(5, "Level collision: the package %s has no \"VertexPool\"; the level has no collision",
               package.Base().c_str());
    return false;
  }
  if (!package.ReadEntry("CollideTri", tris)) {
    LogMessage(5, "Level collision: the package %s has no \"CollideTri\"; the level has no collision",
               package.Base().c_str());
    return false;
  }
  package.ReadEntry("LMPInfo", planes);
  // The result of reading LMPInfo is not checked: a level can load its triangles without lightmap
  // planes.
  return LoadCollision(pool, tris, planes);
}

bool CollisionWorld::LoadCollision(const std::vector<std::uint8_t>& vertexPool,
                                   const std::vector<std::uint8_t>& collideTri,
                                   const std::vector<std::uint8_t>& lmpInfo) {
  // The old level goes first, so a later failure ends with no collision, not with the previous
  // one.
  FreeCollision();
  m_Grid = m_SpareGrid ? std::move(m_SpareGrid) : std::make_unique<GridCell[][kGrid]>(kGrid);
  // A leaf is a sixteenth of the extent and a cell a thirty-second: an extent of 3200 gives leaves
  // of 200 and cells of 100.
  m_LeafCellSize = m_Extent * 0.0625f;
  m_InvLeafCellSize = 1.0f / m_LeafCellSize;
  m_LowestY = m_LowestY - 1.0f;
  m_CellSize = m_Extent * 0.03125f;
  // Only the triangles decide success. The planes come afterwards, and damage there merely
  // shortens their list.
  if (!LoadCollisionTriangles(vertexPool, collideTri)) {
    FreeCollision();
    return false;
  }

  LoadLightmapPlanes(lmpInfo);
  return true;
}

// Reads plane records one after another and links each into every grid cell its world box covers.
// A plane belongs to this loop until it enters m_LMPlanes, so each earlier exit deletes it.
void CollisionWorld::LoadLightmapPlanes(const std::vector<std::uint8_t>& lmpInfo) {
  FreeLightmapPlanes();
  if (!m_Grid) return;
  // Cell links of all planes together. A plane may honestly span the whole
  // grid (the ground, a long diagonal wall), but a level has few such and
  // otherwise planes of a handful of cells: the demo level links 6,108 for
  // 33 KB of records, a generated 10k-triangle level 17,215 for 310 KB. Eight
  // whole grids plus one link per two bytes leaves such levels far inside,
  // while a member of small records each spanning the grid (4,096 links of
  // 32 bytes for a record of 38) cannot take thousands of times its size.
  const std::size_t linkBudget = 8 * std::size_t(kGrid) * kGrid + lmpInfo.size() / 2;
  // Stays at or below linkBudget, which keeps the unsigned subtraction in the check below from
  // wrapping. For 4,096 cells and a member of 10,000 bytes the budget is 32,768 + 5,000 = 37,768.
  std::size_t links = 0;
  std::size_t pos = 0;
  while (pos < lmpInfo.size()) {
    auto* plane = new LMPlane;
    LMPlaneFrame frame;
    const std::size_t at = pos;
    // Read gets pos by reference and is the only thing that moves it, so the loop relies on it to
    // get past a record that yields no plane.
    const LMPlane::ReadResult r = plane->Read(lmpInfo.data(), lmpInfo.size(), pos, m_DoubleLightmaps, frame);
    if (r != LMPlane::ReadResult::kPlane) {
      delete plane;
      if (r == LMPlane::ReadResult::kEnd) break;
      continue;
    }
    BoundsBuilder box;
    box.Clear();
    const float su = plane->x, sv = plane->y, w = plane->width, h = plane->height;
    // Corners are the first and last texels, hence the minus one: x = 10 with width 4 ends at
    // texel 13.
    const float cs[4][2] = {{su, sv}, {su + w - 1, sv}, {su + w - 1, sv + h - 1}, {su, sv + h - 1}};
    for (const auto& c : cs) {
      Vec3 p;
      LMPlane::TexelToWorld(*plane, frame, c[0], c[1], p);
      box.AddPoint(p);
    }
    const int x0 = CellOf(box.min.x), x1 = CellOf(box.max.x), z0 = CellOf(box.min.z), z1 = CellOf(box.max.z);
    // An inverted range counts as no cells. Such a plane still enters the level's list but is
    // linked nowhere in the grid.
    const std::size_t cells = x1 < x0 || z1 < z0 ? 0 : std::size_t(x1 - x0 + 1) * std::size_t(z1 - z0 + 1);
    if (cells > linkBudget - links) {
      LogMessage(5,
                 "LMPInfo: plane %u (offset %zu) would take the cell links past %zu, the most a member of %zu bytes "
                 "may ask; the planes end there",
                 unsigned(plane->id), at, linkBudget, lmpInfo.size());
      delete plane;
      break;
    }
    links += cells;
    plane->stamp = m_QueryStamp;
    // This list gets one link per plane, while the cells below repeat the same pointer. Links go
    // in at the front, so both run in reverse file order.
    m_LMPlanes = PoolNew<PlaneLink>(plane, m_LMPlanes);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z) m_Grid[x][z].planes = PoolNew<PlaneLink>(plane, m_Grid[x][z].planes);
  }
}

// Fills the vector pool, then reads the lists cell by cell in the order x, z, list. A triangle is
// stored in full at its first slot, and later slots name that slot by key. Holder counts, stamps
// and the search structures are settled only after the last list, when nothing can be refused any
// more except a count that is too large.
bool CollisionWorld::LoadCollisionTriangles(const std::vector<std::uint8_t>& vertexPool,
                                            const std::vector<std::uint8_t>& collideTri) {
  // ---- VertexPool ----
  ByteCursor vp(vertexPool);
  const std::int32_t n = vp.I32();
  if (vp.Failed()) return Refuse("VertexPool", 0, "no vector count");
  // Dividing the bytes left by 12, three floats, avoids the overflow that multiplying the count
  // could cause.
  if (n < 0 || std::size_t(n) > vp.Left() / 12)
    return Refuse("VertexPool", 0, "count " + std::to_string(n) + " exceeds the bytes left");
  m_VertexPool.vectors = std::make_unique<Vec3[]>(std::size_t(n) ? std::size_t(n) : 1);
  m_VertexPool.count = n;
  for (std::int32_t i = 0; i < n; ++i) m_VertexPool.vectors[i] = vp.V3();
  if (vp.Left())
    LogMessage(4, "Level collision: \"VertexPool\" has %zu bytes after its %d vectors; ignored", vp.Left(), int(n));

  // ---- CollideTri ----
  ByteCursor c(collideTri);
  const std::uint32_t head = c.U32();
  if (c.Failed()) return Refuse("CollideTri", 0, "empty member");
  int version = 0;
  // Both tags have the top bit set and would be negative as a count, so an untagged member with a
  // valid first count cannot be mistaken for a tagged one.
  if (head == kTagV1) {
    version = 1;
  } else if (head == kTagV2) {
    version = 2;
  } else {
    c.Seek(0);  // the word is the first list count
  }
  // Untagged members hold ten lists per cell, tagged ones eleven. The number also enters the
  // reading position computed for shared references.
  const int lists = version == 0 ? 10 : 11;
  // Every group's list by position (twins included), as ObjectFromKey counts it.
  std::vector<std::vector<CollisionObject*>> byPosition(m_Groups.size());
  for (std::size_t g = 0; g < m_Groups.size(); ++g)
    if (m_Groups[g])
      for (const ModelDistNode* n = m_Groups[g]->renderNodes; n; n = n->next) {
        // A null object is pushed as well, since leaving it out would shift the positions of those
        // after it.
        byPosition[g].push_back(n->object);
        if (n->object && n->object->m_Twin) byPosition[g].push_back(n->object->m_Twin);
      }
  auto owner = [&](std::int32_t key) -> CollisionObject* {
    if (key == -1) return nullptr;
    // Group in the high half, position in the low: 0x00020005 is position 5 of group 2. A key that
    // names nothing gives no owner and does not refuse the member.
    const int g = key >> 16, p = key & 0xFFFF;
    if (g < 0 || std::size_t(g) >= byPosition.size() || std::size_t(p) >= byPosition[std::size_t(g)].size())
      return nullptr;
    return byPosition[std::size_t(g)][std::size_t(p)];
  };
  std::vector<CollideTri*> created;
  // Slots actually holding each triangle (the stored counts of older forms are checked against them).
  std::unordered_map<CollideTri*, int> holders;
  // Slots are cleared without releasing, and each triangle is deleted once through created.
  // Deleting by slot would free shared triangles repeatedly, and the counts of older forms are not
  // yet reliable. The FreeCollision that follows then finds empty lists.
  auto fail = [&](std::size_t at, const std::string& why) {
    for (int x = 0; x < kGrid; ++x)
      for (int z = 0; z < kGrid; ++z)
        for (TriList& l : m_Grid[x][z].lists) {
          delete[] l.slots;
          l = TriList{};
        }
    for (CollideTri* t : created) delete t;
    return Refuse("CollideTri", at, why);
  };
  auto vec = [&](std::int32_t index, const Vec3*& out) {
    if (index < 0 || index >= m_VertexPool.count) return false;
    // The record points into the pool, so the pool must not be reallocated while triangles live.
    out = &m_VertexPool.vectors[index];
    return true;
  };

  for (int x = 0; x < kGrid; ++x)
    for (int z = 0; z < kGrid; ++z)
      for (int t = 0; t < lists; ++t) {
        const std::size_t at = c.Pos();
        const std::int32_t count = c.I32();
        if (c.Failed())
          return fail(at, "the member ends before cell (" + std::to_string(x) + ", " + std::to_string(z) + ") list " +
                              std::to_string(t));
        // The smallest entry is a kind byte and a key.
        if (count < 0 || count > kMaxListEntries || std::size_t(count) > c.Left() / 5)
          return fail(at, "list count " + std::to_string(count) + " is impossible");
        TriList& list = m_Grid[x][z].lists[t];
        list.count = count;
        // The parentheses start all slots at null, so an unfilled slot never holds a stray
        // pointer.
        list.slots = count ? new CollideTri*[std::size_t(count)]() : nullptr;
        for (std::int32_t i = 0; i < count; ++i) {
          const std::size_t entryAt = c.Pos();
          const std::uint8_t kind = c.U8();
          if (kind == 0) {
            const std::int32_t key = c.I32();
            // Six bits each for x and z, four for the list, the rest for the index: 0x00031042 is
            // cell (2, 1), list 1, slot 3.
            if (c.Failed()) return fail(entryAt, "a shared reference is cut short");
            // It must name a slot already read: an earlier list, or this list before i.
            const int kx = key & 63, kz = (key >> 6) & 63, kt = (key >> 12) & 15, ki = key >> 16;
            // Both lists are numbered in reading order, so a plain comparison tells which came
            // first. With eleven lists, cell (0, 1) list 2 is number 13.
            const long here = (long(x) * kGrid + z) * lists + t, there = (long(kx) * kGrid + kz) * lists + kt;
            const bool earlier =
                kt < lists && ki >= 0 && (there < here ? ki < m_Grid[kx][kz].lists[kt].count : there == here && ki < i);
            CollideTri* tri = earlier ? m_Grid[kx][kz].lists[kt].slots[ki] : nullptr;
            if (!tri)
              return fail(
                  entryAt, "shared reference 0x" + [&] {
                    char b[16];
                    std::snprintf(b, sizeof b, "%08X", unsigned(key));
                    return std::string(b);
                  }() + " names no slot read before it");
            list.slots[i] = tri;
            if (version == 2) {
              // Checked before the increment, because the 16-bit count would otherwise go negative
              // and a release would delete a triangle still in use.
              if (tri->refCount == 32767) return fail(entryAt, "a triangle stands in more slots than its count holds");
              ++tri->refCount;
            } else {
              ++holders[tri];
            }
            continue;
          }
          auto* tri = new CollideTri;
          tri->Init();
          // Recorded before its fields are read, so that fail can delete it if the record proves
          // bad.
          created.push_back(tri);
          list.slots[i] = tri;
          if (version != 2) holders[tri] = 1;
          std::int32_t v[7];
          if (version == 2) {
            if (!c.Has(kV2Bytes)) return fail(entryAt, "a triangle record is cut short");
            for (int k = 0; k < 7; ++k) v[k] = c.I32();
            tri->normalLength = c.F32();
            tri->material = c.I32();
            const std::int32_t ownerKey = c.I32();
            tri->uid = c.I32();
            tri->face = c.U8();
            // Without a material the owner key is ignored, though its bytes must still be
            // consumed.
            tri->owner = tri->material == -1 ? nullptr : owner(ownerKey);
            tri->refCount = 1;
          } else {
            if (!c.Has(kImageBytes)) return fail(entryAt, "a triangle record is cut short");
            tri->uid = c.I32();
            tri->refCount = c.I16();
            c.Skip(2 + 4);
            for (int k = 0; k < 6; ++k) v[k] = c.I32();
            tri->e0e0 = c.F32();
            tri->e0e1 = c.F32();
            tri->e1e1 = c.F32();
            v[6] = c.I32();
            tri->normalLength = c.F32();
            tri->planeD = c.F32();
            tri->axisU = c.I8();
            tri->axisV = c.I8();
            c.Skip(2);
            tri->du = c.F32();
            tri->k1 = c.F32();
            tri->k2 = c.F32();
            tri->dv = c.F32();
            tri->invDet = c.F32();
            tri->invDu = c.F32();
            tri->degenerate = c.U8();
            c.Skip(3);
            tri->material = c.I32();
            const std::int32_t ownerKey = c.I32();
            tri->face = c.U8();
            c.Skip(3);
            tri->owner = tri->material == -1 ? nullptr : owner(ownerKey);
            // Axis treats any unknown number as z, so a bad axis would go unnoticed in the tests.
            if (tri->axisU < 0 || tri->axisU > 2 || tri->axisV < 0 || tri->axisV > 2)
              return fail(entryAt, "projection axes " + std::to_string(tri->axisU) + ", " + std::to_string(tri->axisV) +
                                       " are not axes");
          }
          const Vec3** fields[7] = {&tri->c0, &tri->c1, &tri->c2, &tri->e0, &tri->e1, &tri->e2, &tri->normal};
          for (int k = 0; k < 7; ++k)
            if (!vec(v[k], *fields[k]))
              return fail(entryAt, "vector index " + std::to_string(v[k]) + " lies outside the pool of " +
                                       std::to_string(m_VertexPool.count));
          // Needs all seven pointers in place. Passing true keeps the count, owner and face just
          // read, and normalLength stays as stored because Reset does not write it.
          if (version == 2) tri->Reset(true);
        }
      }
  if (c.Left()) LogMessage(4, "Level collision: \"CollideTri\" has %zu bytes after its last list; ignored", c.Left());

  // Empty for version 2, which counted as it read. For the older forms the slots win: a stored
  // count of 2 for a triangle in three slots would delete it while one slot still pointed at it.
  for (auto& [tri, slots] : holders) {
    if (slots > 32767) return fail(0, "a triangle stands in more slots than its count can hold");
    if (version != 2 && tri->refCount != slots) {
      LogMessage(4, "Level collision: a triangle (uid %d) counts %d holders but stands in %d slots; %d used",
                 int(tri->uid), int(tri->refCount), slots, slots);
      tri->refCount = std::int16_t(slots);
    }
  }
  // Reset and Init leave the stamp at 0, so it is brought up to the world's current query stamp
  // here.
  for (CollideTri* t : created) t->stamp = m_QueryStamp;
  if (version == 2) ComputeCellSpans();
  BuildSegmentTree();
  NoteChange();
  return true;
}

namespace {

float AxisOf(const Vec3& v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

// The heights at which the segment test can accept a point of the triangle:
// the record's plane over its projected corners c0, c0 + e0, c0 + e1 (what
// the test itself uses, so a record whose parts disagree is still covered),
// grown for rounding, which matters most on thin slivers. False when the
// record is too odd to bound.
bool TriangleSpan(const CollideTri& t, float& low, float& high) {
  // The axes sum to 3, so this is the dropped one: u = 0 and v = 2 leave 1, the height.
  const int u = t.axisU, v = t.axisV, w = 3 - u - v;
  if (u < 0 || v > 2 || u == v || w < 0 || w > 2) return false;
  const Vec3& n = *t.normal;
  const float nw = AxisOf(n, w);
  // The largest part of a unit normal is at least about 0.577, so a sound record passes. The
  // negated comparisons refuse NaN too.
  if (!(std::fabs(nw) >= 0.5f) || !(Dot(n, n) < 1.5f)) return false;
  // Barycentric ignores du for a degenerate record, so the corner is placed as if it were exactly
  // zero.
  const float e0u = t.degenerate ? 0.0f : AxisOf(*t.e0, u), e0v = AxisOf(*t.e0, v);
  const float e1u = AxisOf(*t.e1, u), e1v = AxisOf(*t.e1, v);
  const float area2 = std::fabs(e0u * e1v - e0v * e1u);
  const float size = std::sqrt(std::fmax(Dot(*t.e0, *t.e0), Dot(*t.e1, *t.e1)));
  // Grows as the triangle gets longer and thinner: size 10 with area2 100 gives 0.0122, with area2
  // 1 it gives 0.23. A zero area makes this infinite or NaN, which the next line refuses.
  const float slack = 0.01f + 2e-4f * (1 + size) * size * size / area2;
  if (!(area2 > 0) || !std::isfinite(slack)) return false;
  const float cu = AxisOf(*t.c0, u), cv = AxisOf(*t.c0, v);
  const float corners[3][2] = {{0, 0}, {e0u, e0v}, {e1u, e1v}};
  low = std::numeric_limits<float>::infinity();
  high = -low;
  for (const auto& c : corners) {
    const float pu = cu + c[0], pv = cv + c[1];
    // When y was dropped, the height is solved from the plane: normal (0,-1,0) with planeD 5 gives
    // 5. Otherwise y is one of the two projected axes and is taken directly.
    const float y = w == 1 ? (-t.planeD - AxisOf(n, u) * pu - AxisOf(n, v) * pv) / nw : u == 1 ? pu : pv;
    low = std::fmin(low, y);
    high = std::fmax(high, y);
  }
  low -= slack;
  high += slack;
  return std::isfinite(low) && std::isfinite(high);
}

}  // namespace

// Gives each cell the height range of all its triangles, taking their full extent and not just the
// part inside the cell. It runs after every list is filled.
void CollisionWorld::ComputeCellSpans() {
  for (int x = 0; x < kGrid; ++x)
    for (int z = 0; z < kGrid; ++z) {
      GridCell& c = m_Grid[x][z];
      // The range starts inverted, and a cell without triangles keeps it that way.
      float low = kUnboundedY, high = -kUnboundedY;
      bool bounded = true;
      for (const TriList& l : c.lists)
        for (int i = 0; i < l.count && bounded; ++i) {
          if (!l.slots[i]) continue;
          float lo = 0, hi = 0;
          // One triangle that cannot be bounded ends the scan and opens the whole cell, since a
          // narrower range could hide a hit on it.
          bounded = TriangleSpan(*l.slots[i], lo, hi);
          low = std::fmin(low, lo);
          high = std::fmax(high, hi);
        }
      c.triLow = bounded ? low : -kUnboundedY;
      c.triHigh = bounded ? high : kUnboundedY;
    }
}
