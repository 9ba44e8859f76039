/*
 * Turns movement goals into queued actions. The constructors pack a goal point, an actor id or an
 * item into an AiTask, and the run functions read it back, plan one leg from where things stand
 * now and queue it. A run returns true while the task goes on and false once it has arrived or
 * given up. Several runs try a second, looser path search when the first finds nothing, and many
 * end with a short idle hold if the queue is still empty. The looser searches work by changing
 * fields of the actor for the length of one call, so those fields must be put back before anything
 * else reads them.
 */
#include "ai/tasks/MoveTasks.h"

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "MultiPlayer/Manager.h"
#include "ai/tasks/AiTask.h"
#include "collision/CollisionWorld.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

// The actor stands on the point.
void PlaceActorOn(ZMonster* actor, const Vec3& p) {
  actor->m_Position = p;
  actor->UpdateTransform();
}

// An empty queue is the sign that the path search before this call found nothing. The hold then
// spaces out the next try: with RandomFloat() at 0.5 it lasts 3.5.
void NoPathHold(ZMonster* actor) {
  if (!actor->m_Queue.Actions) QueueIdleHold(actor, 2 + 3 * RandomFloat(), 0);
}

// Runs fn with the actor's flags set for a path search and puts them back.
template <class Fn>
void WithMoveFreely(ZMonster* actor, Fn fn) {
  // The old value is saved, not taken to be 0, so a caller that had already set the flag keeps it.
  const std::uint8_t was = actor->m_Path.MoveFreely;
  actor->m_Path.MoveFreely = 1;
  fn();
  actor->m_Path.MoveFreely = was;
}

// Runs fn while the actor passes for a member of the local player's side, so a path search inside
// it is judged by that side. Without a multiplayer manager the index is -1, which would wrap to
// 255 in the byte field, so fn then runs under the actor's own side.
template <class Fn>
void AsLocalSide(ZMonster* actor, Fn fn) {
  const int local = LocalPlayerSideIndex();
  if (local < 0) {
    fn();
    return;
  }
  const std::uint8_t was = actor->SideIndex;
  actor->SideIndex = std::uint8_t(local);
  fn();
  actor->SideIndex = was;
}

// A lying actor (pose 0) gets gait 0, the others the running gait 1.
int RunWalkType(const ZMonster* actor) { return actor->CurrentPose == 0 ? 0 : 1; }

// Ground items that are neither removed nor empty.
template <class Fn>
void ForEachLiveGroundItem(Fn fn) {
  SafeList* ground = LevelLists().ground;
  if (!ground) return;
  for (SafeListIter it(*ground); it.Next();) {
    GroundItem* g = AsGroundItem(it.As<WorldObject>());
    if (g && !g->m_Removed && g->GetItem()) fn(g);
  }
}

// The task's item: its own while it lies there, else the nearest within 1.5
// of where it lay.
GroundItem* FindTaskItem(const ItemPlacePayload& p) {
  GroundItem* own = nullptr;
  GroundItem* nearest = nullptr;
  // Distances stay squared, so the limit is 2.25. An item 1.2 away gives 1.44 and becomes the new
  // limit for the items after it; at equal distance the later one wins.
  float best = 1.5f * 1.5f;
  ForEachLiveGroundItem([&](GroundItem* g) {
    // The scan doesn't stop at a match by id. An item found this way is taken however far it has
    // moved, and a negative id matches nothing, which leaves only the search by distance.
    if (p.objectId >= 0 && g->m_Id == p.objectId) own = g;
    const float d = LengthSq(g->m_Position - p.position);
    if (d <= best) {
      best = d;
      nearest = g;
    }
  });
  return own ? own : nearest;
}

// The ground under a point (as the controller picks it), or the point.
Vec3 GroundUnder(const Vec3& point) {
  // Looks up to 200 straight down. Without a world, with a coordinate that is not finite, or with
  // nothing below, the point comes back unchanged.
  CollisionWorld* world = CurrentCollisionWorld();
  if (!world || !std::isfinite(point.x) || !std::isfinite(point.y) || !std::isfinite(point.z)) return point;
  Vec3 from = point, to = point - Vec3(0, 200, 0);
  SegmentHit hit;
  return world->TestSegment(from, to, 0x1009f, 0xFFFFFFFFu, hit) ? hit.m_Point : point;
}

}  // namespace

