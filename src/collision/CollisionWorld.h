// The collision and navigation half of a loaded tactical level: bounds, the
// 64 x 64 grid of typed triangle lists with dynamic-object and lightmap-plane
// links, the shared vertex pool, one query stamp, the segment, swept-box,
// pick and lightmap-plane queries, and the navigation marks with their grids,
// graph and leaf table. The scene's `World` derives from this class; tools
// and tests use it alone with stand-in objects.
//
// Shared level rules live here so that the loader and the baker cannot drift
// apart: ComputeBounds (extent, cell size), ObjectFromKey / ObjectKeyFor (the
// order of a group's list), CellKey / SlotForKey, ReadDim.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "collision/Portal.h"
#include "collision/SweepBox.h"
#include "core/MathTypes.h"

class PackArchive;
class CollisionObject;
class NavGraph;
struct CollideTri;
struct CollideTriRef;
struct TriHitNode;
struct TriCellRef;
struct SweepBox;
struct LMPlane;
struct NavMark;
struct CPList;
class SegmentTree;

// Query flags of the segment queries: which lists and rules a walk uses.
enum SegmentQueryFlags : std::uint32_t {
  sqType4 = 0x1,  // list 4, and list 5 when the segment is not horizontal
  sqType2 = 0x2,
  sqType3 = 0x4,
  sqType0 = 0x8,
  sqType1 = 0x10,
  sqType6 = 0x20,  // tree rule
  sqBothSides = 0x80,
  sqTexelTest = 0x100,
  sqNoTrees = 0x200,
  sqModels = 0x400,
  sqExactModels = 0x800,
  sqType8 = 0x1000,  // tree rule
  sqType9Steep = 0x2000,
  sqType9 = 0x4000,
  sqType10 = 0x8000,
  sqType8Solid = 0x10000,
  sqTreesOnly = 0x40000,
};

struct SegmentHit {
  CollisionObject* m_Model = nullptr;      // nearest hit when a model
  CollisionObject* m_LastModel = nullptr;  // model most recently accepted as nearest
  Vec3 m_Point;
  Vec3 m_Normal;
  CollideTri* m_Tri = nullptr;  // triangle most recently accepted as nearest
  float m_T = 1.0f;             // 1 means no hit
};

// A closed door a move passes (switch table index), newest first.
struct DoorNode {
  int index = 0;
  DoorNode* next = nullptr;
  DoorNode(int i, DoorNode* n) : index(i), next(n) {}
  static void FreeList(DoorNode*& head);
};

struct LightmapRayHits {
  int m_Count = 0;
  Vec3 m_Point;
  LMPlane* m_Planes[4] = {};
  float m_U[4] = {}, m_V[4] = {}, m_Ts[4] = {};
};

// The camera as the screen pick ray needs it.
struct PickView {
  float width = 800, height = 600;  // back buffer in pixels
  Matrix4 projection = Matrix4::Identity();
  Matrix4 view = Matrix4::Identity();
};

class CollisionWorld {
 public:
  static constexpr int kGrid = 64;
  static constexpr int kListTypes = 11;
  static constexpr int kLeafWords = 32 * 32 * 32;
  static constexpr int kMaxListEntries = 32767;
  // A triangle is placed in every cell its footprint grown by this much touches.
  static constexpr float kPlacementMargin = 0.5f;
  static constexpr float kUnboundedY = 3.0e38f;

  struct TriList {
    std::int32_t count = 0;
    CollideTri** slots = nullptr;
  };
  struct PlaneLink {
    LMPlane* plane = nullptr;
    PlaneLink* next = nullptr;
    PlaneLink(LMPlane* p, PlaneLink* n) : plane(p), next(n) {}
  };
  struct GridCell {
    TriList lists[kListTypes];
    ModelDistNode* models = nullptr;  // dynamic-object links
    PlaneLink* planes = nullptr;      // lightmap-plane links
    // Height span of the triangles listed in the cell, grown for rounding;
    // the whole line while unknown. A segment clear of it cannot hit them.
    float triLow = -kUnboundedY, triHigh = kUnboundedY;
  };
  struct VertexPool {
    std::unique_ptr<Vec3[]> vectors;
    std::int32_t count = 0;
  };
  // A ladder object and the marks nearest to its two ends.
  struct Ladder {
    CollisionObject* object = nullptr;
    NavMark* ends[2] = {};
  };

