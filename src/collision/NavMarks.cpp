// The navigation half of the level: "marks.CP" and "leafs.cp", the two mark
// grids and the searches over them.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "packages/PackArchive.h"

namespace {

// Serves as the first word of a "marks.CP" in the compact form. With another first word the file
// is read in the wide form, where indices and counts take 32 bits.
constexpr std::uint32_t kCompactHead = 0xBF800000u;
constexpr float kMaxCoordinate = 100000.0f;

bool SaneVector(const Vec3& v) {
  return std::fabs(v.x) <= kMaxCoordinate && std::fabs(v.y) <= kMaxCoordinate && std::fabs(v.z) <= kMaxCoordinate;
}

// A mark owns its children, so each child mark goes before its list node and the mark itself goes
// last. Grid cells that still point at any of them must be emptied first.
void FreeLevelMark(NavMark* mark) {
  while (mark->children) {
    CPList* n = mark->children->next;
    delete mark->children->mark;
    PoolDelete(mark->children);
    mark->children = n;
  }
  delete mark;
}

}  // namespace

// Maps a coordinate to a cell from 0 to 63, cell 32 starting at the origin. With a cell size of 2,
// v = -3 gives floor(-1.5) + 32 = 30. Coordinates beyond the grid go to the border cells, and a
// NaN or an unset cell size gives 0, so the result can index the grids directly.
int CollisionWorld::MarkCellOf(float v) const {
  if (!(m_MarkCellSize > 0)) return 0;
  const float f = std::floor(v / m_MarkCellSize) + 32;
  if (!(f >= 0)) return 0;
  if (f > 63) return 63;
  return int(f);
}

bool CollisionWorld::LoadMarks(const PackArchive& package) {
  std::vector<std::uint8_t> marks, leafs;
  const bool haveMarks = package.ReadEntry("marks.CP", marks);
  const bool haveLeafs = package.ReadEntry("leafs.cp", leafs);
  if (!haveMarks) {
    LogMessage(5, "Navigation: the package %s has no \"marks.CP\"; the level has no marks", package.Base().c_str());
    marks.clear();
  }
  // The load runs even without a "marks.CP": empty data takes the damaged path, which leaves empty
  // grids and an empty graph in place of the previous level's marks.
  return LoadMarks(marks, haveLeafs ? &leafs : nullptr) && haveMarks;
}