int LocalPlayerSideIndex() { return gMultiPlayer ? gMultiPlayer->LocalSideIndex() : -1; }

// Two limits apply: below 0.1 the actor is moved exactly onto the point and the tolerance plays no
// part, so even a tolerance of 0 can finish a task. With tolerance 0.6, a distance of 0.4 also
// finishes but leaves the actor where it is.
bool ReachedTaskPoint(ZMonster* actor, const AiTask* task, float tolerance) {
  const float d = Vec3Distance(actor->m_Position, task->Point);
  if (d < 0.1f) {
    PlaceActorOn(actor, task->Point);
    return true;
  }
  return d < tolerance;
}

AiTask* NewRunToTask(const Vec3& point, int doorMode, AiTask* next) {
  return NewAiTask(utRunTo, &point, doorMode, next);
}

AiTask* NewApproachPointTask(const Vec3& point, bool run, AiTask* next) {
  return NewAiTask(utApproachPoint, &point, run ? 1 : 0, next);
}

AiTask* NewFollowActorTask(ZMonster* target, AiTask* next) {
  return NewAiTask(utFollowActor, nullptr, target ? target->GUMID : -1, next);
}

// The position is stored beside the id so that a run can still find an item near that place when
// the id no longer matches.
AiTask* NewPickUpItemTask(GroundItem* item) {
  if (!item) return nullptr;
  AiTask* t = NewAiTask(utPickUpItem, &item->m_Position, 0, nullptr);
  auto p = std::make_unique<ItemPlacePayload>();
  p->position = item->m_Position;
  p->objectId = item->m_Id;
  t->Block = std::move(p);
  return t;
}

// Distance is measured from where the queued actions will leave the actor, not from where it is
// now, so an actor already on its way counts as being there. The last test matters only for a dist
// under 0.1: with dist 0.05 and the target 0.08 straight above, the first test fails and this one
// passes.
bool IsWithinReach(ZMonster* actor, ZMonster* target, float dist) {
  Vec3 end;
  actor->m_Queue.GetQueuedEndPosition(end);
  const Vec3 d = target->m_Position - end;
  if (std::sqrt(LengthSq(d)) <= dist) return true;
  // Straight below it by less than 0.1.
  return std::fabs(d.x) < 1e-4f && std::fabs(d.z) < 1e-4f && d.y > 0 && d.y < 0.1f;
}

bool ApproachActor(ZMonster* actor, ZMonster* target, float dist, bool placeAtOnce, bool placeOnFailure) {
  if (!actor || !target) return false;
  if (IsWithinReach(actor, target, dist)) return true;
  Vec3 end;
  actor->m_Queue.GetQueuedEndPosition(end);
  Vec3 dir = end - target->m_Position;
  dir.y = 0;
  const float len = std::sqrt(LengthSq(dir));
  // With the actor straight above or below the target there is no level direction to start from,
  // so the x axis serves.
  dir = len > 0 ? dir * (1.0f / len) : Vec3(1, 0, 0);
  Vec3 point;
  for (int i = 0; i < 10; ++i) {
    // A tenth of a full turn, 36 degrees. The first candidate lies on the actor's side of the
    // target and number 5 on the far side, so the near side is tried first.
    const float a = float(i) * 0.62831853f;
    const float c = std::cos(a), s = std::sin(a);
    const Vec3 turned(dir.x * c - dir.z * s, 0, dir.x * s + dir.z * c);
    DropPointToGround(target->m_Position + turned * dist + Vec3(0, 1.0f, 0), point);
    if (!target->m_Perception.CanSeePoint(point, false, nullptr)) continue;
    QueuedAction* path = nullptr;
    WithMoveFreely(actor, [&] { path = actor->m_Path.BuildPath(point, actor->m_CurWalkType, false, 0, nullptr); });
    if (!path) continue;
    if (placeAtOnce) {
      // Here the path only proves that the point can be reached. It is freed, and older orders are
      // dropped before the actor is moved.
      FreeActionList(&path);
      actor->m_Queue.ClearActions(true);
      PlaceActorOn(actor, point);
    } else {
      actor->m_Queue.QueueActions(path);
    }
    return true;
  }
  // After the loop, point still holds the last candidate, the one turned by 324 degrees, and the
  // actor is put there.
  if (!placeOnFailure) return false;
  actor->m_Queue.ClearActions(true);
  PlaceActorOn(actor, point);
  return true;
}

