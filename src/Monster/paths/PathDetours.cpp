// The pieces of path building that work on one leg: ground probes, actors
// standing in the way and the detours around them, door splits, entering a
// mark through its best child, leaving a ladder.
#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/SmallBlockPool.h"

namespace {

// Steps closer than this join already.
constexpr float kJoinGap = 0.01f;
// Ground probe: 0.3 above to 0.3 below a point of the leg.
constexpr std::uint32_t kGroundFlags = 5311;

bool InLinkList(const ActorLink* list, const ZMonster* actor) {
  for (; list; list = list->next)
    if (list->actor == actor) return true;
  return false;
}

float BoxDiagonal(ZMonster* a) { return a->GetCollisionBox()->diagonal; }

bool SweptFree(const Vec3& from, const Vec3& to, const BoundBox& box) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->HasCollision()) return false;
  Vec3 a = from, b = to;
  return !w->TestSweptBox(a, b, box.min, box.max, nullptr, nullptr);
}

// Returns null when no action could be made, and callers pass that failure on. The duration is set
// last, once the end points and the animation state are in place.
QueuedAction* NewStep(ZMonster* actor, ActionKind kind, const Vec3& from, const Vec3& to, int walkType, int pose) {
  QueuedAction* q = NewQueuedAction(kind);
  if (!q) return nullptr;
  q->Origin = from;
  q->Destination = to;
  q->Options = actor->SelectMoveAnimState(kind, walkType, pose, false);
  SetActionDuration(actor, q);
  return q;
}

}  // namespace

// Frees the children before the node and clears the caller's pointer. Planners rely on that: a
// slot can be freed, then filled again or freed once more, without a second release.
void DetourNode::Free(DetourNode*& tree) {
  if (!tree) return;
  for (DetourNode*& c : tree->child) Free(c);
  PoolDelete(tree);
  tree = nullptr;
}

// A pose outside 0 to 2 uses the box of pose 2. The bottom is raised by 0.1875, so anything lower
// than that above the feet does not touch the box, and the sides are drawn in so that a path may
// pass close to walls.
BoundBox MakePathBox(int pose) {
  BoundBox box = ActorPoseBoxes[pose >= 0 && pose <= 2 ? pose : 2];
  box.min.y += 0.1875f;
  box.UpdateSize();
  box.GrowXZ(-0.15f);
  return box;
}

BoundBox MakePathBox(const ZMonster& actor) { return MakePathBox(actor.CurrentPose); }

Vec3 MarkPoint(const NavMark* mark, float diagonal) { return mark->ApproachPoint(diagonal); }

bool HasGroundAlong(const Vec3& from, const Vec3& to, const BoundBox&) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !w->HasCollision()) return false;
  const float d = Vec3Distance(from, to);
  // The spacing is a fifth of the leg but at least 2. A leg of 20 is probed at 4, 8, 12 and 16; a
  // leg of 5 at 2 and 4; a leg of 1 once, at its end. The start is probed only when the leg has no
  // length.
  const float step = std::max(0.2f * d, 2.0f);
  float t = step;
  do {
    // Probes stay on the leg: a short leg is probed at its end.
    const Vec3 p = d > 0 ? from + (to - from) * std::min(1.0f, t / d) : from;
    Vec3 top = p + Vec3(0, 0.3f, 0), bottom = p - Vec3(0, 0.3f, 0);
    SegmentHit hit;
    // One probe without a hit fails the whole leg, so a single gap under a probe is enough to
    // refuse it.
    if (!w->TestSegment(top, bottom, kGroundFlags, 2, hit) || hit.m_T >= 1.0f) return false;
    t += step;
  } while (t < d);
  return true;
}

