/*
 * Keeps an actor's weapon on a place, either until it is aimed there or for a planned time. The
 * watch task works in two stages: its first run may move the point to a better one, weighs the
 * ways of looking and stores kind and time in the payload; later runs bring the actor into that
 * stance and then count the time down. The weighing builds real aim orders on an emptied queue,
 * measures them and throws them away, so the queue and the actor's angles have to be restored
 * afterwards. Dropping the payload marks the watch as over.
 */
#include "ai/tasks/WatchTasks.h"

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/Manager.h"
#include "ai/tasks/AiTask.h"
#include "core/Maths.h"
#include "core/SafeList.h"
#include "rules/GameComplexity.h"

namespace {

constexpr float kNineDegrees = 0.15707964f;

// Kinds 0 and -1 name no particular way of aiming, and callers then use the plain aim order.
bool IsGivenAimKind(int kind) { return kind != 0 && kind != -1; }

// The nearest member of a hostile side within 15 of the actor; while the
// local side sees the actor, only members the actor's side sees count.
ZMonster* NearestHostileWithin15(ZMonster* actor) {
  if (!gMultiPlayer) return nullptr;
  const bool watched = actor->m_Perception.GetLocalSideSpotter() != nullptr;
  ZMonster* best = nullptr;
  float bestD = 225.0f;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (gMultiPlayer->Attitude(actor->SideIndex, s) != atHostile) continue;
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      ZMonster* m = AsActor(it.As<WorldObject>());
      if (!m) continue;
      const float d = LengthSq(m->m_Position - actor->m_Position);
      // The limit starts at 15 squared and shrinks with each member taken, so the sight test below
      // is made only for members nearer than the best so far.
      if (d >= bestD) continue;
      if (watched && !m->m_Perception.GetSpotter(actor->SideIndex)) continue;
      bestD = d;
      best = m;
    }
  }
  return best;
}

// The length of the queue an aim order builds (the queue set aside).
float TrialQueueDuration(ZMonster* actor, int aimKind) {
  // With the real queue detached, the length covers only the aim order, and the freeing below
  // can't reach the actor's own actions.
  QueuedAction* kept = actor->m_Queue.Actions;
  actor->m_Queue.Actions = nullptr;
  if (aimKind == 0)
    QueueAim(*actor);
  else
    StartAiming(*actor, WeaponAim(aimKind));
  const float q = actor->m_Queue.GetQueueDuration();
  FreeActionList(&actor->m_Queue.Actions);
  actor->m_Queue.Actions = kept;
  return q;
}

void EndWatch(ZMonster* actor, AiTask* task) {
  task->Block.reset();
  actor->m_Queue.ClearActions(true);
  CancelAiming(*actor, true);
}

}  // namespace

WatchChoice ChooseWayOfLooking(ZMonster* actor, const Vec3& point) {
  // Facing the point, from where the actor stands.
  const Vec3 angles = actor->m_Angles;
  // The trial orders and the estimates should start from an actor that already faces the point, so
  // its yaw is changed for now and restored before the return.
  actor->m_Angles.y = Vec3YawTo(actor->m_Position, point);
  const Vec3 heading = actor->m_Angles;
  ScopeFacts scope;
  const bool hasScope = HeldScope(*actor, scope);
  auto spot = [&](int kind) {
    return EstimateSpotTime(actor->m_Position, kind, heading, point, 0, hasScope ? &scope : nullptr, 0);
  };
  WatchChoice c;
  float t = std::fmin(spot(0), 10.0f);
  float q = TrialQueueDuration(actor, 0);
  // Looking overlaps with aiming except for the last second, so the larger of the two counts. A
  // spot time of 12 is capped to 10 and stays 10 with a queue of 2.5, but a queue of 13 makes it
  // 12.
  if (q - 1 > t) t = q - 1;
  c.aimKind = 0;
  c.time = t;
  float t3 = spot(3);
  q = TrialQueueDuration(actor, 3);
  if (q - 1 > t3) t3 = q - 1;
  if (t3 < c.time) {
    c.aimKind = 3;
    c.time = t3;
  }
  if (CanUseAimKind(*actor, WeaponAim::Optic, 0)) {
    // For the optic the two times are added, since looking starts only when the aim is done: 2 to
    // spot and 3.5 to aim make 5.5, which beats a 6 from kind 3. On a tie the earlier kind stays.
    const float t4 = std::fmin(spot(4), 10.0f) + TrialQueueDuration(actor, 4);
    if (t4 < c.time) {
      c.aimKind = 4;
      c.time = t4;
    }
  }
  actor->m_Angles = angles;
  return c;
}

