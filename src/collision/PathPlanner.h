// A path between two points over the navigation graph, as the developer
// tools ask for it: the points join the graph through its two temporary
// slots, the estimate is the straight distance and every leg not proven by
// the level is checked with FindRoute for a standing actor's path box.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class CollisionWorld;
struct NavMark;

struct PlannedLeg {
  Vec3 from, to;
  float cost = 0;           // with the door penalty
  std::vector<int> doors;   // switch indices the leg passes
  bool ladder = false;      // a link the level marks as a ladder
  NavMark* mark = nullptr;  // the mark the leg ends at (null for the goal point)
};

struct PlannedPath {
  bool found = false;
  float total = 0;
  std::vector<PlannedLeg> legs;
  int expansions = 0;
};

// The box of a standing actor's straight routes (0.3 wide, 0.1875 .. 1.7).
BoundBox PathBox();

// false when there is no path (or no marks near either point).
bool PlanPath(CollisionWorld& world, const Vec3& from, const Vec3& to, PlannedPath& out);