// Needs all three: no standing actor in the way, a passable route cost and ground underneath.
// Detours are not allowed here, so the actor test can only answer 0 or 1. Without a box the
// actor's own collision box is used.
bool ActorPathState::BoxFitsAlong(const Vec3& from, const Vec3& to, const BoundBox* box) {
  const BoundBox& b = box ? *box : *m_Actor.GetCollisionBox();
  return SegmentBlockedByActor(from, to, &m_Actor, false, b, nullptr, false) == 0 &&
         RouteSegmentCost(from, to, b) < kNavImpossible && HasGroundAlong(from, to, b);
}

// Answers 0 for a clear leg, 1 for a blocked one and 2 when a detour was found. The tree is filled
// only for 2, and the caller then owns it; without a tree pointer the detour is freed and only the
// answer remains. The first actor in the way decides the answer, in the order actors are visited
// and not by distance.
int SegmentBlockedByActor(const Vec3& from, const Vec3& to, ZMonster* searcher, bool allowDetour, const BoundBox& box,
                          DetourNode** tree, bool smallBlockers) {
  if (tree) *tree = nullptr;
  if (!searcher || searcher->m_Path.MoveFreely) return 0;
  const bool atFrom = LengthSq(from - searcher->m_Position) < 0.001f;
  const bool atTo = LengthSq(to - searcher->m_Position) < 0.001f;
  const Vec3 d = to - from;
  int answer = 0;
  bool done = false;
  senses::ForEachActor([&](ZMonster* r) {
    if (done || r == searcher || r->m_Path.MoveFreely || !(r->BodyInfo.PH > 0) || !r->IsVisible()) return;
    // An actor about to move is not treated as an obstacle, unless the searcher is already
    // handling it as a blocker.
    if (!InLinkList(searcher->m_Path.HandlingBlocker, r) && r->m_Queue.HasMoveQueued()) return;
    float t = 0;
    const float q = PointSegmentDistSq(r->m_Position, from, d, &t);
    // When the searcher stands at an end of the leg and the other actor is closest to that same
    // end, it is ignored. Otherwise two actors standing close together could block each other's
    // legs in directions that lead apart.
    if ((atFrom && t <= 0.001f) || (atTo && t >= 0.999f)) return;
    // Half the sum of both diagonals: with 1.0 each, the centre must stay 1.0 from the leg. With
    // smallBlockers the other actor counts for three quarters, giving 0.875.
    const float reach = (BoxDiagonal(r) * (smallBlockers ? 0.75f : 1.0f) + BoxDiagonal(searcher)) * 0.5f;
    if (!(q < reach * reach)) return;
    done = true;
    if (!allowDetour || r->m_Path.m_PathStamp == searcher->m_Path.m_PathStamp) {
      answer = 1;
      return;
    }
    const int saved = r->m_Path.m_PathStamp;
    // While a way round this blocker is planned, it carries the searcher's stamp. The nested leg
    // tests then answer 1 if they meet it again, instead of planning round it without end. The old
    // stamp must be put back on leaving, or later legs would find the blocker marked.
    r->m_Path.m_PathStamp = searcher->m_Path.m_PathStamp;
    DetourNode* found = nullptr;
    const int side = PlanSideDetour(from, to, searcher, r, reach, from + d * t, box, &found, smallBlockers);
    r->m_Path.m_PathStamp = saved;
    if (side > 0 && found) {
      found->blocker = r;
      if (tree) {
        *tree = found;
      } else {
        DetourNode::Free(found);
      }
      answer = 2;
    } else {
      DetourNode::Free(found);
      answer = 1;
    }
  });
  return answer;
}