float WatchTaskTime(const AiTask* task) {
  const auto* p = task ? task->BlockAs<WatchPayload>() : nullptr;
  return p ? p->time : 1e6f;
}

bool RunAimAtTask(ZMonster* actor, AiTask* task, int) {
  const ActorAim& aim = actor->m_Aim;
  if (aim.m_AimedInfo && aim.m_Aiming.aimKind == task->Data) {
    const Vec3 a = Vec3Normalize(aim.m_Aiming.targetPoint - actor->m_Position);
    const Vec3 b = Vec3Normalize(task->Point - actor->m_Position);
    // A dot product above 0.99 means within about 8 degrees, seen from the actor.
    if (Dot(a, b) > 0.99f) return false;
  }
  if (!actor->m_Queue.Actions) {
    actor->m_Queue.TurnTo(task->Point, 0, true);
    if (IsGivenAimKind(task->Data))
      StartAiming(*actor, WeaponAim(task->Data));
    else
      QueueAim(*actor);
  }
  return true;
}

bool RunWatchPointTask(ZMonster* actor, AiTask* task, int) {
  auto* p = task->BlockAs<WatchPayload>();
  if (!p) {
    // First run: where to look, then how.
    const float d2 = LengthSq(task->Point - actor->m_Position);
    const bool visible = actor->m_Perception.CanSeePoint(task->Point + Vec3(0, 0.5f, 0), false, nullptr);
    // Near but hidden. A hidden point 15 or more away is handled below, where a close enemy may
    // take its place.
    const bool blocked = d2 < 225.0f && !visible;
    bool findWay = blocked;
    if (!blocked && !ComplexityFlags[9] && !visible) {
      if (ZMonster* enemy = NearestHostileWithin15(actor)) {
        task->Point = enemy->m_Position;
        findWay = true;
      }
    }
    if (findWay) {
      QueuedAction* path = nullptr;
      const std::uint8_t was = actor->m_Path.MoveFreely;
      actor->m_Path.MoveFreely = 1;
      path = actor->m_Path.BuildPath(task->Point, 0, true, 0, nullptr);
      actor->m_Path.MoveFreely = was;
      // A hidden place can't be watched directly, so the end of the first step on the way to it is
      // watched instead. Without a path the point stays as it is.
      for (const QueuedAction* n = path; n; n = n->next)
        if (n->WType == ActionKind::akStep) {
          task->Point = n->Destination;
          break;
        }
      FreeActionList(&path);
    }
    const WatchChoice c = ChooseWayOfLooking(actor, task->Point);
    const float time = c.time + 1;
    // Plain spotting is capped at 10, so this limit is reached only when the aim order itself
    // takes very long.
    if (time >= 15.0f) {
      task->Block.reset();
      return false;
    }
    auto w = std::make_unique<WatchPayload>();
    w->aimKind = c.aimKind;
    w->time = time;
    task->Block = std::move(w);
    return true;
  }
  // Time runs only while the actor faces the point within nine degrees and the pending aim is of
  // the chosen kind. If either is lost, the count pauses and the orders below are given again.
  const bool facing = YawDifference(actor->m_Angles, actor->m_Position, task->Point) < kNineDegrees;
  if (facing && int(actor->m_Aim.GetPendingAimKind(true)) == p->aimKind) {
    p->time -= TaskRunnerStep();
    if (p->time >= 0 && actor->m_Identity.SideType != 2) return true;
    EndWatch(actor, task);
    return false;
  }
  if (actor->m_Identity.SideType != 2 &&
      !actor->m_Perception.CanSeePoint(task->Point + Vec3(0, 0.3f, 0), false, nullptr)) {
    task->Block.reset();
    return false;
  }
  actor->m_Queue.TurnTo(task->Point, 0, true);
  if (IsGivenAimKind(p->aimKind)) {
    StartAiming(*actor, WeaponAim(p->aimKind));
  } else {
    // An aim of another kind still pending would fail the comparison above, so it is cancelled
    // before the plain aim is queued.
    CancelAiming(*actor, true);
    QueueAim(*actor);
  }
  return true;
}

AiTask* NewAimAtTask(const Vec3& point, int aimKind) { return NewAiTask(utAimAt, &point, aimKind, nullptr); }