bool CollisionWorld::LoadMarks(const std::vector<std::uint8_t>& data, const std::vector<std::uint8_t>* leafs) {
  FreeMarks();
  // make_unique value-initialises both grids, so each cell starts as an empty list.
  m_MarkGrid = std::make_unique<CPList*[][kGrid]>(kGrid);
  m_ChildMarkGrid = std::make_unique<CPList*[][kGrid]>(kGrid);
  m_Marks = nullptr;
  m_MarkScale = 0.5f;
  m_GroundBandLow = 0;
  m_GroundBandHeight = 1.0f;
  // The reading loop widens m_Extent mark by mark, so a file that fails halfway needs the old
  // value put back.
  const float savedExtent = m_Extent;

  ByteCursor c(data);
  std::vector<NavMark*> tops;
  std::string why;
  std::size_t whyAt = 0;
  int badDoors = 0;
  auto damaged = [&](std::size_t at, std::string reason) {
    if (why.empty()) why = std::move(reason), whyAt = at;
    return false;
  };
  auto read = [&]() -> bool {
    if (data.empty()) return damaged(0, "empty member");
    const bool compact = c.U32() == kCompactHead;
    const std::int32_t n = c.I32();
    if (c.Failed()) return damaged(0, "no mark count");
    // One stored mark takes 44 bytes: nine floats, the flags word and four child bytes. Testing
    // the count against the bytes left keeps a damaged count from causing a huge allocation.
    if (n < 0 || std::size_t(n) > c.Left() / 44)
      return damaged(4, "mark count " + std::to_string(n) + " exceeds the bytes left");
    m_Graph = std::make_unique<NavGraph>(n + 2);
    m_Graph->m_World = this;
    // Ids count children too, but link indices do not. If the first mark has both children they
    // take ids 1 and 2 and the next mark gets 3, yet links call that mark 1. Resolve link indices
    // through tops or the graph slots, not through FindMarkById.
    int id = 0;
    tops.reserve(std::size_t(n));
    for (std::int32_t i = 0; i < n; ++i) {
      const std::size_t at = c.Pos();
      Vec3 pos = c.V3();
      const Vec3 s1 = c.V3(), s2 = c.V3();
      const std::int32_t flags = c.I32();
      const std::uint8_t aHas = c.U8(), aVal = c.U8(), bHas = c.U8(), bVal = c.U8();
      if (!SaneVector(pos) || !SaneVector(s1) || !SaneVector(s2))  // also catches NaN
        return damaged(at, "mark " + std::to_string(i) + " has coordinates that are not finite or out of range");
      pos.y += 0.2f;
      auto* m = new NavMark;
      m->id = id++;
      m->position = pos;
      m->side1 = s1;
      m->side2 = s2;
      m->building = std::int16_t(flags & 0xFFFF);
      m_Marks = PoolNew<CPList>(m, m_Marks);
      tops.push_back(m);
      // Both children share the parent's corner with one side reversed. For a corner at (10, 10)
      // with sides (1, 0) and (0, 1) on the ground, the parent's centre is (10.5, 10.5), child 0's
      // is (10.5, 9.5) and child 1's is (9.5, 10.5).
      for (int k = 0; k < 2; ++k) {
        if (!(k == 0 ? aHas : bHas)) continue;
        auto* ch = new NavMark;
        ch->id = id++;
        ch->position = pos;
        ch->side1 = k == 0 ? s1 : -s1;
        ch->side2 = k == 0 ? -s2 : s2;
        ch->value = k == 0 ? aVal : bVal;
        ch->building = m->building;
        ch->parent = m;
        m->children = PoolNew<CPList>(ch, m->children);
      }
      m_Graph->SetNode(i, m);
      if (std::fabs(pos.x) + 2 > m_Extent) m_Extent = std::fabs(pos.x) + 2;
      if (std::fabs(pos.z) + 2 > m_Extent) m_Extent = std::fabs(pos.z) + 2;
    }
    const std::int32_t groups = c.I32();
    if (c.Failed()) return damaged(c.Pos(), "no link group count");
    // Smallest possible sizes, for the count checks: a group without links is a source and a link
    // count, and a link without doors is a target, a door count and the flag byte. The point count
    // is left out because not every level stores it.
    const std::size_t minGroup = compact ? 4 : 8, minLink = compact ? 2 + 1 + 1 : 4 + 4 + 1;
    if (groups < 0 || std::size_t(groups) > c.Left() / minGroup)
      return damaged(c.Pos() - 4, "link group count " + std::to_string(groups) + " exceeds the bytes left");
    // Nothing in the data tells whether links carry a point count, so m_LightmapDim must already
    // be set for this level; a wrong value shifts every read after the first door list.
    const bool withPoints = m_LightmapDim != 256;
    for (std::int32_t gI = 0; gI < groups; ++gI) {
      const std::size_t at = c.Pos();
      const std::int64_t source = compact ? c.U16() : c.I32();
      const std::int64_t links = compact ? c.U16() : c.I32();
      if (c.Failed()) return damaged(at, "a link group is cut short");
      if (source < 0 || source >= n) return damaged(at, "link source " + std::to_string(source) + " names no mark");
      if (links < 0 || std::size_t(links) > c.Left() / minLink)
        return damaged(at, "link count " + std::to_string(links) + " exceeds the bytes left");
      for (std::int64_t l = 0; l < links; ++l) {
        const std::size_t linkAt = c.Pos();
        const std::int64_t target = compact ? c.U16() : c.I32();
        const std::int64_t k = compact ? c.U8() : c.I32();
        if (c.Failed()) return damaged(linkAt, "a link is cut short");
        if (target < 0 || target >= n)
          return damaged(linkAt, "link target " + std::to_string(target) + " names no mark");
        // The cap of 32767 is there because doors[0] keeps the count in 16 bits.
        if (k < 0 || k > 32767 || std::size_t(k) > c.Left() / (compact ? 2 : 4))
          return damaged(linkAt, "door count " + std::to_string(k) + " exceeds the bytes left");
        std::int16_t* doors = nullptr;
        if (k > 0) {
          doors = new std::int16_t[std::size_t(k) + 1];
          doors[0] = std::int16_t(k);
          for (std::int64_t d = 1; d <= k; ++d) {
            doors[d] = compact ? c.I16() : std::int16_t(c.I32());
            // A door entry is a one-based switch number whose sign does not matter to this check.
            // With 10 switches, -10 is fine while 0 and 11 are counted as bad; bad entries stay in
            // the array.
            if (doors[d] == 0 || std::abs(int(doors[d])) > SwitchCount()) ++badDoors;
          }
        }
        std::int64_t p = 0;
        if (withPoints) {
          p = compact ? c.U16() : c.I32();
          if (p < 0 || p > 32767 || std::size_t(p) > c.Left() / (compact ? 5 : 12)) {
            // No edge has taken the door array over yet, so each failure between its allocation
            // and AddEdge has to free it by hand.
            delete[] doors;
            return damaged(linkAt, "point count " + std::to_string(p) + " exceeds the bytes left");
          }
        }
        Vec3* points = nullptr;
        if (p > 0) {
          points = new Vec3[std::size_t(p)];
          for (std::int64_t q = 0; q < p; ++q) {
            if (compact) {
              // The word is read in its own statement because C++ does not fix the order in which
              // call arguments are evaluated, and these four bytes come before the single one.
              const std::uint32_t w = c.U32();
              points[q] = UnpackMarkPoint(w, c.U8());
            } else {
              points[q] = c.V3();
            }
          }
        }
        const std::uint8_t flag = c.U8();
        if (c.Failed()) {
          delete[] doors;
          delete[] points;
          return damaged(linkAt, "a link is cut short");
        }
        const NavMark* a = tops[std::size_t(source)];
        const NavMark* b = tops[std::size_t(target)];
        float cost = Vec3Distance(a->Centre(m_MarkScale), b->Centre(m_MarkScale));
        // A link between marks with the same centre, or from a mark to itself, would otherwise
        // cost nothing.
        if (!(cost > 0)) cost = 0.1f;
        NavEdge* e = m_Graph->AddEdge(m_Graph->Node(int(source)), m_Graph->Node(int(target)), cost, true, doors,
                                      std::int16_t(p), points);
        if (flag) e->flags |= neLink;
      }
    }
    if (c.Left()) LogMessage(4, "Navigation: \"marks.CP\" has %zu bytes after its links; ignored", c.Left());
    m_Graph->LayOutEdges();
    return true;
  };

  const bool ok = read();
  if (!ok) {
    LogMessage(5, "Navigation: \"marks.CP\" is damaged at offset %zu: %s; the level has no marks", whyAt, why.c_str());
    // FreeMarks would drop the grids as well. They are still empty here and have to stay, since
    // InsertMark does nothing without them.
    while (m_Marks) {
      CPList* next = m_Marks->next;
      FreeLevelMark(m_Marks->mark);
      PoolDelete(m_Marks);
      m_Marks = next;
    }
    m_Graph = std::make_unique<NavGraph>(2);
    m_Graph->m_World = this;
    m_Extent = savedExtent;
  } else if (badDoors) {
    LogMessage(4, "Navigation: %d door references of \"marks.CP\" name no two-state object; they cost nothing",
               badDoors);
  }
  // A 32nd of the extent makes the 64 cells span -m_Extent to +m_Extent. This must follow the
  // reading loop, which can widen the extent, and precede InsertMark, which files marks by cell
  // size.
  m_MarkCellSize = m_Extent * 0.03125f;
  m_ClipExtent = m_Extent * 0.99f;
  for (CPList* n = m_Marks; n; n = n->next) InsertMark(n->mark);
  ReadLeafTable(leafs);
  return ok;
}

