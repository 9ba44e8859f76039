// Orders that move an actor, turn it and change its pose or gait. Each
// starts from the state at the end of the queue unless asked to act now.
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/QueueFitting.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/SafeList.h"

// Builds a detached node that the caller must queue or free. If the payload cannot be made, the
// half-built node is destroyed, so null leaves nothing behind.
QueuedAction* NewPoseChange(ZMonster* a, int pose, int walkType) {
  QueuedAction* n = NewQueuedAction(ActionKind::akPose);
  if (!n) return nullptr;
  auto* change = NewPayload<PoseChange>();
  if (!change) {
    DestroyQueuedAction(n, true);
    return nullptr;
  }
  change->Pose = pose;
  change->WalkType = walkType;
  n->Options = OwnedWord(change);
  n->Origin = n->Destination = a->m_Position;
  SetActionDuration(a, n);
  return n;
}

namespace {

// Time runs down from InitTime, so the two are equal only while no time has been spent on the
// node.
bool Unstarted(const QueuedAction* a) { return a->Time == a->InitTime; }

}  // namespace

// The old orders are cleared before the path is sought, so a false return does not bring them
// back.
bool ActionQueueState::MoveTo(const Vec3& destination, int walkType, int doorMode) {
  ClearActions(false);
  QueuedAction* path = m_Actor.m_Path.BuildPath(destination, walkType, false, doorMode, nullptr);
  if (!path) return false;
  QueueActions(path);
  return true;
}

// Unlike MoveTo, this keeps the existing orders, and a failed path leaves the queue as it was.
bool ActionQueueState::QueueMoveTo(const Vec3& destination, int walkType, int doorMode) {
  QueuedAction* path = m_Actor.m_Path.BuildPath(destination, walkType, false, doorMode, nullptr);
  if (!path) return false;
  QueueActions(path);
  return true;
}

QueuedAction* ActionQueueState::MakeTurnAction(const Vec3& lookAt, int walkType, bool fromCurrent) {
  Vec3 position = m_Actor.m_Position, heading = m_Actor.m_Angles;
  if (!fromCurrent) {
    GetQueuedEndPosition(position);
    GetQueuedEndHeading(heading);
  }
  QueuedAction* n = BuildTurnAction(heading, position, lookAt, walkType);
  if (!n) return nullptr;
  n->Options = m_Actor.SelectMoveAnimState(ActionKind::akTurn, walkType, GetQueuedEndPose(), false);
  SetActionDuration(&m_Actor, n);
  return n;
}

// The returned node already belongs to the queue, so callers may adjust it but must not free it.
// Null means no turn was made and nothing was queued.
QueuedAction* ActionQueueState::TurnTo(const Vec3& lookAt, int walkType, bool now) {
  QueuedAction* n = MakeTurnAction(lookAt, walkType, now);
  if (!n) return nullptr;
  if (now) {
    InsertActions(n);
  } else {
    QueueActions(n);
  }
  return n;
}

