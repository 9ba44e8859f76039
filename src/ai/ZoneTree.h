// The zone tree: the level's navigation marks in nested quarters, so that
// groups can be given different parts of the level to hold.
#pragma once
#include <vector>

#include "core/MathTypes.h"

class AiGroup;
class CollisionWorld;
struct NavMark;

struct ZoneNode {
  int id = 0;
  NavMark* centre = nullptr;    // null for a zone without marks
  std::vector<NavMark*> marks;  // the other marks of the rectangle (not owned)
  ZoneNode* parent = nullptr;
  ZoneNode* children[4] = {};  // south-west, south-east, north-west, north-east
  float minX = 0, minZ = 0, maxX = 0, maxZ = 0;
  AiGroup* claimedBy = nullptr;  // the patrol group holding the zone (not saved)
  int Count() const { return int(marks.size()); }
};

// The tree of the level's marks (the current level when null); null without marks.
ZoneNode* BuildZoneTree(CollisionWorld* level = nullptr);
void FreeZoneTree(ZoneNode* root);
// The group's claims end (a group going away).
void ReleaseZoneClaims(ZoneNode* root, const AiGroup* group);
ZoneNode* FindZoneById(ZoneNode* root, int id);
// The node whose centre mark is nearest by clear straight line (beating
// *best, which is lowered); null when none beats it. Zones without a centre
// are skipped.
ZoneNode* FindNearestZone(ZoneNode* node, const Vec3& point, float* best, CollisionWorld* level = nullptr);
// From the node, repeatedly the first existing child (SW, SE, NW, NE);
// null for a tree without marks.
ZoneNode* FirstLeafZone(ZoneNode* root);