// The table is all or nothing: it is zeroed first, and a missing, short or malformed file leaves
// it all zero, even when earlier words were good.
void CollisionWorld::ReadLeafTable(const std::vector<std::uint8_t>* leafs) {
  NoteChange();
  if (!m_LeafTable) m_LeafTable = std::make_unique<std::uint32_t[]>(kLeafWords);
  std::memset(m_LeafTable.get(), 0, sizeof(std::uint32_t) * kLeafWords);
  if (!leafs) return;
  TextReader r(leafs->data(), leafs->size(), false);
  r.SkipToken();  // "LeafTable", not compared
  for (int i = 0; i < kLeafWords; ++i) {
    const std::string tok = r.ReadToken();
    long long v = 0;
    const auto res = std::from_chars(tok.data(), tok.data() + tok.size(), v);
    // The range takes both signed and unsigned spellings of a word: -1 and 4294967295 both store
    // 0xFFFFFFFF. The end pointer test refuses tokens with trailing characters, such as "12x".
    if (tok.empty() || res.ec != std::errc() || res.ptr != tok.data() + tok.size() || v < INT32_MIN || v > UINT32_MAX) {
      LogMessage(5, "Navigation: \"leafs.cp\" %s at word %d; no move is blocked by it",
                 tok.empty() ? "ends" : "holds no 32-bit integer", i);
      std::memset(m_LeafTable.get(), 0, sizeof(std::uint32_t) * kLeafWords);
      return;
    }
    m_LeafTable[i] = std::uint32_t(v);
  }
}