// Tries one waypoint first and answers 1, then two corners on either side and answers 2. On 0 the
// tree has been freed and cleared. The nested leg tests may themselves plan round other actors,
// and their trees become the children of this node.
int PlanSideDetour(const Vec3& from, const Vec3& to, ZMonster* searcher, ZMonster* blocker, float reach,
                   const Vec3& closest, const BoundBox& box, DetourNode** tree, bool smallBlockers) {
  const float r = 1.1f * reach;
  const Vec3 centre = blocker->m_Position;
  Vec3 u{closest.x - centre.x, 0, closest.z - centre.z};
  if (LengthSq(u) > 0) {
    u = Vec3Normalize(u);
  } else {
    // The leg runs straight through the blocker: pass it on the left.
    const Vec3 d = to - from;
    u = Vec3Normalize(Vec3{-d.z, 0, d.x});
  }
  // The waypoint lies on the side where the leg already passes the blocker's centre, 1.32 times
  // the reach away: 1.2 for this point times the 1.1 in r.
  const Vec3 w = centre + u * (1.2f * r);
  DetourNode* node = PoolNew<DetourNode>();
  *tree = node;
  auto legFree = [&](const Vec3& a, const Vec3& b, DetourNode** out) {
    // Answer 2 counts as free, because the leg then has its own detour in the child slot.
    return SegmentBlockedByActor(a, b, searcher, true, box, out, smallBlockers) != 1;
  };
  if (legFree(from, w, &node->child[0]) && legFree(w, to, &node->child[1]) && SweptFree(from, w, box) &&
      SweptFree(to, w, box)) {
    node->a = w;
    node->kind = 1;
    return 1;
  }
  // The first leg may have left a tree in its slot before a later test failed. It goes now, since
  // the slots are filled again below.
  for (DetourNode*& c : node->child) DetourNode::Free(c);

  // The corners are laid out along the line from the start to the blocker, not along the leg. With
  // reach 1, the blocker at the origin and the start at z = -5, the right pair is (1.1, -1.1) and
  // (1.1, 1.1) in x and z, and the left pair has x = -1.1.
  const Vec3 n = Vec3Normalize(centre - from);
  const Vec3 p{-n.z, 0, n.x};
  const Vec3 pairs[2][2] = {{centre - n * r - p * r, centre + n * r - p * r},   // R pair, tried first
                            {centre - n * r + p * r, centre + n * r + p * r}};  // L pair
  float cost[2];
  DetourNode* legs[2][3] = {};
  const Vec3 lift{0, 0.03f, 0};
  for (int k = 0; k < 2; ++k) {
    const Vec3 line[4] = {from + lift, pairs[k][0], pairs[k][1], to + lift};
    // The cost covers the plain three legs. Detours found for them later do not add to it, so they
    // do not affect which side is chosen.
    cost[k] = RouteCostThreeLegs(line[0], line[1], line[2], line[3], box);
  }
  for (int k = 0; k < 2; ++k) {
    if (!(cost[k] < kNavImpossible)) continue;
    const Vec3 points[4] = {from, pairs[k][0], pairs[k][1], to};
    // One leg that is blocked with no way round rules out the whole side. Trees already found for
    // its other legs stay in legs until they are freed below.
    for (int leg = 0; leg < 3 && cost[k] < kNavImpossible; ++leg)
      if (SegmentBlockedByActor(points[leg], points[leg + 1], searcher, true, box, &legs[k][leg], smallBlockers) == 1)
        cost[k] = kNavImpossible;
  }
  if (!(cost[0] < kNavImpossible) && !(cost[1] < kNavImpossible)) {
    for (auto& pair : legs)
      for (DetourNode*& c : pair) DetourNode::Free(c);
    DetourNode::Free(*tree);
    return 0;
  }
  // Equal costs go to the right side.
  const int best = cost[0] <= cost[1] ? 0 : 1;
  node->a = pairs[best][0];
  node->b = pairs[best][1];
  for (int leg = 0; leg < 3; ++leg) {
    node->child[leg] = legs[best][leg];
    // The node now owns the chosen trees, so the local slots are cleared to keep one owner for
    // each tree. The losing side's trees are freed next.
    legs[best][leg] = nullptr;
  }
  for (DetourNode*& c : legs[1 - best]) DetourNode::Free(c);
  node->kind = 2;
  return 2;
}

