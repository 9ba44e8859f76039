/*
 * Turns coordinates and packed keys into grid cells, slots and level objects, and keeps the grid
 * consistent while triangles and models come and go. TakeOut empties slots and records each as a
 * key with its triangle; PutBackTriangles follows those keys back, so slot numbers must hold still
 * in between. Edits to slots and model links pass through NoteChange, and slot edits also reach
 * the segment tree when there is one. The freeing functions leave null heads behind, ready for
 * another load.
 */
#include "collision/CollisionWorld.h"

#include <cmath>
#include <cstring>
#include <string>

#include "collision/CollideTri.h"
#include "collision/CollisionObject.h"
#include "collision/LMPlane.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/SegmentTree.h"
#include "core/HookTable.h"
#include "core/Log.h"
#include "core/SmallBlockPool.h"
#include "core/TextReader.h"
#include "packages/PackArchive.h"

namespace {
CollisionWorld* gCurrentWorld = nullptr;
}

CollisionWorld* CurrentCollisionWorld() { return gCurrentWorld; }

namespace {
SwitchChangedListener g_switchListener = nullptr;
}  // namespace

void SetSwitchChangedListener(SwitchChangedListener listener) { g_switchListener = listener; }
SwitchChangedListener SwitchChangedListenerInUse() { return g_switchListener; }
// Without a listener the call changes nothing and is only reported as an unconnected hook.
void NotifySwitchChanged() {
  if (g_switchListener) return g_switchListener();
  NoteUnconnectedHook("CollisionWorld", "SwitchChangedListener", Subsystem::Actors, "nothing");
}
void SetCurrentCollisionWorld(CollisionWorld* world) { gCurrentWorld = world; }

void DoorNode::FreeList(DoorNode*& head) {
  while (head) {
    DoorNode* n = head->next;
    PoolDelete(head);
    head = n;
  }
}

Vec3* PullSegmentEnd(const Vec3& anchor, Vec3& moved, float s) {
  moved.x = anchor.x + (moved.x - anchor.x) * s;
  moved.y = anchor.y + (moved.y - anchor.y) * s;
  moved.z = anchor.z + (moved.z - anchor.z) * s;
  return &moved;
}

CollisionWorld::CollisionWorld() { NoteChange(); }

void CollisionWorld::NoteChange() {
  // One count for every world, so that a stamp never comes back.
  static std::uint64_t changes = 0;
  m_ChangeStamp = ++changes;
}

CollisionWorld::~CollisionWorld() {
  // Clears the global only if it names this world, so destroying an old level does not unset a
  // newer one.
  if (gCurrentWorld == this) gCurrentWorld = nullptr;
  FreeAll();
}

void CollisionWorld::FreeAll() {
  FreeMarks();
  FreeCollision();
}

void CollisionWorld::FreeAllAndGroups() {
  FreeAll();
  for (const auto& g : m_Groups)
    if (g) g->Free();
  m_Groups.clear();
}

void CollisionWorld::ReadDim(const PackArchive& package) {
  // The defaults go in first, because a package without the entry returns early and must not keep
  // the previous level's values.
  m_LightmapDim = 256;
  m_DoubleLightmaps = false;
  std::vector<std::uint8_t> data;
  if (!package.ReadEntry("Dim", data)) return;
  TextReader r(data.data(), data.size(), false);
  m_LightmapDim = r.ReadInt();
  m_DoubleLightmaps = r.IsKeyword("DOUBLE", false);
}