// The grids only refer to marks, so their lists are freed without owning; m_Marks is the owner and
// deletes them afterwards. Ladders go too because they point at marks, so they must be attached
// again after a reload.
void CollisionWorld::FreeMarks() {
  NoteChange();
  for (CPList*(*grid)[kGrid] : {m_MarkGrid.get(), m_ChildMarkGrid.get()}) {
    if (!grid) continue;
    for (int x = 0; x < kGrid; ++x)
      for (int z = 0; z < kGrid; ++z) FreeCPList(&grid[x][z], false);
  }
  m_MarkGrid.reset();
  m_ChildMarkGrid.reset();
  while (m_Marks) {
    CPList* next = m_Marks->next;
    if (m_Marks->mark) FreeLevelMark(m_Marks->mark);
    PoolDelete(m_Marks);
    m_Marks = next;
  }
  m_Graph.reset();
  m_Ladders.clear();
  m_LeafTable.reset();
}

// Files a mark by its centre, and each child by its own centre in the child grid. Neither m_Marks
// nor the graph is touched. There is no duplicate check, so a mark should be inserted once.
// Testing m_MarkGrid covers both grids, which are created and dropped together.
void CollisionWorld::InsertMark(NavMark* mark) {
  NoteChange();
  if (!m_MarkGrid || !mark) return;
  const Vec3 c = mark->Centre(m_MarkScale);
  CPList*& cell = m_MarkGrid[MarkCellOf(c.x)][MarkCellOf(c.z)];
  cell = PoolNew<CPList>(mark, cell);
  for (CPList* ch = mark->children; ch; ch = ch->next) {
    const Vec3 cc = ch->mark->Centre(m_MarkScale);
    CPList*& cc2 = m_ChildMarkGrid[MarkCellOf(cc.x)][MarkCellOf(cc.z)];
    cc2 = PoolNew<CPList>(ch->mark, cc2);
  }
}