// Since placing on failure is asked for, the approach succeeds one way or another, and the reach
// test of a later run ends the task.
bool RunApproachActorTask(ZMonster* actor, AiTask* task, int) {
  ZMonster* target = task->DataActor();
  if (!target || IsWithinReach(actor, target, 2.0f)) return false;
  return ApproachActor(actor, target, 2.0f, false, true);
}

bool RunGoToTask(ZMonster* actor, AiTask* task, int) {
  if (ReachedTaskPoint(actor, task, 0.6f)) return false;
  actor->m_Queue.MoveTo(task->Point, 0, task->Data);
  NoPathHold(actor);
  return true;
}

bool RunRunToTask(ZMonster* actor, AiTask* task, int) {
  if (ReachedTaskPoint(actor, task, 0.6f)) return false;
  WithMoveFreely(actor, [&] { actor->m_Queue.MoveTo(task->Point, RunWalkType(actor), task->Data); });
  NoPathHold(actor);
  return true;
}

bool RunGoToAvoidingTask(ZMonster* actor, AiTask* task, int) {
  if (ReachedTaskPoint(actor, task, 0.6f)) return false;
  {
    const std::uint8_t was = actor->m_Path.AvoidFreshCorpses;
    actor->m_Path.AvoidFreshCorpses = 1;
    actor->m_Queue.MoveTo(task->Point, RunWalkType(actor), task->Data);
    actor->m_Path.AvoidFreshCorpses = was;
  }
  // Second try, made only if the first queued nothing: both navigation tests are off, the search
  // runs as the local side with MoveFreely set, and the gait is 1 whatever the pose. The corpse
  // flag is already back to its old value by then.
  if (!actor->m_Queue.Actions) {
    ActorPathState& path = actor->m_Path;
    const auto blockTest = path.m_NavBlockTest;
    const auto routeTest = path.m_NavRouteTest;
    path.m_NavBlockTest = nullptr;
    path.m_NavRouteTest = nullptr;
    AsLocalSide(actor, [&] { WithMoveFreely(actor, [&] { actor->m_Queue.MoveTo(task->Point, 1, task->Data); }); });
    path.m_NavBlockTest = blockTest;
    path.m_NavRouteTest = routeTest;
  }
  NoPathHold(actor);
  return true;
}

// One straight step without a path search. If no action can be had, the task stays alive and a
// later run tries again.
bool RunStepToTask(ZMonster* actor, AiTask* task, int) {
  if (ReachedTaskPoint(actor, task, 0.6f)) return false;
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  if (!step) return true;
  step->Destination = task->Point;
  step->Origin = actor->m_Position;
  step->Options = task->Data;
  SetActionDuration(actor, step);
  actor->m_Queue.QueueActions(step);
  return true;
}

bool RunApproachPointTask(ZMonster* actor, AiTask* task, int) {
  QueuedAction* list = actor->m_Path.BuildPath(task->Point, task->Data ? 1 : 0, true, 2, nullptr);
  if (!list) return false;
  // Cut at the first step that ends within 0.5 of the point.
  QueuedAction** link = &list;
  // Walks the links, not the nodes, so the cut works on the first action too. With steps ending 3,
  // 1.2 and 0.3 from the point, the third and what follows it go, and the actor stops 1.2 short.
  while (*link) {
    QueuedAction* n = *link;
    if (n->WType == ActionKind::akStep && Vec3Distance(n->Destination, task->Point) < 0.5f) {
      FreeActionList(link);
      break;
    }
    link = &n->next;
  }
  if (!list) return false;
  // The task goes on only if a step survived the cut. A remainder without steps, such as a lone
  // turn, is still queued, but the task ends with it.
  bool farStep = false;
  for (const QueuedAction* n = list; n; n = n->next)
    if (n->WType == ActionKind::akStep && Vec3Distance(n->Destination, task->Point) >= 0.5f) farStep = true;
  actor->m_Queue.QueueActions(list);
  return farStep;
}