void CollisionWorld::ComputeBounds() {
  m_Extent = 0;
  // The limits start crossed, so the first object replaces both; with no objects the lowest stays
  // above the highest.
  m_LowestY = 1000000.0f;
  m_HighestY = -1000000.0f;
  for (const auto& g : m_Groups) {
    if (!g) continue;
    for (const ModelDistNode* n = g->renderNodes; n; n = n->next) {
      const CollisionObject* o = n->object;
      if (!o) continue;
      if (o->m_BoxMin.y < m_LowestY) m_LowestY = o->m_BoxMin.y;
      if (o->m_BoxMax.y > m_HighestY) m_HighestY = o->m_BoxMax.y;
      for (float v : {o->m_BoxMin.x, o->m_BoxMax.x, o->m_BoxMin.z, o->m_BoxMax.z})
        if (std::fabs(v) > m_Extent) m_Extent = std::fabs(v);
    }
  }
  // The extent is the largest distance from the origin along x or z, capped here; a level reaching
  // to 150 gets 110 and a clip extent of 108.9.
  if (m_Extent > 110) m_Extent = 110;
  m_ClipExtent = m_Extent * 0.99f;
}

// floor(v / cell size) + 32 without the library's floor (a call on plain
// SSE2): for a quotient q the cell is valid exactly when -32 <= q < 32, and
// then truncation corrected for negative fractions is the floor.
int CollisionWorld::CellOf(float v) const {
  if (!(m_CellSize > 0)) return 0;
  const float q = v / m_CellSize;
  if (!(q >= -32.0f)) return 0;  // also not a number
  if (!(q < 32.0f)) return 63;
  int i = int(q);
  // The cast rounds toward zero, so negative fractions need one step down: with cell size 4, v =
  // -5 gives q = -1.25, cast to -1, lowered to -2, cell 30.
  if (float(i) > q) --i;
  return i + 32;
}

// x and z wrap around instead of being clamped, so callers pass cells already in 0..63.
CollideTri** CollisionWorld::ListSlot(int x, int z, int listType, int index) {
  if (!m_Grid || listType > 10 || listType < 0) return nullptr;
  return &m_Grid[x & 63][z & 63].lists[listType].slots[index];
}

CollideTri** CollisionWorld::SlotForKey(std::int32_t key) {
  // Undoes CellKey: 471173 is x 5, z 2, list 3, index 7 (5 + 2 * 64 + 3 * 4096 + 7 * 65536).
  return ListSlot(key & 63, (key >> 6) & 63, (key >> 12) & 15, key >> 16);
}

CollideTri** CollisionWorld::CheckedSlotForKey(std::int32_t key) {
  // The shift keeps the sign, so a key with its top bit set gives a negative index and is refused
  // below.
  const int list = (key >> 12) & 15, index = key >> 16;
  if (!m_Grid || list > 10 || index < 0) return nullptr;
  const TriList& l = m_Grid[key & 63][(key >> 6) & 63].lists[list];
  if (index >= l.count) return nullptr;
  return &l.slots[index];
}

CollisionObject* CollisionWorld::ObjectFromKey(std::int32_t key) const {
  if (key == -1) return nullptr;
  const int group = key >> 16;
  if (group < 0 || std::size_t(group) >= m_Groups.size() || !m_Groups[std::size_t(group)]) return nullptr;
  // Counts down through the list: if the first object has a twin, position 0 is the object, 1 its
  // twin and 2 the next node's object. ObjectKeyFor must count the same way.
  int p = key & 0xFFFF;
  for (const ModelDistNode* n = m_Groups[std::size_t(group)]->renderNodes; n; n = n->next) {
    if (p == 0) return n->object;
    --p;
    if (n->object && n->object->m_Twin) {
      if (p == 0) return n->object->m_Twin;
      --p;
    }
  }
  return nullptr;
}

std::int32_t CollisionWorld::ObjectKeyFor(const CollisionObject* object) const {
  if (!object) return -1;
  // Groups stop below 0x8000 so that the key's sign bit stays clear and ObjectFromKey does not
  // take the group for a negative one.
  for (std::size_t g = 0; g < m_Groups.size() && g < 0x8000; ++g) {
    if (!m_Groups[g]) continue;
    int p = 0;
    for (const ModelDistNode* n = m_Groups[g]->renderNodes; n && p <= 0xFFFF; n = n->next) {
      if (n->object == object) return std::int32_t(g << 16 | std::size_t(p));
      ++p;
      if (n->object && n->object->m_Twin) {
        if (n->object->m_Twin == object) return std::int32_t(g << 16 | std::size_t(p));
        ++p;
      }
    }
  }
  return -1;
}

