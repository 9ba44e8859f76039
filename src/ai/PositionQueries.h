// Where an actor or a point stands among the level's navigation marks,
// where cover lies, which marks overlook unseen ground, a route over the
// marks, the danger channels of a group's path searches, and the unit
// references of saved records.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class CollisionWorld;
class TextReader;
class TextWriter;
class ZMonster;
struct AiUnit;
struct CPList;
struct NavEdge;
struct NavMark;
struct NavNode;
struct QueuedAction;

// The level's marks in its list order, only those near the point when the
// level's mark grid can tell: every mark whose position lies within
// `radius` of the point horizontally, and every mark whose anchor for a box
// diagonal of 2 x anchorScale does, is among them.
std::vector<NavMark*> LevelMarksNear(CollisionWorld* level, const Vec3& point, float radius, float anchorScale);
// Where an actor of box diagonal d stands on a mark.
Vec3 MarkAnchorPoint(const NavMark* mark, float diagonal);
Vec3 MarkAnchorPoint(const NavMark* mark, const ZMonster* actor);
// The actor's collision box, bottom raised 0.1875 and 0.15 narrower each side.
BoundBox StraightRouteBox(ZMonster* actor);
bool IsStraightRouteClear(ZMonster* actor, const Vec3& point);
// FindAreaAt and DropPointToGround are the level's (collision/CollisionWorld.h).
NavMark* FindMarkForActor(ZMonster* actor, bool wide, CollisionWorld* level = nullptr);
// A mark 10 to 100 away that is at least as far from the threats and no
// more threatened than any before it, reachable straight; null when none.
NavMark* FindCoverMark(const Vec3& danger, ZMonster* actor, CollisionWorld* level = nullptr);
// Another search in FindCoverMark's place (a benchmark's yardstick, which
// must give the same answers, so that a whole tick can be timed with it);
// null, as the game leaves it, for the game's own.
using CoverMarkSearch = NavMark* (*)(const Vec3& danger, ZMonster* actor, CollisionWorld* level);
void SetCoverMarkSearch(CoverMarkSearch search);
// The marks the actor sees that overlook ground it cannot see (the caller
// frees the list with FreeCPList(list, false)).
CPList* FindWatchMarks(ZMonster* actor, int* count, CollisionWorld* level = nullptr);
// Walk steps over the marks toward the goal, or null.
QueuedAction* FindMarkRoute(ZMonster* actor, const Vec3& goal, int walkType);
void KeepMoveSteps(QueuedAction** list);

// The danger channel of a group's path searches: the first free of 1..13
// (0 when all are taken), with the units' tests and their context.
using NavEdgeTestFn = bool (*)(void* data, const NavNode* from, const NavEdge* edge);
using NavNodeTestFn = bool (*)(void* data, const NavMark* start, const NavMark* destination, float cost);
// The actor's danger channel; the level graph's counts follow.
int MarkDangerousEdges(AiUnit* units, NavEdgeTestFn edgeTest, NavNodeTestFn nodeTest, void* context);
void ClearDangerChannel(AiUnit* units);
// *timer = 0 when some unit's actor stands idle and able.
void ZeroTimerWhenIdle(AiUnit* units, float* timer);

// A unit as its place in the list ("NoRef" for none).
void WriteUnitRef(TextWriter& w, const AiUnit* list, const AiUnit* unit);
AiUnit* ReadUnitRef(TextReader& r, AiUnit* list);