// Answers 0 for a clear leg, -1 for a blocked one with no way found, 1 or 2 for a detour round the
// side, and 3 or 4 for a waypoint in the mark at the start or the end. Unlike
// SegmentBlockedByActor, it ignores an actor with a queued move even if the searcher is handling
// it as a blocker.
int PlanActorDetour(const Vec3& from, const Vec3& to, ZMonster* searcher, const BoundBox& box, DetourNode** tree) {
  if (tree) *tree = nullptr;
  if (!searcher || searcher->m_Path.MoveFreely || SenseNeighbours().ControllerPlanning()) return 0;
  const bool atFrom = from == searcher->m_Position;
  const bool atTo = to == searcher->m_Position;
  const Vec3 d = to - from;
  ZMonster* blocker = nullptr;
  float reach = 0, tBlock = 0;
  senses::ForEachActor([&](ZMonster* r) {
    if (blocker || r == searcher || r->m_Path.MoveFreely || !(r->BodyInfo.PH > 0) || !r->IsVisible()) return;
    if (r->m_Queue.HasMoveQueued()) return;
    float t = 0;
    const float q = PointSegmentDistSq(r->m_Position, from, d, &t);
    if ((atFrom && t <= 0.001f) || (atTo && t >= 0.999f)) return;
    const float l = (BoxDiagonal(r) + BoxDiagonal(searcher)) * 0.5f;
    if (q < l * l) blocker = r, reach = l, tBlock = t;
  });
  if (!blocker) return 0;
  if (blocker->m_Path.m_PathStamp == searcher->m_Path.m_PathStamp) return -1;
  DetourNode* found = nullptr;
  const int side = PlanSideDetour(from, to, searcher, blocker, reach, from + d * tBlock, box, &found, false);
  if (side > 0 && found) {
    found->blocker = blocker;
    if (tree) {
      *tree = found;
    } else {
      DetourNode::Free(found);
    }
    return side;
  }
  DetourNode::Free(found);

  // No way around: a waypoint inside the mark at the near end of the leg.
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w) return -1;
  // The half of the leg in which the blocker stands decides which end's mark is searched: a
  // closest point at 0.7 uses the end, one at 0.3 the start.
  const bool atEnd = tBlock > 0.5f;
  const float g = box.diagonal;
  NavMark* mark = w->FindNearestMark(atEnd ? to : from, g, 0.01f);
  if (!mark) return -1;
  const Vec3 m = mark->position, s1 = mark->side1, s2 = mark->side2;
  const Vec3 rp = blocker->m_Position;
  const Vec3 n = Vec3Normalize(Vec3{rp.x - m.x, 0, rp.z - m.z});
  // The waypoint first goes just past the blocker, as seen from the mark's position. If that
  // leaves it under half a box from one side, it is moved to half a box there and past the blocker
  // along the other side. With unit sides at right angles, g = 1, reach = 1 and a blocker at (0.1,
  // 2), the first point is about (0.16, 3.1) and becomes (0.5, 3.1).
  Vec3 wp = rp + n * (1.1f * reach);
  if (Dot(wp - m, s1) < g * 0.5f) {
    wp = m + s1 * (g * 0.5f) + s2 * (Dot(rp - m, s2) + 1.1f * reach);
  } else if (Dot(wp - m, s2) < g * 0.5f) {
    wp = m + s2 * (g * 0.5f) + s1 * (Dot(rp - m, s1) + 1.1f * reach);
  }
  wp.y = atEnd ? to.y : from.y;
  const Vec3 a = atEnd ? from : wp, b = atEnd ? wp : to;
  DetourNode* legTree = nullptr;
  // Only the part of the leg on the far side of the waypoint is tested here. The short piece
  // between the waypoint and the near end is added when the actions are built.
  if (SegmentBlockedByActor(a, b, searcher, true, box, &legTree, false) != 1 && SweptFree(a, b, box)) {
    DetourNode* node = PoolNew<DetourNode>();
    node->kind = atEnd ? 4 : 3;
    node->a = a;
    node->b = b;
    node->child[0] = legTree;
    node->blocker = blocker;
    if (tree) {
      *tree = node;
    } else {
      DetourNode::Free(node);
    }
    return atEnd ? 4 : 3;
  }
  DetourNode::Free(legTree);
  return -1;
}