  CollisionWorld();
  virtual ~CollisionWorld();
  CollisionWorld(const CollisionWorld&) = delete;
  CollisionWorld& operator=(const CollisionWorld&) = delete;

  // ---- level content the scene provides ----
  // Level groups (buildings) by number; empty slots are null. Owned by the
  // scene (LevelGroup::Free); the collision code only reads them.
  std::vector<std::unique_ptr<LevelGroup>> m_Groups;
  // The switch table (two-state objects): the state byte of each, 0 in the
  // state the level starts with. The scene may keep its own table instead.
  std::vector<std::uint8_t> m_SwitchStates;
  virtual int SwitchCount() const { return int(m_SwitchStates.size()); }
  virtual std::uint8_t SwitchState(int index) const { return m_SwitchStates[std::size_t(index)]; }
  // The lock byte of each, as many as there are switches: a locked object
  // (shut and locked) cannot be opened. The scene keeps its own instead.
  std::vector<std::uint8_t> m_SwitchLocks;
  virtual std::uint8_t SwitchLocked(int index) const {
    return index >= 0 && std::size_t(index) < m_SwitchLocks.size() ? m_SwitchLocks[std::size_t(index)] : 0;
  }
  // The world box of the object a switch index names; false when unknown.
  virtual bool SwitchObjectBox(int /*index*/, Vec3& /*min*/, Vec3& /*max*/) const { return false; }
  // Switches the object to its other state (moveActors: actors standing in
  // it are moved out); false, and nothing changes, for an unknown index or,
  // with respectLocks, a locked object that is shut.
  virtual bool SwitchObjectState(int /*index*/, bool /*moveActors*/, bool /*respectLocks*/) { return false; }
  // Lightmap page size of the "Dim" member (256 without it) and its DOUBLE flag.
  int m_LightmapDim = 256;
  bool m_DoubleLightmaps = false;
  // Reads "Dim" from a level package into the two members above.
  void ReadDim(const PackArchive& package);

  // ---- bounds (the loader's rule; the baker calls the same) ----
  void ComputeBounds();

  // ---- collision half ----
  std::unique_ptr<std::uint32_t[]> m_LeafTable;  // kLeafWords words
  float m_LeafCellSize = 0;
  float m_InvLeafCellSize = 0;
  float m_Extent = 0;
  float m_ClipExtent = 0;
  float m_GroundBandLow = 0;
  float m_GroundBandHeight = 1.0f;
  float m_HighestY = -1000000.0f;
  float m_LowestY = 1000000.0f;
  float m_CellSize = 0;
  std::unique_ptr<GridCell[][kGrid]> m_Grid;  // [x][z]
  VertexPool m_VertexPool;
  PlaneLink* m_LMPlanes = nullptr;
  std::uint32_t m_QueryStamp = 0;

  // Reads "VertexPool", "CollideTri" and "LMPInfo". False, with nothing
  // half-built, when a required member is missing or damaged (logged).
  bool LoadCollision(const PackArchive& package);
  // The same from member bytes (tools, tests, fuzzing). lmpInfo may be empty.
  bool LoadCollision(const std::vector<std::uint8_t>& vertexPool, const std::vector<std::uint8_t>& collideTri,
                     const std::vector<std::uint8_t>& lmpInfo);
  bool LoadCollisionTriangles(const std::vector<std::uint8_t>& vertexPool, const std::vector<std::uint8_t>& collideTri);
  // Replaces the lightmap planes (and their cell links) with those of an
  // "LMPInfo" member; needs the grid. Damaged records are skipped, logged.
  void LoadLightmapPlanes(const std::vector<std::uint8_t>& lmpInfo);
  void FreeLightmapPlanes();
  void FreeCollision();
  bool HasCollision() const { return m_Grid != nullptr; }

