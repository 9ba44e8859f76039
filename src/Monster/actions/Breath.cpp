// Breath: an actor that runs out of strength collapses for a while, one
// short of it drops to a slower gait.
#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ZMonster.h"
#include "core/Random.h"

namespace {

constexpr float kCollapseTime = 2.0f;

bool IsExhaustionNode(const QueuedAction* n) {
  return n && n->WType == ActionKind::akHitReaction && n->Options.Int() == 1;
}

}  // namespace

void ActorVitals::UpdateBreath() {
  if (m_Actor.BodyInfo.PH <= 0) {
    if (IsExhaustionNode(m_Actor.m_Queue.Actions)) return;
    // A dead man (his PH runs out at death) never gets up: a collapse would
    // clear his queue for a node that never runs.
    if (IsControlledHere(&m_Actor) && !m_Actor.IsDead()) {
      m_Actor.m_Queue.ClearActions(false);
      if (QueuedAction* down = NewQueuedAction(ActionKind::akHitReaction)) {
        down->Options = 1;
        down->Options1 = 0;
        down->Time = down->InitTime = kCollapseTime;
        down->Origin = down->Destination = m_Actor.m_Position;
        down->Breakable = DefaultBreakableOf(ActionKind::akHitReaction);
        down->Deletable = 0;
        down->NetId = -1;
        down->next = m_Actor.m_Queue.Actions;
        m_Actor.m_Queue.Actions = down;
      }
    }
    m_Actor.m_CurWalkType = 0;
    return;
  }
  const float r = m_Actor.SkillInfo.GetActionFactor(0, m_Actor.m_CurWalkType, m_Actor.CurrentPose);
  if (m_Actor.BodyInfo.PH >= 3 * r) {
    if (m_Actor.BodyInfo.PH > 4 * r) m_OutOfBreath = false;
    return;
  }
  const int before = m_Actor.m_CurWalkType;
  if (before == 2) {
    m_Actor.m_CurWalkType = 1;
  } else if (before == 1) {
    m_Actor.m_CurWalkType = 0;
  } else if (before == 6 || before == 7) {
    m_Actor.SetCreeping(false, false);
  }
  m_Actor.m_Queue.ApplyGait(m_Actor.CurrentPose, m_Actor.m_CurWalkType);
  const bool dropped = before == 1 || before == 2 || before == 6 || before == 7;
  if (dropped && !m_OutOfBreath && RandomFloat() < 0.4f) {
    ActorNeighbours().SayPhrase(&m_Actor, "PC is out of breath ");
    m_OutOfBreath = true;
  }
}

void ZMonster::SetCreeping(bool on, bool noSend) {
  const int w = m_CurWalkType;
  if (on == (w == 6 || w == 7)) return;
  if (on) {
    if (w == 1 || w == 2) {
      m_CurWalkType = 7;
    } else if (w >= 0 && w <= 5) {
      m_CurWalkType = 6;
    }
  } else {
    m_CurWalkType = w == 7 ? 1 : 0;
  }
  if (!noSend) SendCreepState(this, on);
}