namespace {

// Works from the end of the leg back to its start, because each step is pushed to the front of a
// list that already holds what follows. A missing node or an unknown kind gives one plain step. On
// false, steps already pushed stay in the list.
bool EmitDetour(ZMonster* actor, const Vec3& from, const Vec3& to, const DetourNode* node, QueuedAction** list,
                int walkType, int pose, const BoundBox& box) {
  if (!node || node->kind < 1 || node->kind > 4) {
    QueuedAction* step = NewStep(actor, ActionKind::akStep, from, to, walkType, pose);
    if (!step) return false;
    PushFrontAction(list, step);
    return true;
  }
  auto markBlocker = [&] {
    // Only an empty Options1 is filled, so a step from a nested detour keeps the blocker it was
    // made for.
    if (*list && (*list)->Options1.IsZero()) (*list)->Options1 = ActionWord::Actor(node->blocker);
  };
  // The last leg: the following action starts at the waypoint instead, when it can.
  auto lastLeg = [&](const Vec3& waypoint, const DetourNode* child) {
    // When the next action can be walked straight from the waypoint, the leg back to the original
    // end is dropped and that action simply starts earlier.
    if (*list && actor->m_Path.BoxFitsAlong(waypoint, (*list)->Destination, &box)) {
      (*list)->Origin = waypoint;
      return true;
    }
    return EmitDetour(actor, waypoint, to, child, list, walkType, pose, box);
  };
  bool ok = true;
  switch (node->kind) {
    case 1:
      ok = lastLeg(node->a, node->child[1]);
      markBlocker();
      ok = ok && EmitDetour(actor, from, node->a, node->child[0], list, walkType, pose, box);
      markBlocker();
      break;
    case 2:
      ok = lastLeg(node->b, node->child[2]);
      markBlocker();
      ok = ok && EmitDetour(actor, node->a, node->b, node->child[1], list, walkType, pose, box);
      markBlocker();
      ok = ok && EmitDetour(actor, from, node->a, node->child[0], list, walkType, pose, box);
      markBlocker();
      break;
    default:  // 3 and 4: the leg inside the mark
      if (node->kind == 4 && LengthSq(to - node->b) > kJoinGap * kJoinGap) {
        // The walk ends at the waypoint inside the end mark; what follows starts
        // there instead of at the mark point the blocker stands on.
        if (*list && ((*list)->WType == ActionKind::akStep || (*list)->WType == ActionKind::akStepTurn)) {
          (*list)->Origin = node->b;
        } else {
          QueuedAction* step = NewStep(actor, ActionKind::akStep, node->b, to, walkType, pose);
          if (!step) return false;
          PushFrontAction(list, step);
        }
      }
      // For kind 4 point a is the start of the leg, and for kind 3 point b is its end, so this
      // covers the long part in both cases.
      ok = EmitDetour(actor, node->a, node->b, node->child[0], list, walkType, pose, box);
      markBlocker();
      if (ok && node->kind == 3 && LengthSq(node->a - from) > kJoinGap * kJoinGap) {
        // The leg starts at the waypoint inside the start mark: a step there
        // from where the walk before it ended.
        QueuedAction* step = NewStep(actor, ActionKind::akStep, from, node->a, walkType, pose);
        if (!step) return false;
        PushFrontAction(list, step);
        markBlocker();
      }
      break;
  }
  return ok;
}

}  // namespace