std::uint32_t CollisionWorld::NextQueryStamp() {
  // Zero is the cleared value, so it is not handed out as a stamp; after a wrap counting restarts
  // at 1.
  if (++m_QueryStamp == 0) {
    ClearAllStamps();
    m_QueryStamp = 1;
  }
  return m_QueryStamp;
}

void CollisionWorld::ClearAllStamps() {
  if (m_Grid) {
    for (int x = 0; x < kGrid; ++x)
      for (int z = 0; z < kGrid; ++z) {
        GridCell& c = m_Grid[x][z];
        for (TriList& l : c.lists)
          for (int i = 0; i < l.count; ++i)
            if (l.slots[i]) l.slots[i]->stamp = 0;
        for (ModelDistNode* n = c.models; n; n = n->next)
          if (n->object) n->object->m_QueryStamp = 0;
      }
  }
  for (PlaneLink* p = m_LMPlanes; p; p = p->next) p->plane->stamp = 0;
  for (CPList* m = m_Marks; m; m = m->next) {
    if (!m->mark) continue;
    m->mark->stamp = 0;
    for (CPList* c = m->mark->children; c; c = c->next)
      if (c->mark) c->mark->stamp = 0;
  }
}

void CollisionWorld::TakeOutTriangles(const CollisionObject* owner, TriCellRef** list) {
  if (!m_Grid || !owner || !list) return;
  // Whatever the list still holds goes back first, so it then describes this one removal.
  // TakeOutTriangle skips this step and adds to the list, letting several single triangles share
  // it.
  if (*list) PutBackTriangles(list);
  TakeOut(owner, nullptr, list);
}

void CollisionWorld::TakeOutTriangle(const CollisionObject* owner, const CollideTri* triangle, TriCellRef** list) {
  if (!m_Grid || !owner || !triangle || !list) return;
  TakeOut(owner, triangle, list);
}

void CollisionWorld::TakeOut(const CollisionObject* owner, const CollideTri* only, TriCellRef** list) {
  // Triangles stand in every cell their footprint grown by half a unit
  // touches; looking only under the box would leave some of them behind.
  const float m = kPlacementMargin;
  const int x0 = CellOf(owner->m_BoxMin.x - m), x1 = CellOf(owner->m_BoxMax.x + m);
  const int z0 = CellOf(owner->m_BoxMin.z - m), z1 = CellOf(owner->m_BoxMax.z + m);
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z)
      for (int t = 0; t < kListTypes; ++t) {
        TriList& l = m_Grid[x][z].lists[t];
        for (int i = 0; i < l.count; ++i) {
          CollideTri* tri = l.slots[i];
          if (!tri || (only ? tri != only : tri->owner != owner)) continue;
          *list = PoolNew<TriCellRef>(CellKey(x, z, t, i), tri, *list);
          // The slot is emptied but the count stays and nothing moves up, so the keys of other
          // recorded triangles still fit. Loops over slots must therefore expect nulls.
          l.slots[i] = nullptr;
          NoteChange();
          if (m_SegmentTree) m_SegmentTree->SlotChanged(tri, nullptr);
        }
      }
}

void CollisionWorld::PutBackTriangles(TriCellRef** list) {
  if (!list) return;
  while (*list) {
    TriCellRef* r = *list;
    *list = r->next;
    if (CollideTri** slot = CheckedSlotForKey(r->key)) {
      // A triangle outside the grid is missed by ClearAllStamps; its old stamp could match a new
      // query after a wrap.
      r->tri->stamp = 0;
      // Must run before the slot is written, since it passes the slot's old content to the tree.
      if (m_SegmentTree) m_SegmentTree->SlotChanged(*slot, r->tri);
      *slot = r->tri;
      NoteChange();
    }
    // The record is freed even when its key no longer names a slot, so the list always ends empty.
    PoolDelete(r);
  }
}

