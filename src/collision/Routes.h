// Leg-level path planning: route cost functions (can a box go straight from
// one point to another, and at what cost) and FindRoute, which follows the
// ground under a short leg, bends the way where the slope changes, sweeps the
// box along every bend and collects the doors to open.
#pragma once
#include "core/MathTypes.h"

class CollisionWorld;
struct CollideTri;
struct DoorNode;

// A point of a detailed route (small-block pool); the head is nearest to the
// leg's start point.
struct RoutePoint {
  float x = 0, y = 0, z = 0;
  RoutePoint* next = nullptr;
  static void FreeList(RoutePoint*& head);
};

// Every cost is the straight distance, or 1,000,000 for an impossible leg.
// `world` null means the current level.
float RouteSegmentCost(const Vec3& from, const Vec3& to, const BoundBox& box, CollisionWorld* world = nullptr);
// The triangles that stopped the last sweeps of a run of legs from one
// place (most run into the same few walls), the newest in turn replacing
// the oldest. Six: on open ground a search's legs meet more walls than four
// (cover searches on the generated level: ~10 % less time, DEMO's no worse).
struct RouteWalls {
  static constexpr int kCount = 6;
  const CollideTri* tri[kCount] = {};
  // Each wall's centre and radius (x, y, z, r): a leg whose box stays
  // clear of a wall's ball is not asked about that wall.
  float ball[kCount][4] = {};
  int next = 0;
  // Some sweep was stopped by an object's box rather than by the level's
  // triangles: objects move without changing the world's change stamp.
  bool metObject = false;
};
// RouteSegmentCost, the same answer; a sweep that surely meets one of the
// walls is not made, and a wall that stops a sweep joins them.
float RouteSegmentCostPast(const Vec3& from, const Vec3& to, const BoundBox& box, RouteWalls& walls,
                           CollisionWorld* world = nullptr);
float RouteSegmentCostWithin(const Vec3& from, const Vec3& to, const BoundBox& box, float limit,
                             CollisionWorld* world = nullptr);
float RouteSegmentCostNear(const Vec3& from, const Vec3& to, const BoundBox& box, CollisionWorld* world = nullptr);
float RouteSegmentCostSloped(const Vec3& from, const Vec3& to, const BoundBox& box, float limit, DoorNode** doors,
                             CollisionWorld* world = nullptr);
float DistanceCostWithin(const Vec3& from, const Vec3& to, const BoundBox& box, float limit);
float SegmentCost(const Vec3& from, const Vec3& to, CollisionWorld* world = nullptr);
float SegmentCostWithin(const Vec3& from, const Vec3& to, float limit, CollisionWorld* world = nullptr);

// The distance, or 1,000,000 when the box cannot follow the ground from one
// point to the other. route receives the bends (null for none); doors, when
// given, the closed doors on the way.
float FindRoute(const Vec3& from, const Vec3& to, const BoundBox& box, float maxLength, DoorNode** doors,
                RoutePoint** route, CollisionWorld* world = nullptr);