// Takes over the tree and frees it even on failure, so the caller must not use its pointer
// afterwards.
bool BuildDetourActions(ZMonster* actor, const Vec3& from, const Vec3& to, DetourNode* tree, QueuedAction** list,
                        int walkType, int pose, const BoundBox& box) {
  const bool ok = EmitDetour(actor, from, to, tree, list, walkType, pose, box);
  DetourNode::Free(tree);
  return ok;
}

// Splits a walk step in two for each door and puts the door action between the halves. Answers
// false when a door that was put in has state 0 and is locked; the actions are in the list even
// then.
bool InsertDoorActions(QueuedAction** list, ZMonster* actor, const std::vector<int>& doors) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !list) return true;
  bool lockedHandled = false;
  std::vector<int> handled;
  for (int door : doors) {
    if (door < 0 || door >= w->SwitchCount()) continue;
    if (std::find(handled.begin(), handled.end(), door) != handled.end()) continue;
    Vec3 mn, mx;
    if (!w->SwitchObjectBox(door, mn, mx)) continue;
    const Vec3 c = (mn + mx) * 0.5f;
    // The walk step the door's foot point lies on, else the one whose end is nearest to it.
    QueuedAction* onStep = nullptr;
    QueuedAction* nearest = nullptr;
    float nearestDist = kNavImpossible;
    Vec3 footOn, footNearest;
    // The first step whose stretch contains the foot point wins, however far to the side the door
    // lies. Halves made for earlier doors are walk steps too, so a later door can split them
    // again.
    for (QueuedAction* a = *list; a && !onStep; a = a->next) {
      if (a->WType != ActionKind::akStep) continue;
      const Vec3 o = a->Origin, e = a->Destination, d = e - o;
      const float len2 = LengthSq(d);
      const float t = len2 > 0 ? Dot(c - o, d) / len2 : 0.0f;
      const Vec3 foot = o + d * t;
      if (t >= 0 && t <= 1) {
        onStep = a, footOn = foot;
        break;
      }
      for (float dist : {Vec3Distance(foot, o), Vec3Distance(foot, e)})
        if (dist < nearestDist) nearestDist = dist, nearest = a, footNearest = foot;
    }
    QueuedAction* step = onStep ? onStep : nearest;
    if (!step) continue;  // nothing to split: the door is left alone
    handled.push_back(door);
    const Vec3 foot = onStep ? footOn : footNearest;
    const Vec3 o = step->Origin, e = step->Destination;
    const float a = Vec3Distance(foot, o), b = Vec3Distance(foot, e);
    // The walk stops half a unit before the door: on a step 4 long with the foot at 3, the split
    // is at 2.5. If the step is short or the foot is within 0.5 of an end, the middle is used, so
    // that neither half shrinks to nothing.
    Vec3 x = (o + e) * 0.5f;
    if (Vec3Distance(o, e) > 0.5f && a >= 0.5f && b >= 0.5f)
      x = o + (e - o) * std::clamp((a - 0.5f) / (a + b), 0.0f, 1.0f);
    QueuedAction* doorAction = NewQueuedAction(ActionKind::akDoor);
    QueuedAction* rest = NewQueuedAction(ActionKind::akStep);
    if (!doorAction || !rest) {
      DestroyQueuedAction(doorAction, true);
      DestroyQueuedAction(rest, true);
      continue;
    }
    step->Destination = x;
    doorAction->Origin = doorAction->Destination = x;
    doorAction->Options = door;
    rest->Origin = x;
    rest->Destination = e;
    // Only a plain value is copied to the second half; anything else in the word is left behind
    // and the half starts with an empty one.
    rest->Options = step->Options.IsValue() ? ActionWord(step->Options.Int()) : ActionWord();
    // The second half must take over the old successor before the step's own link changes, or the
    // rest of the path would be lost.
    rest->next = step->next;
    doorAction->next = rest;
    step->next = doorAction;
    SetActionDuration(actor, step);
    SetActionDuration(actor, doorAction);
    SetActionDuration(actor, rest);
    if (w->SwitchState(door) == 0 && w->SwitchLocked(door) != 0) lockedHandled = true;
  }
  return !lockedHandled;
}