  static std::int32_t CellKey(int x, int z, int listType, int index) {
    return std::int32_t(std::uint32_t(x & 63) | std::uint32_t(z & 63) << 6 | std::uint32_t(listType & 15) << 12 |
                        std::uint32_t(index) << 16);
  }
  // The slot of a list; null for a list type above 10. The index is not checked.
  CollideTri** ListSlot(int x, int z, int listType, int index);
  CollideTri** SlotForKey(std::int32_t key);
  // The slot of a key when it names one inside its list, else null.
  CollideTri** CheckedSlotForKey(std::int32_t key);

  // The object an ObjectKey names: group in the high 16 bits, position in the
  // group's list in the low 16, where an object with a twin takes two
  // positions (itself, then its twin). Null for -1, an unknown group or a
  // position beyond the list.
  CollisionObject* ObjectFromKey(std::int32_t key) const;
  // The key of an object (or twin) of a group's list; -1 when it is not there.
  std::int32_t ObjectKeyFor(const CollisionObject* object) const;

  // Grid cell of a coordinate, clamped to 0..63 (cell 0 for a cell size of 0
  // or a value that is not a number).
  int CellOf(float v) const;
  // Unclamped cell; false when it lies outside 0..63 or is not a number.
  bool CellIndex(float v, int& cell) const {
    if (!(m_CellSize > 0)) return false;
    const float q = v / m_CellSize;
    if (!(q >= -32.0f && q < 32.0f)) return false;
    int i = int(q);
    if (float(i) > q) --i;
    cell = i + 32;
    return true;
  }

  // Takes an object's triangles out of every slot of the cells under its box
  // and records them (head first) in *list; puts them back again. One of
  // its triangles alone (a broken pane) the same way. While there is a
  // segment tree, slots change only through these (it counts them).
  void TakeOutTriangles(const CollisionObject* owner, TriCellRef** list);
  void TakeOutTriangle(const CollisionObject* owner, const CollideTri* triangle, TriCellRef** list);
  void PutBackTriangles(TriCellRef** list);
  // Links a placed model into (or out of) the dynamic lists of the cells under its box.
  void LinkModel(CollisionObject* model);
  void UnlinkModel(CollisionObject* model);

  // The next query stamp. When the counter wraps, every stamp is cleared so
  // that nothing stale can equal the new one.
  std::uint32_t NextQueryStamp();

  // A value that changes whenever the level's triangles in the cells (a door
  // shown or hidden, a pane broken), the linked models' lists, the marks or
  // the loaded content change; no two worlds (nor one world before and after
  // a load) share one. An answer worked out from the triangles and marks
  // alone holds while it stays. Objects that move their box without being
  // linked again (physics, the scene's own lists) do not change it: an answer
  // that met a model must not be kept by it.
  std::uint64_t ChangeStamp() const { return m_ChangeStamp; }
  void NoteChange();

  // ---- segment queries ----
  // The answers are those of the grid walk (TraceSegmentCells) to the bit:
  // the same nearest triangle or model, ties going to the one the walk meets
  // first, the same fields of the hit. With a segment tree the triangles
  // come from it and only the models are looked for along the cells.
  bool TestSegment(Vec3& from, Vec3& to, std::uint32_t flags, std::uint32_t classMask, SegmentHit& hit);
  bool TraceSegmentGrid(const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t classMask,
                        SegmentHit& hit);
  // The walk over the grid cells the segment crosses, testing every listed
  // triangle and linked model: the reference the tree's answers keep to,
  // and the query of a grid without a tree.
  bool TraceSegmentCells(const Vec3& from, const Vec3& to, std::uint32_t flags, std::uint32_t classMask,
                         SegmentHit& hit);
  // The tree over the grid's triangles for the segment queries, built when
  // the collision is loaded. A grid filled by hand has none until this is
  // called; false (no tree, the cells are walked) when it cannot have one.
  bool BuildSegmentTree();
  void DropSegmentTree();
  const SegmentTree* Tree() const { return m_SegmentTree.get(); }
  // The queries walk the cells even with a tree (the benchmarks' yardstick).
  bool m_WalkCells = false;
  // Pulls the segment into the level box, end by end and axis by axis.
  void ClipSegment(Vec3& from, Vec3& to) const;

