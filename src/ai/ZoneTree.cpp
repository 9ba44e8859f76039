/*
 * Sorts the level's navigation marks of occupancy below 1 into a tree of rectangles on the X/Z
 * plane and searches that tree. A node takes the mark nearest the average of its marks as its
 * centre, then offers the rest to four quarters cut at that average. Nodes belong to the tree
 * through their child pointers and go with FreeZoneTree, while the marks stay the level's.
 */
#include "ai/ZoneTree.h"

#include <cmath>

#include "collision/CollisionWorld.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"

namespace {

void BuildZone(ZoneNode* node, bool recurse, const std::vector<NavMark*>& from, int& nextId) {
  for (NavMark* m : from) {
    if (!m || m->occupancy >= 1) continue;
    const Vec3& p = m->position;
    // Lower edges are inclusive and upper ones exclusive, so a mark on a cut falls into one
    // quarter.
    if (p.x >= node->minX && p.x < node->maxX && p.z >= node->minZ && p.z < node->maxZ) node->marks.push_back(m);
  }
  if (node->marks.empty()) return;
  double sx = 0, sz = 0;
  for (NavMark* m : node->marks) {
    sx += m->position.x;
    sz += m->position.z;
  }
  const float meanX = float(sx / double(node->marks.size()));
  const float meanZ = float(sz / double(node->marks.size()));
  std::size_t best = 0;
  float bestD = 0;
  for (std::size_t i = 0; i < node->marks.size(); ++i) {
    const float dx = node->marks[i]->position.x - meanX, dz = node->marks[i]->position.z - meanZ;
    const float d = dx * dx + dz * dz;
    if (i == 0 || d < bestD) {
      best = i;
      bestD = d;
    }
  }
  node->centre = node->marks[best];
  // The centre leaves the list before the split, so no two nodes share a centre.
  node->marks.erase(node->marks.begin() + std::ptrdiff_t(best));
  // A cloud of marks at one point would split forever: a quarter that is
  // no smaller than its parent stops.
  if (!recurse || node->marks.size() <= 2) return;
  const float xs[3] = {node->minX, meanX, node->maxX};
  const float zs[3] = {node->minZ, meanZ, node->maxZ};
  for (int c = 0; c < 4; ++c) {
    auto* child = new ZoneNode;
    // The id is spent even when the quarter proves empty and is deleted, so ids can have gaps.
    child->id = nextId++;
    // Bit 0 of c picks the X half and bit 1 the Z half: c = 2 is low X, high Z.
    child->minX = xs[c & 1];
    child->maxX = xs[(c & 1) + 1];
    child->minZ = zs[c >> 1];
    child->maxZ = zs[(c >> 1) + 1];
    const bool shrinks =
        child->maxX - child->minX < node->maxX - node->minX || child->maxZ - child->minZ < node->maxZ - node->minZ;
    BuildZone(child, shrinks, node->marks, nextId);
    if (!child->centre) {
      delete child;
      continue;
    }
    child->parent = node;
    node->children[c] = child;
  }
}

}  // namespace

ZoneNode* BuildZoneTree(CollisionWorld* level) {
  if (!level) level = CurrentCollisionWorld();
  std::vector<NavMark*> marks;
  if (level)
    for (CPList* n = level->m_Marks; n; n = n->next)
      if (n->mark) marks.push_back(n->mark);
  // A level without marks still gets a root, with a null centre.
  auto* root = new ZoneNode;
  root->minX = root->minZ = -150;
  root->maxX = root->maxZ = 150;
  int nextId = 1;
  BuildZone(root, true, marks, nextId);
  return root;
}

void FreeZoneTree(ZoneNode* root) {
  if (!root) return;
  for (ZoneNode* c : root->children) FreeZoneTree(c);
  delete root;
}

ZoneNode* FindZoneById(ZoneNode* root, int id) {
  if (!root) return nullptr;
  if (root->id == id) return root;
  for (ZoneNode* c : root->children)
    if (ZoneNode* z = FindZoneById(c, id)) return z;
  return nullptr;
}

void ReleaseZoneClaims(ZoneNode* root, const AiGroup* group) {
  if (!root) return;
  if (root->claimedBy == group) root->claimedBy = nullptr;
  for (ZoneNode* c : root->children) ReleaseZoneClaims(c, group);
}

ZoneNode* FindNearestZone(ZoneNode* node, const Vec3& point, float* best, CollisionWorld* level) {
  if (!node || !best) return nullptr;
  ZoneNode* result = nullptr;
  if (node->centre) {
    const NavMark* m = node->centre;
    Vec3 ref = m->position + (m->side1 + m->side2) * 0.15f;
    ref.y += 0.3f;
    const float d = SegmentCostWithin(point, ref, *best, level);
    if (d < *best) {
      *best = d;
      result = node;
    }
  }
  // The whole walk shares *best, so a hit in a child has beaten the nodes visited before it and
  // may replace result.
  for (ZoneNode* c : node->children)
    if (ZoneNode* z = FindNearestZone(c, point, best, level)) result = z;
  return result;
}

ZoneNode* FirstLeafZone(ZoneNode* root) {
  // A level without marks gives no zone.
  ZoneNode* z = root && root->centre ? root : nullptr;
  while (z) {
    ZoneNode* next = nullptr;
    for (ZoneNode* c : z->children)
      if (c) {
        next = c;
        break;
      }
    if (!next) break;
    z = next;
  }
  return z;
}