// Null means that no child is cheaper to reach than the mark itself, so the caller stays with the
// mark. A child at equal cost does not replace it.
NavMark* FindBestChildMark(const Vec3& p, NavMark* mark, const BoundBox& box) {
  if (!mark) return nullptr;
  const float d = box.diagonal;
  float best = RouteSegmentCost(p, MarkPoint(mark, d), box);
  NavMark* found = nullptr;
  for (CPList* c = mark->children; c; c = c->next) {
    if (!c->mark) continue;
    const float cost = RouteSegmentCost(p, MarkPoint(c->mark, d), box);
    if (cost < best) best = cost, found = c->mark;
  }
  return found;
}

void PrependLadderExit(QueuedAction** list, int ladder, const Vec3& start, ZMonster* actor) {
  CollisionWorld* w = CurrentCollisionWorld();
  if (ladder < 0 || !list || !*list || !w || ladder >= int(w->m_Ladders.size())) return;
  const CollisionWorld::Ladder& l = w->m_Ladders[std::size_t(ladder)];
  if (!l.ends[0] || !l.ends[1]) return;
  const bool firstIsUpper = l.ends[0]->position.y >= l.ends[1]->position.y;
  const NavMark* upper = firstIsUpper ? l.ends[0] : l.ends[1];
  const NavMark* lower = firstIsUpper ? l.ends[1] : l.ends[0];
  QueuedAction* climb = nullptr;
  for (QueuedAction* a = *list; a; a = a->next)
    if (a->WType == ActionKind::akLadderClimb && a->Options1.Int() == ladder) {
      climb = a;
      break;
    }
  if (climb) {
    // The path climbs down this ladder anyway: straight down from where the actor is.
    QueuedAction* rest = climb->next;
    // The list is cut behind the climb so that freeing its front, the climb included, leaves the
    // remaining path alone.
    climb->next = nullptr;
    FreeActionList(list);
    QueuedAction* down = NewQueuedAction(ActionKind::akLadderClimb);
    if (!down) {
      FreeActionList(&rest);
      return;
    }
    down->Origin = start;
    down->Destination = lower->position;
    down->Options = 0;
    down->Options1 = ladder;
    SetActionDuration(actor, down);
    down->next = rest;
    *list = down;
    return;
  }
  const float k = actor ? LadderOffset(actor->m_Model) : 0.0f;
  // The climb keeps the actor's x and z and stops below the upper end by the model's offset: an
  // end at 6 with an offset of 0.5 gives 5.5. The ladder-end action then covers the way to the
  // mark.
  const Vec3 turning{start.x, upper->position.y - k, start.z};
  QueuedAction* up = NewQueuedAction(ActionKind::akLadderClimb);
  QueuedAction* off = NewQueuedAction(ActionKind::akLadderEnd);
  if (!up || !off) {
    DestroyQueuedAction(up, true);
    DestroyQueuedAction(off, true);
    return;
  }
  up->Origin = start, up->Destination = turning;
  off->Origin = turning, off->Destination = upper->position;
  for (QueuedAction* a : {up, off}) {
    // For ladder actions 1 means up and 0 down, and Options1 holds the ladder's index, which the
    // search above compares.
    a->Options = 1;
    a->Options1 = ladder;
    SetActionDuration(actor, a);
  }
  off->next = *list;
  up->next = off;
  *list = up;
}

void GetActionCurrentPoint(const QueuedAction* action, Vec3& out) {
  if (!action) return;
  if (action->InitTime != 0) {
    // Time counts down from InitTime: with 2 at the start and 0.5 left, the point is three
    // quarters of the way. An action without a duration is taken as finished, and a null action
    // leaves the output as it was.
    out = action->Origin + (action->Destination - action->Origin) * (1 - action->Time / action->InitTime);
  } else {
    out = action->Destination;
  }
}