void CollisionWorld::LinkModel(CollisionObject* model) {
  if (!m_Grid || !model) return;
  NoteChange();
  const int x0 = CellOf(model->m_BoxMin.x), x1 = CellOf(model->m_BoxMax.x);
  const int z0 = CellOf(model->m_BoxMin.z), z1 = CellOf(model->m_BoxMax.z);
  for (int x = x0; x <= x1; ++x)
    for (int z = z0; z <= z1; ++z) m_Grid[x][z].models = PoolNew<ModelDistNode>(model, m_Grid[x][z].models);
}

void CollisionWorld::UnlinkModel(CollisionObject* model) {
  if (!m_Grid || !model) return;
  NoteChange();
  // Searches the whole grid rather than the cells under the box, because the box may have moved
  // since the model was linked.
  for (int x = 0; x < kGrid; ++x)
    for (int z = 0; z < kGrid; ++z)
      for (ModelDistNode** p = &m_Grid[x][z].models; *p;) {
        if ((*p)->object == model) {
          ModelDistNode* dead = *p;
          *p = dead->next;
          PoolDelete(dead);
        } else {
          p = &(*p)->next;
        }
      }
}

void CollisionWorld::FreeGrid() {
  NoteChange();
  // The tree is built over the triangles released below, so it goes before them.
  m_SegmentTree.reset();
  if (!m_Grid) return;
  for (int x = 0; x < kGrid; ++x)
    for (int z = 0; z < kGrid; ++z) {
      GridCell& c = m_Grid[x][z];
      for (TriList& l : c.lists) {
        // Runs once for each slot, so a triangle standing in several cells is released once per
        // cell, and emptied slots pass null.
        for (int i = 0; i < l.count; ++i) ReleaseTriangle(l.slots[i]);
        delete[] l.slots;
        l = TriList{};
      }
      ModelDistNode::FreeList(c.models);
      // Back to the unknown span, so that a reused grid does not skip segments by the old level's
      // heights.
      c.triLow = -kUnboundedY;
      c.triHigh = kUnboundedY;
      while (c.planes) {
        PlaneLink* n = c.planes->next;
        PoolDelete(c.planes);
        c.planes = n;
      }
    }
  // One emptied grid is kept for the next level.
  if (m_SpareGrid) {
    m_Grid.reset();
  } else {
    m_SpareGrid = std::move(m_Grid);
  }
}

bool CollisionWorld::BuildSegmentTree() {
  NoteChange();
  m_SegmentTree.reset();
  // Built aside and installed only on success; after a failure there is no tree and the queries
  // walk the cells.
  auto tree = std::make_unique<SegmentTree>();
  if (!m_Grid || !tree->Build(*this)) return false;
  m_SegmentTree = std::move(tree);
  return true;
}

void CollisionWorld::DropSegmentTree() {
  NoteChange();
  m_SegmentTree.reset();
}

void CollisionWorld::FreeLightmapPlanes() {
  if (m_Grid)
    for (int x = 0; x < kGrid; ++x)
      for (int z = 0; z < kGrid; ++z)
        while (PlaneLink* p = m_Grid[x][z].planes) {
          // Frees only the link; the plane itself belongs to the m_LMPlanes list and is deleted
          // once, below.
          m_Grid[x][z].planes = p->next;
          PoolDelete(p);
        }
  while (m_LMPlanes) {
    PlaneLink* n = m_LMPlanes->next;
    delete m_LMPlanes->plane;
    PoolDelete(m_LMPlanes);
    m_LMPlanes = n;
  }
}

void CollisionWorld::FreeCollision() {
  // Leaves m_Grid null with the cells' plane links already freed, so the next call has only the
  // planes and their main list to free.
  FreeGrid();
  FreeLightmapPlanes();
  m_VertexPool = VertexPool{};
}
