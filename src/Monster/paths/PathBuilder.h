// Path building: a destination becomes the queued actions that walk an
// actor there. A direct detailed route is tried first, then the level's
// navigation graph; actors standing in the way are walked around by
// detours, doors on the way get door actions and ladders climbing actions.
// Also the three callbacks the graph search asks (estimate, leg check,
// actor check) and the helpers the builder and other actor code share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class NavGraph;
class ZMonster;
struct NavLegContext;
struct NavMark;
struct NavNode;
struct QueuedAction;

// Puts the action at the front of the list.
void PushFrontAction(QueuedAction** list, QueuedAction* a);

// What a caller may ask of one build.
struct PathRequest {
  float limit = 1000000.0f;     // in: the search's cost limit; out: the cost found
  std::uint8_t keepStart = 0;   // the temporary start node stays in the graph
  std::uint8_t reuseStart = 0;  // an existing start node keeps its edges
  NavMark* destMark = nullptr;  // the mark the destination lies in
};

// How a leg goes around standing actors (small-block records, freed as a tree).
struct DetourNode {
  // -1 unset, 1 one waypoint, 2 two waypoints, 3 and 4 a waypoint inside a
  // mark near the start or near the end.
  int kind = -1;
  Vec3 a, b;
  ZMonster* blocker = nullptr;
  DetourNode* child[3] = {};
  static void Free(DetourNode*& tree);
};

// The graph search's cost limit and the limit of each leg to or from a mark:
// without a limit asked for, one and a half times the way plus five times the
// climb plus 15 (unless the actor moves freely); legs at most 75.
void PathSearchLimits(const Vec3& start, const Vec3& dest, float asked, bool moveFreely, float* limit, float* legLimit);

// The box every test of one build uses: the pose box raised 0.1875 from
// the floor and 0.15 narrower on each side.
BoundBox MakePathBox(const ZMonster& actor);
BoundBox MakePathBox(int pose);
// Where a body of horizontal diagonal d stands for a mark.
Vec3 MarkPoint(const NavMark* mark, float diagonal);

float NavEdgeCostOpen(NavNode* node, NavNode* goal, const BoundBox& box, ZMonster* searcher);
// A search over the graph with the actor's checks on each edge (its danger
// slot and edge test included); legLimit > 0 caps every leg. The way is
// left on the nodes for NavGraph::StepPath.
bool FindActorPath(NavGraph& graph, NavNode* start, NavNode* goal, ZMonster* actor, const BoundBox& box,
                   float legLimit);
bool NavEdgeCostBlocked(NavLegContext& context);
int NavEdgeCostWatched(NavNode* node, NavNode* previous, ZMonster* searcher, const BoundBox& box);

// A floor 0.3 under every fifth of the way (steps of at least 2).
bool HasGroundAlong(const Vec3& from, const Vec3& to, const BoundBox& box);

// 0 free, 1 blocked, 2 blocked with a detour in *tree.
int SegmentBlockedByActor(const Vec3& from, const Vec3& to, ZMonster* searcher, bool allowDetour, const BoundBox& box,
                          DetourNode** tree, bool smallBlockers);
inline int TestLegForBlockers(const Vec3& from, const Vec3& to, ZMonster* searcher, bool allowDetour,
                              const BoundBox& box, DetourNode** tree, bool smallBlockers) {
  return SegmentBlockedByActor(from, to, searcher, allowDetour, box, tree, smallBlockers);
}
int PlanSideDetour(const Vec3& from, const Vec3& to, ZMonster* searcher, ZMonster* blocker, float reach,
                   const Vec3& closest, const BoundBox& box, DetourNode** tree, bool smallBlockers);
// 0 nobody blocks, -1 blocked without a detour, else the detour's kind.
int PlanActorDetour(const Vec3& from, const Vec3& to, ZMonster* searcher, const BoundBox& box, DetourNode** tree);
inline int TestLegAgainstActors(const Vec3& from, const Vec3& to, ZMonster* searcher, const BoundBox& box,
                                DetourNode** tree) {
  return PlanActorDetour(from, to, searcher, box, tree);
}

// Puts the actions of the leg in front of the list and frees the tree.
// False when the action pool ran out.
bool BuildDetourActions(ZMonster* actor, const Vec3& from, const Vec3& to, DetourNode* tree, QueuedAction** list,
                        int walkType, int pose, const BoundBox& box);
// Splits walk steps at the doors of the list; false when a locked door was
// handled. A door with no walk step to split is skipped.
bool InsertDoorActions(QueuedAction** list, ZMonster* actor, const std::vector<int>& doors);
// The child of m whose mark point costs strictly less to reach from p than
// m's own point; null when none.
NavMark* FindBestChildMark(const Vec3& p, NavMark* mark, const BoundBox& box);
// A path that starts on a ladder first climbs to its upper end and steps off.
void PrependLadderExit(QueuedAction** list, int ladder, const Vec3& start, ZMonster* actor);
// Where an action in progress has got to.
void GetActionCurrentPoint(const QueuedAction* action, Vec3& out);
inline void GetActionMoveVector(const QueuedAction* action, Vec3& out) { GetActionCurrentPoint(action, out); }

// A line that describes one built action for tools and the console: kind,
// animation state, origin -> destination, and the door, ladder or blocker
// it names.
std::string DescribePathAction(const QueuedAction* action);
