/*
 * Builds and runs short moves made in a fight: turning steps, side steps, holding still under fire
 * and taking cover. A side step is planned in one place, where pose, gait and goal are chosen and
 * packed into a payload, and carried out in another, which turns that payload into a chain of
 * turn, pose change and step. The other runs first return true while the queue holds actions, so
 * they decide anew only after the last order is done. As with the movement tasks, false ends a
 * task. Cover keeps its progress in the task's Data.
 */
#include "ai/tasks/StepTasks.h"

#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorShooterFacts.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "ai/tasks/AiTask.h"
#include "ai/tasks/MoveTasks.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "items/WeaponRules.h"

namespace {

// Kind 2: a step to the goal that ends facing along the turn from `from`
// toward `toward`.
void QueueTurningStep(ZMonster* actor, const Vec3& goal, const Vec3& toward) {
  QueuedAction* step = NewQueuedAction(ActionKind::akStepTurn);
  if (!step) return;
  step->Destination = goal;
  step->Origin = actor->m_Position;
  step->Options = actor->SelectMoveAnimState(ActionKind::akStepTurn, 0, actor->CurrentPose, false);
  // The turn is built only for its two angles. They are copied into a payload the step carries,
  // and the turn is freed without being queued. If the turn or the payload can't be had, the step
  // goes out without angles.
  QueuedAction* turn = BuildTurnAction(actor->m_Angles, goal, toward, 0);
  if (auto* angles = turn ? NewPayload<TurnAngles>() : nullptr) {
    angles->OriginAngle = turn->Origin;
    angles->DestinationAngle = turn->Destination;
    step->Options1 = OwnedWord(angles);
  }
  FreeActionList(&turn);
  SetActionDuration(actor, step);
  actor->m_Queue.QueueActions(step);
}

bool IsAlliedSide(int from, int to) { return gMultiPlayer && gMultiPlayer->Attitude(from, to) == atAllied; }

// The line from `from` to the enemy point is blocked: an allied actor, or
// the level closer than `reach` to the muzzle. The actor's own model is
// looked past.
bool LineOfFireBlocked(ZMonster* actor, const Vec3& muzzle, const Vec3& from, const Vec3& to, float reach) {
  CollisionWorld* level = CurrentCollisionWorld();
  if (!level) return false;
  Vec3 a = from, b = to;
  // The first pass may strike the actor's own model; the line then starts again 0.05 behind the
  // hit and gets one more pass.
  for (int pass = 0; pass < 2; ++pass) {
    SegmentHit hit;
    if (!level->TestSegment(a, b, 0x1049F, 3, hit) || hit.m_T >= 1.0f) return false;
    ZMonster* owner = hit.m_Model ? ActorOfModel(hit.m_Model) : nullptr;
    if (owner == actor && pass == 0) {
      // Past the actor's own body.
      const Vec3 dir = Vec3Normalize(b - a);
      a = hit.m_Point + dir * 0.05f;
      continue;
    }
    // Another actor blocks the line only if its side is allied, so the enemy itself or one of its
    // friends does not. A model that belongs to no actor does not block either.
    if (owner) return IsAlliedSide(actor->SideIndex, owner->SideIndex);
    if (hit.m_Model) return false;
    // Measured from the muzzle even when the line starts elsewhere. With reach 19, level geometry
    // 12 away blocks and a hit at 19.5, close to the enemy, does not.
    return Vec3Distance(hit.m_Point, muzzle) < reach;
  }
  return false;
}

// Any member of a side hostile to the actor's side shoots near the point.
bool FireAimedNear(const ZMonster* actor, const Vec3& point) {
  if (!gMultiPlayer) return false;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (gMultiPlayer->Attitude(actor->SideIndex, s) != atHostile) continue;
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();) {
      const ZMonster* m = AsActor(it.As<WorldObject>());
      const QueuedAction* head = m ? m->m_Queue.Actions : nullptr;
      // Only the action at the head of the queue counts, so a shot still waiting behind other
      // orders is ignored.
      if (!head || head->WType != ActionKind::akShot) continue;
      // A shooter within 10 of the point counts whatever its direction. From farther off, the shot
      // must point within one degree of it, which at a range of 50 is a miss of about 0.87.
      if (Vec3Distance(m->m_Position, point) < 10.0f ||
          AngleAtVertex(head->Origin, m->m_Position, point) < 0.017453292f)
        return true;
    }
  }
  return false;
}

}  // namespace

AiTask* NewStepFacingTask(const Vec3& point, ZMonster* face) {
  return NewAiTask(utStepFacing, &point, face ? face->GUMID : -1, nullptr);
}

AiTask* NewStepBackTask(const Vec3& point) { return NewAiTask(utStepBack, &point, 0, nullptr); }

