// The weighted directed graph on which long paths are planned: one node per
// navigation mark plus two temporary slots (start, goal) at the end; edges
// with door references and points; fourteen navigation slots whose bits close
// edges and nodes to groups of actors; a bucketed A* with lazy leg checks, a
// variant with a per-leg limit, and a plain two-cost Dijkstra.
// Edge lists and costs change only through the graph's methods, and bit 31
// of an edge is never cleared once the edge is made: the search keeps a copy
// of each node's list with the costs of its proven edges and drops it when
// one of those methods changes the list or a cost.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "core/MathTypes.h"

class CollisionWorld;
struct NavMark;
struct NavNode;
struct NavEdge;
struct NavSearchRecord;
struct RoutePoint;

inline constexpr float kNavImpossible = 1000000.0f;
inline constexpr int kNavSlots = 14;

enum NavEdgeFlags : std::uint32_t {
  neSlotMask = 0x3FFF,  // bits 0..13: closed to slot s
  neCheckShift = 14,    // bits 14..27: block test pending for slot s
  neCheckMask = 0x3FFFu << 14,
  neLink = 1u << 28,  // link flag from the marks file
  neWatched = 1u << 29,
  neTree = 1u << 30,
  neProven = 1u << 31,
};

// The leg check's context (the path builder owns its meaning and budgets).
struct NavLegContext {
  NavNode* previous = nullptr;
  NavNode* node = nullptr;
  NavEdge* edge = nullptr;
  const void* pathParams = nullptr;
  NavNode* start = nullptr;
  NavNode* goal = nullptr;
  int budget[2] = {10, 10};
};

// The actor for whom a search runs, as the search sees it.
class NavSearcher {
 public:
  virtual ~NavSearcher() = default;
  int m_NavSlot = 0;
  bool (*m_NavBlockTest)(void* data, NavNode* from, NavEdge* edge) = nullptr;
  void* m_NavBlockTestData = nullptr;

  // The estimate from a node to the goal.
  virtual float EstimateCost(NavNode* node, NavNode* goal, const void* pathParams) = 0;
  // The leg check of an unproven edge: true when the leg can be walked.
  virtual bool CheckLeg(NavLegContext& context) = 0;
  // The watch check of a tree edge: 0 free, -1 blocked without a detour,
  // other values a detour exists.
  virtual int WatchLeg(NavNode* /*current*/, NavNode* /*previous*/, const void* /*pathParams*/) { return 0; }
  // Counted-side or move-freely searchers fall back on a watch result of -1.
  virtual bool FallsBackOnBlockedWatch() const { return false; }
};

struct NavEdge {
  // What the search reads of every edge comes first, within 32 bytes.
  NavNode* target = nullptr;
  NavEdge* next = nullptr;
  std::int16_t* doors = nullptr;  // [0] = n, then n door references
  float cost = 0.01f;
  std::uint32_t flags = 0;
  float secondCost = 0.01f;
  std::int16_t pointCount = 0;
  Vec3* points = nullptr;       // fixed points of the link (pointCount > 0)
  RoutePoint* route = nullptr;  // cached detailed route (pointCount 0)

  // The cost plus 7 for every door whose state blocks the leg. References 0
  // or beyond the switch table add nothing.
  float CostWithDoors(const CollisionWorld* world) const;
  // Some negative reference names a switch object in its starting state.
  bool NeedsDoorSwitch(const CollisionWorld* world) const;
  int DoorCount() const { return doors ? doors[0] : 0; }
};

struct NavAlternative {
  float g = 0, f = 0;
  NavNode* predecessor = nullptr;
  NavEdge* edge = nullptr;
  NavAlternative* next = nullptr;
};

// A node's record of the last search as the plain search keeps it; the
// bucketed search keeps the same values in arrays by node index.
struct NavSearchRecord {
  float g = kNavImpossible, f = kNavImpossible;
  NavNode* node = nullptr;
  std::uint8_t closed = 0;
  std::uint8_t proven = 0;  // reached over a proven edge
  NavAlternative* alternatives = nullptr;
  NavSearchRecord* prev = nullptr;
  NavSearchRecord* next = nullptr;
  std::int16_t list = -1;  // where it lies: -1 unreached, 500 the sorted open list, -2 none
};

struct NavNode {
  NavMark* mark = nullptr;
  std::int32_t index = 0;
  std::uint32_t closedSlots = 0;
  NavNode* predecessor = nullptr;
  NavEdge* pathEdge = nullptr;
  NavEdge* edges = nullptr;  // to regular nodes, newest first
  NavEdge* goalEdge = nullptr;
  NavEdge* startEdge = nullptr;
  NavSearchRecord* record = nullptr;