// Takes the mark and its children out of the grids only; nothing is deleted. The cells are
// computed again from the current geometry, so call this before moving the mark or freeing its
// children.
void CollisionWorld::RemoveMark(NavMark* mark) {
  NoteChange();
  if (!m_MarkGrid || !mark) return;
  const Vec3 c = mark->Centre(m_MarkScale);
  const int cx = MarkCellOf(c.x), cz = MarkCellOf(c.z);
  for (CPList** p = &m_MarkGrid[cx][cz]; *p; p = &(*p)->next)
    if ((*p)->mark == mark) {
      CPList* dead = *p;
      *p = dead->next;
      PoolDelete(dead);
      break;
    }
  // Matches on the parent pointer, so one pass clears every child of this mark from the cell. The
  // parent's cell is swept first, and the loop below then skips children that share it.
  auto dropChildren = [&](int x, int z) {
    for (CPList** p = &m_ChildMarkGrid[x][z]; *p;) {
      if ((*p)->mark && (*p)->mark->parent == mark) {
        CPList* dead = *p;
        *p = dead->next;
        PoolDelete(dead);
      } else {
        p = &(*p)->next;
      }
    }
  };
  dropChildren(cx, cz);
  for (CPList* ch = mark->children; ch; ch = ch->next) {
    const Vec3 cc = ch->mark->Centre(m_MarkScale);
    const int x = MarkCellOf(cc.x), z = MarkCellOf(cc.z);
    if (x != cx || z != cz) dropChildren(x, z);
  }
}

// The distance goes to the approach point for a body of diagonal s, not to the centre: s = 0
// measures to the corner and s = 1 to the centre. Equal distances keep the first mark met.
NavMark* CollisionWorld::FindNearestMarkInGrid(CPList* (*grid)[kGrid], const Vec3& p, float s, float r) {
  if (!grid) return nullptr;
  const int x0 = MarkCellOf(p.x - r), x1 = MarkCellOf(p.x + r), z0 = MarkCellOf(p.z - r), z1 = MarkCellOf(p.z + r);
  // Distances are squared here, so this start value limits the search to 1000 units whatever r is.
  float best = 1000000.0f;
  NavMark* result = nullptr;
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z)
      for (CPList* n = grid[x][z]; n; n = n->next) {
        const NavMark* m = n->mark;
        const Vec3 q = m->position + (m->side1 + m->side2) * (s * 0.5f);
        const float d = LengthSq(p - q);
        if (d < best) best = d, result = n->mark;
      }
  // The radius is applied last and includes its edge: with r = 5 a squared distance of 25 still
  // counts.
  return r * r >= best ? result : nullptr;
}

NavMark* CollisionWorld::FindNearestMark(const Vec3& p, float s, float r) {
  return FindNearestMarkInGrid(m_MarkGrid.get(), p, s, r);
}

// Measures as FindNearestMark does but returns each mark within r, so a caller can fall back to
// the next one when the nearest does not suit.
std::vector<NavMark*> CollisionWorld::MarksNearestFirst(const Vec3& p, float s, float r) {
  std::vector<std::pair<float, NavMark*>> found;
  if (m_MarkGrid) {
    const int x0 = MarkCellOf(p.x - r), x1 = MarkCellOf(p.x + r), z0 = MarkCellOf(p.z - r), z1 = MarkCellOf(p.z + r);
    for (int x = x0; x <= x1; ++x)
      for (int z = z0; z <= z1; ++z)
        for (CPList* n = m_MarkGrid[x][z]; n; n = n->next) {
          const NavMark* m = n->mark;
          const float d = LengthSq(p - (m->position + (m->side1 + m->side2) * (s * 0.5f)));
          if (d <= r * r) found.emplace_back(d, n->mark);
        }
  }
  // Equal distances keep the grid's order, as FindNearestMark keeps the first.
  std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<NavMark*> out;
  out.reserve(found.size());
  for (const auto& f : found) out.push_back(f.second);
  return out;
}

NavMark* CollisionWorld::FindNearestChildMark(const Vec3& p, float s, float r) {
  return FindNearestMarkInGrid(m_ChildMarkGrid.get(), p, s, r);
}