AiTask* NewSideStepTask(const Vec3& point, ZMonster* face, int walkType, int pose) {
  AiTask* t = NewAiTask(utSideStep, &point, 0, nullptr);
  auto p = std::make_unique<SideStepPayload>();
  p->walkType = walkType;
  p->pose = pose;
  p->faceId = face ? face->GUMID : -1;
  t->Block = std::move(p);
  return t;
}

AiTask* NewHoldUnderFireTask(float x, float y, float z, AiTask* next) {
  const Vec3 p(x, y, z);
  return NewAiTask(utHoldUnderFire, &p, 0, next);
}

AiTask* BuildSideStepTask(ZMonster* actor, ZMonster* enemy) {
  if (!actor || !enemy) return nullptr;
  Vec3 muzzle;
  if (!actor->m_Aim.GetMuzzlePosition(muzzle, false)) actor->GetHeadPosition(muzzle);
  const Vec3 e = enemy->m_Position + Vec3(0, 0.3f, 0);
  const float dist = Vec3Distance(muzzle, e);
  // Hits in the last twentieth of the distance lie close to the enemy and are not taken as an
  // obstacle.
  const float reach = 0.95f * dist;
  if (dist <= 0 || !LineOfFireBlocked(actor, muzzle, muzzle, e, reach)) return nullptr;

  // Pose and gait.
  ActorShooterFacts self(*actor), target(*enemy);
  const float apart = Vec3Distance(actor->m_Position, enemy->m_Position);
  float aimTime = 0;
  float h = GetHitChanceIdle(self, nullptr, 7, &target, apart, 1.0f, aimTime);
  AdjustHitChance(h, target, 0, -1, self);
  // Starts from lying with the lying side gait, and keeps that when the hit chance is under 0.4
  // and the enemy is more than 10 away. Otherwise the pose the queue ends in stays: a chance of
  // 0.3 at 25 makes the actor lie down, the same chance at 8 does not.
  int pose = 0, walkType = 5, state = 103;
  if (h >= 0.4f || apart <= 10.0f) {
    pose = actor->m_Queue.GetQueuedEndPose();
    if (pose != 0) {
      walkType = 4;
      state = pose == 1 ? 102 : 101;
    }
  }
  // Playing time of the step times its speed gives the ground one step covers: 0.9 at speed 1.5 is
  // 1.35, so the candidates below lie 1.35, 2.7 and 4.05 to the side.
  const float length = actor->GetAnimStateDuration(state) * GetMoveSpeed(actor, 0, GetAnimStateMoveClass(state), pose);
  const Vec3 d = Vec3Normalize(e - muzzle);
  // Level and at right angles to the line of fire. It has no length when the enemy is straight
  // above or below, and then there is no side to step to.
  Vec3 side(-d.z, 0, d.x);
  const float sl = std::sqrt(LengthSq(side));
  if (sl <= 0) return nullptr;
  side = side * (1.0f / sl);

  CollisionWorld* level = CurrentCollisionWorld();
  BoundBox box = *actor->GetCollisionBox();
  // The lower edge is raised so that obstacles lower than this don't stop the sweep.
  box.min.y += 0.1875f;
  // Chance picks which side comes first. Both sides are tried at one distance before a longer step
  // is considered.
  const float first = RandomInt(100) > 49 ? 1.0f : -1.0f;
  for (int k = 1; k <= 3; ++k) {
    for (float s : {first, -first}) {
      Vec3 c;
      DropPointToGround(muzzle + side * (s * float(k) * length), c);
      // The tests run in this order: the actor can stand there, its box gets there from the muzzle
      // unhindered, and the line of fire from there is free.
      if (!actor->CanStandAt(c)) continue;
      if (level) {
        Vec3 a = muzzle, b = c;
        if (level->TestSweptBox(a, b, box.min, box.max, nullptr, nullptr)) continue;
      }
      if (LineOfFireBlocked(actor, muzzle, c, e, reach)) continue;
      // Lowers the goal by 0.6, or to 0.05 above whatever lies in between: with the floor 0.4
      // below, the goal ends 0.35 lower.
      Vec3 goal = c - Vec3(0, 0.6f, 0);
      if (level) {
        Vec3 a = c, b = goal;
        SegmentHit hit;
        if (level->TraceSegmentGrid(a, b, 0x114BF, 2, hit) && hit.m_T < 1.0f) goal = hit.m_Point + Vec3(0, 0.05f, 0);
      }
      return NewSideStepTask(goal, enemy, walkType, pose);
    }
  }
  return nullptr;
}

bool RunStepFacingTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  // With tolerance 0, only the snap within 0.1 ends the task.
  if (ReachedTaskPoint(actor, task, 0.0f)) return false;
  ZMonster* face = task->DataActor();
  if (!face || face->IsDead() || face->IsIncapacitated()) return false;
  QueueTurningStep(actor, task->Point, face->m_Position);
  return true;
}