void ActionQueueState::SetPose(int pose, int walkType, bool now) {
  if (!now) {
    // The actor already has the wanted pose and gait, so pending pose changes only lead away from
    // it and back. At pose 2, walk type 0, with an unstarted change to pose 1 queued, SetPose(2,
    // 0, false) empties the queue and adds nothing.
    if (m_Actor.CurrentPose == pose && m_Actor.m_CurWalkType == walkType) {
      bool onlyUnstartedPoses = true;
      for (const QueuedAction* a = Actions; a; a = a->next)
        if (a->WType != ActionKind::akPose || !Unstarted(a)) onlyUnstartedPoses = false;
      if (onlyUnstartedPoses) {
        FreeActionList(&Actions);
        return;
      }
    }
    QueueActions(NewPoseChange(&m_Actor, pose, walkType));
    return;
  }
  // Before the next move step, turn or hold.
  QueuedAction** link = &Actions;
  while (*link && (*link)->WType != ActionKind::akStep && (*link)->WType != ActionKind::akTurn &&
         (*link)->WType != ActionKind::akHold)
    link = &(*link)->next;
  // Cutting the queue here makes the insertion point its end, so the QueueActions call below puts
  // the new node and the tail behind the orders that stay in front.
  QueuedAction* tail = *link;
  *link = nullptr;
  QueuedAction* node = NewPoseChange(&m_Actor, pose, walkType);
  // Without a node the tail is joined again, so a failed allocation loses no orders.
  if (!node) {
    *link = tail;
    return;
  }
  node->next = tail;
  // Re-fit the detached steps and turns to the new gait.
  QueuedAction* kept = Actions;
  // ApplyGait works on the actor's own queue, so the new node and its tail stand in as the whole
  // queue for the call. The orders ahead of the change keep their old gait.
  Actions = node;
  ApplyGait(pose, walkType);
  Actions = kept;
  QueueActions(node);
  // A change there and back again among unstarted pose changes goes.
  int runPose = m_Actor.CurrentPose, runWalk = m_Actor.m_CurWalkType;
  link = &Actions;
  // runPose and runWalk hold the state the actor will have on reaching the node at link.
  while (QueuedAction* a = *link) {
    if (a->WType != ActionKind::akPose || !a->Options.AsRecord<PoseChange>()) {
      link = &a->next;
      continue;
    }
    const auto* change = a->Options.AsRecord<PoseChange>();
    // A change under way is never dropped; its result becomes the state later changes are compared
    // with.
    if (!Unstarted(a)) {
      runPose = change->Pose, runWalk = change->WalkType;
      link = &a->next;
      continue;
    }
    QueuedAction* back = nullptr;
    // Only directly following pose changes are searched, because any other order in between would
    // be carried out in the changed pose.
    for (QueuedAction* m = a->next; m && m->WType == ActionKind::akPose; m = m->next) {
      const auto* c = m->Options.AsRecord<PoseChange>();
      if (c && c->Pose == runPose && c->WalkType == runWalk) {
        back = m;
        break;
      }
    }
    // Everything from a through back cancels out. From pose 2, walk type 0, the changes 1/0 and
    // 2/0 are both freed; cutting back->next first keeps the later orders out of the freed list.
    if (back) {
      *link = back->next;
      back->next = nullptr;
      FreeActionList(&a);
      continue;
    }
    runPose = change->Pose, runWalk = change->WalkType;
    link = &a->next;
  }
}

// Every check comes before ClearActions, so a refused gesture leaves the current orders alone.
void ActionQueueState::QueueVictoryPose(float seconds) {
  if (m_Actor.IsDead() || m_Actor.IsIncapacitated() || m_Actor.IsStunned()) return;
  if (Actions && Actions->WType == ActionKind::akHitReaction) return;
  if (m_Actor.CurrentPose != 2) return;
  const NetworkRole mode = CurrentNetworkRole();
  // In a network game, only a local-side actor, or a bot-side actor on the server, goes further.
  if (mode != NetworkRole::None && mode != NetworkRole::Local && !m_Actor.IsOnLocalSide() &&
      !(mode == NetworkRole::Server && IsBotSideActor(&m_Actor)))
    return;
  if (gMultiPlayer) {
    for (int s = 0; s < ZMonster::kSides; ++s) {
      GameSide* side = gMultiPlayer->Side(s);
      // One visible member of a side with attitude 1 is enough to refuse the gesture.
      if (!side || gMultiPlayer->Attitude(m_Actor.SideIndex, s) != 1) continue;
      for (SafeListIter it(side->m_Members); it.Next();)
        if (ZMonster* m = ::AsActor(it.As<WorldObject>()); m && m != &m_Actor && m_Actor.m_Perception.CanSee(m, true))
          return;
    }
  }
  ClearActions(false);
  QueuedAction* n = NewQueuedAction(ActionKind::akVictory);
  if (!n) return;
  n->Origin = n->Destination = m_Actor.m_Position;
  // The caller sets the length directly; equal values mark the node as unstarted.
  n->Time = n->InitTime = seconds;
  QueueActions(n);
}

void ActionQueueState::RemoveHoldActions() {
  if (IsBotSideActor(&m_Actor)) return;
  QueuedAction** link = &Actions;
  // After a removal the link stays put, so the node that moved up is tested too and adjacent holds
  // all go.
  while (QueuedAction* a = *link) {
    if (a->WType == ActionKind::akHold) {
      *link = a->next;
      DestroyQueuedAction(a, true);
    } else {
      link = &a->next;
    }
  }
}

// A null target cancels nothing, and shots at others stay queued.
void ActionQueueState::CancelShotsAt(const ZMonster* target) {
  QueuedAction** link = &Actions;
  while (QueuedAction* a = *link) {
    if (a->WType == ActionKind::akShot && target && a->Options.AsActor() == target) {
      *link = a->next;
      DestroyQueuedAction(a, true);
    } else {
      link = &a->next;
    }
  }
}