bool RunFollowActorTask(ZMonster* actor, AiTask* task, int flag) {
  ZMonster* target = task->DataActor();
  if (!target || target->IsDead() || target->IsIncapacitated()) return false;
  const float range = flag ? 11.0f : 22.5f;
  if (Vec3Distance(actor->m_Position, target->m_Position) <= range && actor->m_Perception.CanSee(target, false))
    return true;
  // Only about the first two thirds of the way are kept, 6 of 9 seconds, because the target may
  // move and the next leg should start from its newer position.
  if (actor->m_Queue.MoveTo(target->m_Position, 1, 0))
    actor->m_Queue.CutActionsAfter(0.67f * actor->m_Queue.GetQueueDuration());
  NoPathHold(actor);
  return true;
}

bool RunPickUpItemTask(ZMonster* actor, AiTask* task, int) {
  auto* payload = task->BlockAs<ItemPlacePayload>();
  if (!payload) return false;
  GroundItem* item = FindTaskItem(*payload);
  if (!item) return false;
  Vec3 p = GroundUnder(item->m_Position);
  const float d = Vec3Distance(actor->m_Position, p);
  if (d > 1.5f) {
    const Vec3 toward = actor->m_Position - p;
    const float len = std::sqrt(LengthSq(toward));
    // Pulls the goal 0.27 back toward the actor, so it stops just short of the item.
    if (len > 0) p = p + toward * (0.27f / len);
  }
  actor->m_Queue.TurnTo(p, 0, false);
  if (d > 1.5f) {
    QueuedAction* path = actor->m_Path.BuildPath(p, 1, false, 0, nullptr);
    if (!path) {
      // A failed search is repeated as the local side only if the direct route costs 10 or less;
      // otherwise the item is given up.
      if (RouteSegmentCost(actor->m_Position, p, MakePathBox(*actor)) > 10.0f) return false;
      AsLocalSide(actor, [&] { path = actor->m_Path.BuildPath(p, 1, false, 0, nullptr); });
      if (!path) return false;
    }
    actor->m_Queue.QueueActions(path);
    // The item found may be a neighbour of the one first asked for. Its id and place are stored so
    // that the next run looks for the same one.
    payload->objectId = item->m_Id;
    payload->position = item->m_Position;
    return true;
  }
  QueuedAction* pick = NewQueuedAction(ActionKind::akPickUp);
  if (pick) {
    pick->Destination = pick->Origin = p;
    pick->Options = item->m_Id;
    pick->Options1 = -1;
    SetActionDuration(actor, pick);
    actor->m_Queue.QueueActions(pick);
  }
  // The next run finds no item and finishes.
  task->Block.reset();
  return true;
}

bool RunLeaveSectorTask(ZMonster* actor, AiTask* task, int) {
  auto* zone = task->BlockAs<ExitZonePayload>();
  if (!zone) return false;
  const Vec3* c = zone->corners;
  Vec3 p = actor->m_Position;
  p.y = (c[0].y + c[1].y + c[2].y + c[3].y) * 0.25f;
  bool inside = true;
  // For corners in order round a rectangle, the point must lie ahead of each corner along the edge
  // that starts there. With corners (0,0), (10,0), (10,5), (0,5), the point (4,2) gives 40, 10, 60
  // and 15 and is inside; (12,2) gives -20 at the third corner and is outside. The height was
  // averaged above so that it hardly counts.
  for (int i = 0; i < 4; ++i)
    if (Dot(p - c[i], c[(i + 1) % 4] - c[i]) < 0) inside = false;
  if (inside) {
    RemoveActorFromLevelLater(actor);
    return false;
  }
  if (actor->CurrentPose != 2 && !actor->BodyInfo.m_LegsDamaged) actor->m_Queue.SetPose(2, 2, true);
  // The middle of a diagonal, which is the centre of a rectangular zone.
  const Vec3 goal = (c[0] + c[2]) * 0.5f;
  actor->m_Queue.QueueMoveTo(goal, 1, 0);
  if (!actor->m_Queue.Actions) AsLocalSide(actor, [&] { actor->m_Queue.QueueMoveTo(goal, 1, 0); });
  NoPathHold(actor);
  return true;
}
