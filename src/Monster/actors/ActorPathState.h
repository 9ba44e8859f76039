// Blocking and path state: the actors blocking this one and those it is
// handling, the navigation slot and the route tests the tactical AI sets,
// the ladder it is on and the emergency plan of a blocked walk.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

#include "core/MathTypes.h"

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

struct QueuedAction;

// A plan a higher layer makes for the actor (the tactical AI's emergency
// plan) and the actor owns: freed through its virtual destructor with the
// actor, read as what it is where its type is known.
class ActorPlan {
 public:
  virtual ~ActorPlan() = default;
};
template <class T>
class OwnedPlan {
 public:
  T* get() const { return static_cast<T*>(plan_.get()); }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }
  explicit operator bool() const { return plan_ != nullptr; }
  friend bool operator==(const OwnedPlan& p, std::nullptr_t) { return !p.plan_; }
  // Takes the plan over (the old one freed first).
  void Adopt(std::unique_ptr<T> plan) {
    plan_.reset();
    plan_ = std::move(plan);
  }
  void Free() { plan_.reset(); }

 private:
  std::unique_ptr<ActorPlan> plan_;
};
struct PathRequest;
class ActorPathState {
 public:
  explicit ActorPathState(ZMonster& actor) : m_Actor(actor) {}
  ActorPathState(const ActorPathState&) = delete;
  ActorPathState& operator=(const ActorPathState&) = delete;

  // Paths.
  QueuedAction* BuildPath(const Vec3& destination, int walkType, bool now, int approach, PathRequest* request);

  // A path from the actor's position to the mark's point exists (built and
  // freed again).
  bool CanReachMark(NavMark* mark);
  bool BoxFitsAlong(const Vec3& from, const Vec3& to, const BoundBox* box = nullptr);
  bool BoxFitsAlong(const BoundBox* box, const Vec3& from, const Vec3& to, bool /*ignoreBlockers*/) {
    return BoxFitsAlong(from, to, box);
  }

  // ---- state ----
  // The route tests of the tactical AI.
  using NavBlockTestFn = bool (*)(void* data, const NavNode* from, const NavEdge* edge);
  using NavRouteTestFn = bool (*)(void* data, const NavMark* start, const NavMark* destination, float cost);

  int m_PathStamp = 0;
  ActorLink* BlockedBy = nullptr;
  ActorLink* HandlingBlocker = nullptr;
  // How long a walker another machine owns has been held at an actor in
  // its way, waiting for its owner's word.
  float HeldForOwner = 0;
  // Where that wait began, and whether he then walked on through the man
  // for want of the word: a word that comes later brings him back there.
  Vec3 HeldAt{};
  std::uint8_t WalkedOnFromHold = 0;
  std::uint8_t MoveFreely = 0;
  int OnLadderID = -1;
  void* CurPlace = nullptr;
  OwnedPlan<EmergencyPlan> m_EmergencyPlan;
  std::uint8_t AvoidFreshCorpses = 0;
  int m_NavSlot = 0;
  void* m_NavBlockTestData = nullptr;
  NavBlockTestFn m_NavBlockTest = nullptr;
  NavRouteTestFn m_NavRouteTest = nullptr;

 private:
  ZMonster& m_Actor;
};