bool RunStepBackTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  if (ReachedTaskPoint(actor, task, 0.0f)) return false;
  // Facing back the way the actor came.
  QueueTurningStep(actor, task->Point, task->Point + (task->Point - actor->m_Position));
  return true;
}

bool RunSideStepTask(ZMonster* actor, AiTask* task, int) {
  auto* p = task->BlockAs<SideStepPayload>();
  ZMonster* face = p ? FindActorByGUMID(p->faceId) : nullptr;
  if (!p || !face) return false;
  if (Vec3Distance(actor->m_Position, task->Point) < 0.1f) {
    actor->m_Position = task->Point;
    actor->UpdateTransform();
    task->Block.reset();
    return false;
  }
  Vec3 endHeading;
  actor->m_Queue.GetQueuedEndHeading(endHeading);
  QueuedAction* turn = BuildTurnAction(endHeading, actor->m_Position, face->m_Position, p->walkType);
  if (!turn) return true;
  turn->Options = 0;
  // The new facing is applied at once, though the turn is queued as well, and the direction of the
  // step is then judged against it.
  actor->m_Angles.y = turn->Destination.y;
  actor->UpdateTransform();
  const Vec3 f = HeadingDirection(turn->Destination.y);
  const Vec3 n = Vec3Normalize(task->Point - actor->m_Position);
  const Vec3 c = Vec3Normalize(Cross(f, n));
  // Both directions are close to level, so c.y lies near 1 or -1 and the limit only has to tell
  // the two apart.
  const bool right = c.y >= -0.5f;
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  if (!step) {
    // Nothing has been queued yet, so the turn still belongs to this function and has to be freed.
    FreeActionList(&turn);
    return true;
  }
  step->Destination = task->Point;
  step->Origin = actor->m_Position;
  step->Options = actor->SelectMoveAnimState(ActionKind::akStep, p->walkType, p->pose, right);
  SetActionDuration(actor, step);
  SetActionDuration(actor, turn);
  QueuedAction* list = turn;
  // A pose change goes between turn and step, and only if the queue would end in another pose.
  // Without it, the step follows the turn directly.
  if (actor->m_Queue.GetQueuedEndPose() != p->pose) {
    if (QueuedAction* pose = NewQueuedAction(ActionKind::akPose)) {
      if (auto* change = NewPayload<PoseChange>()) {
        change->Pose = p->pose;
        change->WalkType = p->walkType;
        pose->Options = OwnedWord(change);
      }
      pose->Destination = pose->Origin = actor->m_Position;
      SetActionDuration(actor, pose);
      turn->next = pose;
      pose->next = step;
    } else {
      turn->next = step;
    }
  } else {
    turn->next = step;
  }
  actor->m_Queue.QueueActions(list);
  return true;
}

bool RunHoldUnderFireTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  if (!FireAimedNear(actor, task->Point)) return false;
  // A short hold, 0.45 with RandomFloat() at 0.5, so the fire is checked again soon and the task
  // ends shortly after it stops.
  QueueIdleHold(actor, 0.2f + 0.5f * RandomFloat(), -1);
  return true;
}

bool RunTakeCoverTask(ZMonster* actor, AiTask* task, int) {
  if (actor->m_Queue.Actions) return true;
  const bool legs = actor->BodyInfo.m_LegsDamaged;
  // Data is the stage: 0 looks for cover, 1 sits down and aims, 2 is finished. Stage 0 sets 2
  // before the move, so a run that gets under way is the last order; if no cover or no way is
  // found, 1 replaces it.
  if (task->Data == 0) {
    Vec3 goal;
    if (FindTaskCover(actor, task->Point, &goal)) {
      task->Data = 2;
      if (actor->m_Queue.GetQueuedEndPose() != 2 && !legs && actor->CanTakePose(2)) actor->m_Queue.SetPose(2, 2, true);
      if (actor->m_Queue.QueueMoveTo(goal, 2, 0)) {
        // Cuts the run to cover at 5 to 10 seconds, however far away the goal is.
        actor->m_Queue.CutActionsAfter((RandomFloat() + 1) * 5);
        return true;
      }
    }
    task->Data = 1;
    return true;
  }
  if (task->Data == 1) {
    if (actor->m_Queue.GetQueuedEndPose() != 1 && !legs && actor->CanTakePose(1)) actor->m_Queue.SetPose(1, 0, true);
    QueueAim(*actor);
    // Only a hold at the head gets the new length. Both fields are set so that the time left and
    // the full time agree.
    if (QueuedAction* head = actor->m_Queue.Actions; head && head->WType == ActionKind::akHold) {
      head->InitTime = 3 + 5 * RandomFloat();
      head->Time = head->InitTime;
    }
    task->Data = 2;
    return true;
  }
  return false;
}