  // ---- swept-box queries ----
  // One move's swept box made once for the tests of the move that follow
  // one another (the walls that stopped the last moves, then the full test):
  // the segment as the tests take it, the box, its lanes and the cells at its
  // ends. The caller hands it from test to test; the level must not change
  // in between.
  struct SweptMove {
    Vec3 from, to;
    SweepBox box;
    SweepBoxLanes lanes;
    int x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    bool steep = false, low = false, high = false;
    // A shortcut answers: an end outside the level, the box leaving the
    // grid, the leaf table.
    bool blocked = false;
  };
  // `clip`: the segment pulled into the level box first and an end still
  // outside the level blocks (TestSweptBox; TraceSweptBoxGrid has neither).
  SweptMove PrepareSweptMove(const Vec3& from, const Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                             bool clip = true) const;
  // TestSweptBox (or TraceSweptBoxGrid) of the prepared move.
  bool TestSweptMove(const SweptMove& move, CollideTri** blocker, DoorNode** doors);
  bool TestSweptBox(Vec3& from, Vec3& to, const Vec3& boxMin, const Vec3& boxMax, CollideTri** blocker,
                    DoorNode** doors);
  bool TraceSweptBoxGrid(const Vec3& from, const Vec3& to, const Vec3& boxMin, const Vec3& boxMax, CollideTri** blocker,
                         DoorNode** doors);
  CollideTriRef* CollectSweptBoxHits(Vec3& from, Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                                     ModelDistNode** models);
  CollideTriRef* CollectSweptBoxGrid(const Vec3& from, const Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                                     ModelDistNode** models);
  CollideTri* SweepFirstHit(const SweepBox& box, bool withModels, bool withType9);
  // True when TestSweptBox, without doors, surely finds the move blocked
  // because the box touches one of the triangles (nulls skipped) in a cell
  // and list its walk looks at, or a shortcut of it blocks the move; false
  // leaves the answer to it. Many moves from one place run into the same
  // walls: the triangles that blocked the last ones are a cheap first test.
  bool SweepMeets(const Vec3& from, const Vec3& to, const Vec3& boxMin, const Vec3& boxMax,
                  const CollideTri* const* tris, int count) const;
  bool SweepMeets(const SweptMove& move, const CollideTri* const* tris, int count) const;
  // The leaf table blocks the move at once (both points in the ground band).
  bool LeafBlocks(const Vec3& from, const Vec3& to) const;

  // ---- picking, hit lists, lightmap-plane rays ----
  bool PickScreenRay(const PickView& view, float x, float y, std::uint32_t flags, std::uint32_t classMask,
                     SegmentHit& hit);
  TriHitNode* CollectSegmentHits(Vec3 from, Vec3 to);
  bool TraceLightmapPlanes(const Vec3& from, const Vec3& to, LightmapRayHits& out);

  // ---- navigation half ----
  std::vector<Ladder> m_Ladders;
  CPList* m_Marks = nullptr;  // top-level marks, newest first; owns them
  std::unique_ptr<NavGraph> m_Graph;
  float m_MarkScale = 0.5f;
  std::unique_ptr<CPList*[][kGrid]> m_MarkGrid;       // [x][z], by the cell of a mark's centre
  std::unique_ptr<CPList*[][kGrid]> m_ChildMarkGrid;  // child marks by their own centre
  float m_MarkCellSize = 0;
  float m_MarkSearchRadius = 10.0f;  // the nearest-mark searches of the AI