  void SetMark(NavMark* m) { mark = m; }
};

struct NavSearchScratch;

class NavGraph {
 public:
  explicit NavGraph(int count);
  virtual ~NavGraph();
  NavGraph(const NavGraph&) = delete;
  NavGraph& operator=(const NavGraph&) = delete;

  virtual void Init();
  virtual void Clear();

  const void* m_PathParams = nullptr;  // the searcher's path parameters (not owned)
  NavSearcher* m_Searcher = nullptr;
  std::unique_ptr<NavNode*[]> m_Nodes;
  std::int32_t m_Count = 0;  // slots, the two temporary ones included
  std::int32_t m_SlotUsers[kNavSlots] = {};
  const CollisionWorld* m_World = nullptr;  // switch states for door costs

  int StartSlot() const { return m_Count - 2; }
  int GoalSlot() const { return m_Count - 1; }
  NavNode* Node(int index) const { return index >= 0 && index < m_Count ? m_Nodes[index] : nullptr; }

  NavNode* SetNode(int index, NavMark* mark);
  NavNode* FindNodeOfMark(const NavMark* mark) const;
  NavEdge* AddEdge(NavNode* from, NavNode* to, float cost, bool proven = false, std::int16_t* doors = nullptr,
                   std::int16_t pointCount = 0, Vec3* points = nullptr);
  NavEdge* AddEdge2(NavNode* from, NavNode* to, float cost, float secondCost, bool proven,
                    std::int16_t* doors = nullptr);
  void SetEdgeCosts(NavNode* from, NavNode* to, float cost, float secondCost);
  void SetEdgeCost(NavNode* from, NavNode* to, float cost);
  NavEdge* FindEdge(NavNode* from, NavNode* to) const;
  void RemoveNode(int index);
  void UnlinkIncoming(int index);
  void RemoveNodes(int n, NavNode** nodes);
  void Grow(int extra);
  // Copies are laid out for the search at once (see LayOutEdges).
  std::unique_ptr<NavGraph> Copy() const;
  std::unique_ptr<NavGraph> CopyWithout(int n, NavNode** nodes) const;
  // Lays out the compact copies of every node's edges that the search reads,
  // for a graph built whole before it is searched (else its fourth search
  // does). Later changes to the graph keep them up to date.
  void LayOutEdges();
  NavMark* GetNodeMark(int index) const { return Node(index) ? Node(index)->mark : nullptr; }
  NavEdge* GetNodeEdges(int index) const { return Node(index) ? Node(index)->edges : nullptr; }

  void BlockEdgeForSlot(NavNode* from, NavNode* to);
  void ClearEdgeCheck(NavNode* from, NavNode* to);
  NavGraph* BlockEdgesForSlot(int n, NavEdge** edges, int slot);
  void ResetSlot(const NavSearcher* searcher);

  bool FindPath(NavNode* start, NavNode* goal, float* maxCost = nullptr);
  bool FindPathLegLimit(NavNode* start, NavNode* goal, float maxLeg, float* maxCost = nullptr);
  bool FindPathVia(NavNode* start, NavNode* goal, float maxLeg) { return FindPathLegLimit(start, goal, maxLeg); }
  bool FindWeightedPath(float weight, NavNode* start, NavNode* goal, float maxLeg);

  // Stores node's mark and returns its predecessor (null when either is null).
  static NavNode* StepPath(NavNode* start, NavNode* node, NavMark** mark);

  // Expansions of the last search (benchmarks, tests).
  int m_LastExpansions = 0;
  // Nodes looked at by the last UnlinkIncoming (tests).
  int m_LastUnlinkVisits = 0;

 private:
  bool Search(NavNode* start, NavNode* goal, float maxLeg, float* maxCost, bool legLimit);
  // The search's records and state (arrays by node index), the nodes the
  // last search changed, and its open buckets; kept between searches so that
  // a search resets only what the one before it touched.
  std::unique_ptr<NavSearchScratch> m_Scratch;
  void FreeNode(NavNode* node);
  // Drops node i's links into gone: edges, way, alternatives. Its list of
  // edges is looked through only when `listed` (see UnlinkIncoming).
  void UnlinkFrom(int i, NavNode* gone, bool listed = true);
  // The nodes that were given an edge into the start (0) or goal (1) slot
  // since it was last emptied (some may have lost it since), so that the
  // search's temporary nodes go without a look at every node.
  std::vector<std::int32_t> m_IntoTemporary[2];
  // Fresh state for the bucketed search: every node's after a change to
  // the graph, else that of the nodes the last search touched.
  void FreeSearchRecords();
  // Fresh records on every node for the plain search.
  void FreshRecords();
  void ResetAllRecords();
};

void FreeNavEdge(NavEdge* edge);
