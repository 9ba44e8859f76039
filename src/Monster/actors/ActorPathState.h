// Blocking and path state: the actors blocking this one and those it is
// handling, the navigation slot and the route tests the tactical AI sets,
// the ladder it is on and the emergency plan of a blocked walk.
#pragma once
#include <cstdint>

class ZMonster;
struct EmergencyPlan;
struct NavEdge;
struct NavMark;
struct NavNode;

// A node of the blocking lists.
struct ActorLink {
  ZMonster* actor = nullptr;
  ActorLink* next = nullptr;
};

struct ActorPathState {
  // The route tests of the tactical AI.
  using NavBlockTestFn = bool (*)(void* data, const NavNode* from, const NavEdge* edge);
  using NavRouteTestFn = bool (*)(void* data, const NavMark* start, const NavMark* destination, float cost);

  int m_PathStamp = 0;
  ActorLink* BlockedBy = nullptr;
  ActorLink* HandlingBlocker = nullptr;
  std::uint8_t MoveFreely = 0;
  int OnLadderID = -1;
  void* CurPlace = nullptr;
  EmergencyPlan* m_EmergencyPlan = nullptr;
  std::uint8_t AvoidFreshCorpses = 0;
  int m_NavSlot = 0;
  void* m_NavBlockTestData = nullptr;
  NavBlockTestFn m_NavBlockTest = nullptr;
  NavRouteTestFn m_NavRouteTest = nullptr;
};