  // Reads "marks.CP" and "leafs.cp". False, with no marks and a graph of the
  // two temporary slots, when "marks.CP" is missing or damaged (logged).
  bool LoadMarks(const PackArchive& package);
  bool LoadMarks(const std::vector<std::uint8_t>& marks, const std::vector<std::uint8_t>* leafs);
  // Reads "leafs.cp" text; a missing or short table reads as zeros.
  void ReadLeafTable(const std::vector<std::uint8_t>* leafs);
  void FreeMarks();
  void InsertMark(NavMark* mark);
  void RemoveMark(NavMark* mark);
  NavMark* FindNearestMark(const Vec3& position, float centreScale, float radius);
  NavMark* FindNearestChildMark(const Vec3& position, float centreScale, float radius);
  NavMark* FindNearestMarkInGrid(CPList* (*grid)[kGrid], const Vec3& position, float centreScale, float radius);
  // Every level mark whose point (as FindNearestMark computes it) lies
  // within the radius, nearest first: FindNearestMark's answer and the ones
  // to try after it.
  std::vector<NavMark*> MarksNearestFirst(const Vec3& position, float centreScale, float radius);
  int CollectMarksInRadius(const Vec3& position, float radius, CPList** out);
  int FindLadderAtMark(const NavMark* mark) const;
  // The first level mark (or child) with this id, or null.
  NavMark* FindMarkById(int id) const;
  int MarkCellOf(float v) const;
  // The level loader's last step: each ladder's two end points become the
  // marks nearest to them (corner distance, radius 1).
  void AttachLadder(CollisionObject* object, const Vec3& end0, const Vec3& end1);

  // Frees collision and navigation.
  void FreeAll();
  // FreeAll, then every group with the objects it owns.
  void FreeAllAndGroups();

 private:
  void ClearAllStamps();
  void FreeGrid();
  void TakeOut(const CollisionObject* owner, const CollideTri* only, TriCellRef** list);
  // Fills each cell's triangle height span (cells with a doubtful triangle
  // stay unbounded).
  void ComputeCellSpans();
  // A freed grid's cells, kept cleared for the next load (levels are
  // loaded one after another; the grid is large).
  std::unique_ptr<GridCell[][kGrid]> m_SpareGrid;
  std::unique_ptr<SegmentTree> m_SegmentTree;
  std::uint64_t m_ChangeStamp = 0;

 public:
  // Scratch of the tree queries that need the walk's order of cells (ties,
  // models): the cells the walk crosses (x * kGrid + z), in order.
  struct WalkScratch {
    std::vector<std::int32_t> cells;
  };
  WalkScratch m_Walk;

 private:
  // The last view PickScreenRay inverted, and its inverse.
  struct PickInverse {
    Matrix4 view, inverse;
    bool valid = false;
  };
  PickInverse m_PickInverse;
};

// The first triangle of a hide list (TriCellRef records) that the box touches.
bool HitListBlocksSweep(const SweepBox& box, const TriCellRef* list);

// A segment end pulled toward an anchor: moved = anchor + (moved - anchor) s.
Vec3* PullSegmentEnd(const Vec3& anchor, Vec3& moved, float s);

// Told after every switch object changed state (cached sight rays go stale);
// the composition root connects the actors' sight table.
using SwitchChangedListener = void (*)();
void SetSwitchChangedListener(SwitchChangedListener listener);
SwitchChangedListener SwitchChangedListenerInUse();
void NotifySwitchChanged();

// The level whose collision the game queries now (set by the level loader).
CollisionWorld* CurrentCollisionWorld();
void SetCurrentCollisionWorld(CollisionWorld* world);

// The ground below a point: a segment 200 units straight down (0x10BF); the
// point itself when nothing is hit or it lies outside 99 % of the extent.
void DropPointToGround(const Vec3& point, Vec3& out, CollisionWorld* world = nullptr);
// The mark at a point (within 5), or with `nearest` the nearest one.
NavMark* FindAreaAt(const Vec3& point, bool nearest, CollisionWorld* world = nullptr);