// Works by whole cells without a distance test, so marks beyond r can be included and callers must
// filter. The stamp skips marks already collected: call NextQueryStamp before a new query, or keep
// the stamp to merge several areas without duplicates. New nodes go in front of *out, and the
// caller frees them without owning the marks.
int CollisionWorld::CollectMarksInRadius(const Vec3& p, float r, CPList** out) {
  if (!m_MarkGrid || !out) return 0;
  const int x0 = MarkCellOf(p.x - r), x1 = MarkCellOf(p.x + r), z0 = MarkCellOf(p.z - r), z1 = MarkCellOf(p.z + r);
  int count = 0;
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z)
      for (CPList* n = m_MarkGrid[x][z]; n; n = n->next) {
        if (n->mark->stamp == m_QueryStamp) continue;
        *out = PoolNew<CPList>(n->mark, *out);
        n->mark->stamp = m_QueryStamp;
        ++count;
      }
  return count;
}

// Pass a real mark: a ladder end with no mark nearby is stored as null and would match a null
// argument.
int CollisionWorld::FindLadderAtMark(const NavMark* mark) const {
  for (std::size_t i = 0; i < m_Ladders.size(); ++i)
    if (m_Ladders[i].ends[0] == mark || m_Ladders[i].ends[1] == mark) return int(i);
  return -1;
}

NavMark* CollisionWorld::FindMarkById(int id) const {
  for (CPList* n = m_Marks; n; n = n->next) {
    if (!n->mark) continue;
    if (n->mark->id == id) return n->mark;
    for (CPList* ch = n->mark->children; ch; ch = ch->next)
      if (ch->mark && ch->mark->id == id) return ch->mark;
  }
  return nullptr;
}

// The marks must be loaded first. Each end takes the mark whose corner lies within 1 unit, or null
// when there is none.
void CollisionWorld::AttachLadder(CollisionObject* object, const Vec3& end0, const Vec3& end1) {
  Ladder l;
  l.object = object;
  l.ends[0] = FindNearestMark(end0, 0, 1.0f);
  l.ends[1] = FindNearestMark(end1, 0, 1.0f);
  m_Ladders.push_back(l);
}

void DropPointToGround(const Vec3& point, Vec3& out, CollisionWorld* world) {
  if (!world) world = CurrentCollisionWorld();
  out = point;
  if (!world || !world->HasCollision()) return;
  const float e = world->m_Extent;
  // Points outside 99% of the extent, or with a NaN coordinate, come back unchanged, as do points
  // with nothing hit within 200 units below.
  if (!(std::fabs(point.x) <= 0.99f * e && std::fabs(point.z) <= 0.99f * e)) return;
  Vec3 from = point, to{point.x, point.y - 200, point.z};
  SegmentHit hit;
  if (world->TestSegment(from, to, 0x10BF, 0, hit)) out = hit.m_Point;
}

// Without `nearest` only marks within 5 units count. With it, the grid is tried at
// m_MarkSearchRadius first, and the slow walk over the whole mark list runs only when that finds
// nothing.
NavMark* FindAreaAt(const Vec3& point, bool nearest, CollisionWorld* world) {
  if (!world) world = CurrentCollisionWorld();
  if (!world) return nullptr;
  if (!nearest) return world->FindNearestMark(point, 0.4f, 5.0f);
  if (NavMark* m = world->FindNearestMark(point, 0.4f, world->m_MarkSearchRadius)) return m;
  NavMark* best = nullptr;
  float bestD = 1000000.0f;
  for (CPList* n = world->m_Marks; n; n = n->next) {
    const NavMark* m = n->mark;
    // The factor 0.2 is the 0.4 passed above times the half applied in the grid search, so both
    // measure to the same spot.
    const float d = LengthSq(point - (m->position + (m->side1 + m->side2) * 0.2f));
    if (d < bestD) bestD = d, best = n->mark;
  }
  return best;
}
