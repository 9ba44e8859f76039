/*
 * Each run with an empty action queue takes the actor through a fixed ladder: deal with a suspect,
 * face a nearby actor of the player, then walk between marks, chat or stand still. A step that
 * acts ends the run, and what it queued must drain before the ladder is climbed again. Memory
 * between runs (suspect, alarm, current mark, wait timer, recent partners) sits in a payload owned
 * by the task, made on the first run if nothing made it earlier. The watching step names the
 * suspect and later runs count down its alarm. Only an alarm that runs out makes the task return
 * false.
 */
#include "ai/tasks/CalmIdleTask.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ActorSelection.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/OrderPlanning.h"
#include "MultiPlayer/Manager.h"
#include "ai/tasks/AiTask.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "core/LocalStrings.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"

namespace {

constexpr float kCalmAlarmSeconds = 5.0f;
constexpr float kCalmWarnAt = 4.5f;
constexpr float kCalmAimCone = 0.31415927f;   // 18 degrees
constexpr float kCalmTurnFrom = 0.15707964f;  // 9 degrees
constexpr int kCalmWarningString = 489;
constexpr int kPlayerQuestSide = 1001;

// Where the actor stands on the mark (its centre for this actor's size).
Vec3 MarkAnchorPointOf(const NavMark* mark, ZMonster* actor) {
  return mark->ApproachPoint(actor ? actor->GetCollisionBox()->diagonal : 0.0f);
}

CalmIdlePayload* CalmPayloadOf(AiTask* task) { return task->BlockAs<CalmIdlePayload>(); }

// The task keeps ownership; the pointer is good only until Block is reset or replaced.
CalmIdlePayload* NewCalmPayload(AiTask* task) {
  auto p = std::make_unique<CalmIdlePayload>();
  p->alarm = kCalmAlarmSeconds;
  CalmIdlePayload* raw = p.get();
  task->Block = std::move(p);
  return raw;
}

GameSide* CalmLocalSide() { return gMultiPlayer ? gMultiPlayer->LocalSide() : nullptr; }

template <class Fn>
void ForEachSideMember(GameSide* side, Fn fn) {
  if (!side) return;
  for (SafeListIter it(side->m_Members); it.Next();)
    if (ZMonster* m = AsActor(it.As<WorldObject>())) fn(m);
}

bool HasTalkQueued(const ZMonster* actor) {
  for (const QueuedAction* n = actor->m_Queue.Actions; n; n = n->next)
    if (n->WType == ActionKind::akTalk) return true;
  return false;
}

// A chat queues its talk on the one who starts it, so the partner's own queue shows none. This
// test finds the partner through the id in the other's talk.
bool HasTalkNaming(const ZMonster* actor, const ZMonster* named) {
  for (const QueuedAction* n = actor->m_Queue.Actions; n; n = n->next)
    if (n->WType == ActionKind::akTalk && n->Options.ActorId() == named->GUMID) return true;
  return false;
}

bool IsRecentPartner(const CalmIdlePayload* p, const ZMonster* m) {
  return std::find(p->partners.begin(), p->partners.end(), m->GUMID) != p->partners.end();
}

// Step 3: the suspect keeps aiming; false when the task is over.
bool RunCalmProvocation(ZMonster* actor, AiTask* task, CalmIdlePayload* p) {
  // The suspect is looked up by id on each run, so one that has gone ends the alarm just like one
  // that lowers its weapon. The alarm value is left as it is, since the watching step sets it back
  // to 5 for the next suspect.
  ZMonster* suspect = FindActorByGUMID(p->suspectId);
  if (!suspect || !IsAimingAtMe(actor, suspect)) {
    p->suspectId = -1;
    return true;
  }
  p->alarm -= TaskRunnerStep();
  if (!p->warned && p->alarm <= kCalmWarnAt) {
    p->warned = true;
    // Every actor keeps a portrait record: one without a face shows the name.
    GetActionHooks().ShowLastPhrase(actor, GetLocalString(kCalmWarningString, "Put that away!"), kCalmWarnAt);
  }
  if (p->alarm <= 0) {
    // The actor turns hostile before the payload goes. Resetting Block frees what p points to, so
    // nothing may read p after it, and the caller returns at once.
    actor->m_Identity.SideType = 1;
    ActorNeighbours().SetSideRelation(actor, kPlayerQuestSide, 1);
    task->Block.reset();
    task->Data = 0;
    return false;
  }
  return true;
}

// Step 7.3: walk toward the mark, cut short; false when there is no path.
bool WalkToCalmMark(ZMonster* actor, NavMark* mark) {
  // The flag is raised only while the path is built and put back before the result is tested, so a
  // failed move doesn't leave it changed.
  const std::uint8_t was = actor->m_Path.MoveFreely;
  actor->m_Path.MoveFreely = 1;
  const bool moved = actor->m_Queue.MoveTo(MarkAnchorPointOf(mark, actor), 0, 0);
  actor->m_Path.MoveFreely = was;
  if (!moved) return false;
  bool playerNear = false;
  ForEachSideMember(CalmLocalSide(), [&](ZMonster* m) {
    // 400 is 20 m squared.
    if (LengthSq(m->m_Position - actor->m_Position) < 400) playerNear = true;
  });
  // With one of the player's actors near, a leg lasts 2 to 3 s, otherwise 8 to 10 s. A cut leg
  // leaves the actor short of the mark, which stays in the payload, so the next wandering run sets
  // out for it again.
  const float t = playerNear ? 2 + RandomFloat() : 8 + 2 * RandomFloat();
  actor->m_Queue.CutActionsAfter(t);
  actor->m_Queue.SetPose(2, 0, true);
  return true;
}

// Step 7.5: the nearest own-side member within 15 m fit to chat with.
ZMonster* FindChatPartner(ZMonster* actor, const CalmIdlePayload* p) {
  if (actor->m_Identity.SideType != 2 || IsInConversation(actor) || !gMultiPlayer) return nullptr;
  ZMonster* best = nullptr;
  float bestD = 225.0f;
  ForEachSideMember(gMultiPlayer->Side(actor->SideIndex), [&](ZMonster* m) {
    if (m == actor) return;
    const float d = LengthSq(m->m_Position - actor->m_Position);
    // bestD starts at 15 m squared and shrinks with each find, so the nearest wins and a tie keeps
    // the first. The conversation test goes through the whole side, so it comes last.
    if (d >= bestD || IsRecentPartner(p, m) || IsInConversation(m)) return;
    bestD = d;
    best = m;
  });
  return best;
}

// Brings the actor near the partner, holds the partner in place meanwhile, then queues the talk.
// Within 4 m the walk is left out and the partner holds for just 0.1 s.
void StartCalmChat(ZMonster* actor, ZMonster* partner, CalmIdlePayload* p) {
  const float d = Vec3Distance(actor->m_Position, partner->m_Position);
  float hold = 0.1f;
  if (d > 4) {
    actor->m_Queue.ClearActions(true);
    actor->m_Queue.SetPose(2, 0, true);
    const std::uint8_t was = partner->m_Path.MoveFreely;
    partner->m_Path.MoveFreely = 1;
    actor->m_Queue.QueueMoveTo(partner->m_Position, 0, 0);
    partner->m_Path.MoveFreely = was;
    const float total = actor->m_Queue.GetQueueDuration();
    const float speed = GetMoveSpeed(actor, 0, 0, actor->CurrentPose);
    // Stops the walk about 3 m short by taking off the time those metres need: a 6 s queue at 1.5
    // m/s is cut at 6 - 3 / 1.5 = 4 s, and the partner holds for 4.1 s. With no speed, or a queue
    // too short for this, a quarter of the duration is used.
    float w = speed > 0 ? total - 3 / speed : -1;
    if (w < 0) w = total * 0.25f;
    actor->m_Queue.CutActionsAfter(w);
    hold = w + 0.1f;
  }
  // The partner drops what it was doing and stands a little longer than the walk takes, so it is
  // still there when the talk begins.
  partner->m_Queue.ClearActions(false);
  QueueIdleHold(partner, hold, 0);
  if (QueuedAction* talk = NewQueuedAction(ActionKind::akTalk)) {
    talk->Time = talk->InitTime = 0;
    talk->Destination = talk->Origin = actor->m_Position;
    talk->Options = ActionWord::Actor(partner);
    talk->Options1 = 3;
    talk->Breakable = DefaultBreakableOf(ActionKind::akTalk);
    talk->Deletable = 1;
    actor->m_Queue.QueueActions(talk);
  }
  // Newest first, at most three: after C, B, A a chat with D leaves D, C, B, and A may be chosen
  // again.
  p->partners.insert(p->partners.begin(), partner->GUMID);
  if (p->partners.size() > 3) p->partners.resize(3);
  // An expired timer sends the actor on toward its mark at the first wandering run after the talk.
  p->timer = -1;
}

}  // namespace

AiTask* NewCalmIdleTask() { return NewAiTask(utCalmIdle, nullptr, 0, nullptr); }

void ResetCalmIdleTimer(AiTask* task) {
  if (!task) return;
  CalmIdlePayload* p = CalmPayloadOf(task);
  if (!p) p = NewCalmPayload(task);
  // The request stays set until a run reaches the wandering part, so it outlasts runs that are
  // busy, chasing a suspect or called without the flag.
  p->wanderNow = true;
  p->timer = -1;
}

bool IsAimingAtMe(ZMonster* me, ZMonster* other) {
  if (!me || !other) return false;
  const int kind = int(other->m_Aim.GetPendingAimKind(false));
  if (kind == 0 || kind == -1) return false;
  return YawDifference(other->m_Angles, other->m_Position, me->m_Position) <= kCalmAimCone;
}

bool IsAtMark(const NavMark* mark, ZMonster* actor) {
  return mark && actor && LengthSq(MarkAnchorPointOf(mark, actor) - actor->m_Position) < 1;
}

bool IsInConversation(ZMonster* actor) {
  if (!actor) return false;
  if (HasTalkQueued(actor)) return true;
  if (!gMultiPlayer) return false;
  bool named = false;
  ForEachSideMember(gMultiPlayer->Side(actor->SideIndex), [&](ZMonster* m) {
    if (!named && HasTalkNaming(m, actor)) named = true;
  });
  return named;
}

NavMark* PickLinkedMark(const NavMark* mark) {
  CollisionWorld* level = CurrentCollisionWorld();
  NavGraph* graph = level ? level->m_Graph.get() : nullptr;
  NavNode* node = graph && mark ? graph->FindNodeOfMark(mark) : nullptr;
  if (!node) return nullptr;
  // The first pass counts, the second walks the same edges down to the drawn index. With four
  // linked marks, one of them taken, the draw is among 3 and index 1 gives the second free mark.
  // Both passes must skip the same edges, or the index would point at the wrong mark.
  int linked = 0, free = 0;
  for (NavEdge* e = node->edges; e; e = e->next) {
    if (!e->target || !e->target->mark) continue;
    ++linked;
    if (e->target->mark->occupancy <= 0) ++free;
  }
  // A mark without links has no next one (and draws nothing).
  if (linked == 0) return nullptr;
  const bool onlyFree = free > 0;
  int n = RandomInt(onlyFree ? free : linked);
  for (NavEdge* e = node->edges; e; e = e->next) {
    NavMark* m = e->target ? e->target->mark : nullptr;
    if (!m || (onlyFree && m->occupancy > 0)) continue;
    if (n-- == 0) return m;
  }
  return nullptr;
}

bool RunCalmIdleTask(ZMonster* actor, AiTask* task, int flag) {
  if (actor->m_Queue.Actions || IsMainSelectedPlanning(MainSelected())) return true;
  CalmIdlePayload* p = CalmPayloadOf(task);
  if (!p) {
    NewCalmPayload(task);
    return true;
  }
  // The alarm counts only while the attack reaction is on. With it off the run falls through to
  // watching, where an actor still aiming sets the alarm back to 5.
  if (p->suspectId >= 0 && actor->m_Aim.m_AttackReaction) return RunCalmProvocation(actor, task, p);

  // Watching: the nearest of the player's actors near and seen; one aiming
  // at the actor becomes the suspect.
  ZMonster* face = nullptr;
  float bestD = 100.0f;
  bool stop = false;
  ForEachSideMember(CalmLocalSide(), [&](ZMonster* m) {
    // The visit cannot be broken off from inside, so the flag makes the remaining members pass
    // unread once a suspect is found.
    if (stop || m == actor) return;
    const float d = LengthSq(m->m_Position - actor->m_Position);
    if (d >= 100 || !actor->m_Perception.CanSee(m, true)) return;
    if (IsAimingAtMe(actor, m)) {
      p->suspectId = m->GUMID;
      p->alarm = kCalmAlarmSeconds;
      p->warned = false;
      face = m;
      stop = true;
      return;
    }
    if (d < bestD) {
      bestD = d;
      face = m;
    }
  });
  if (face && !p->wanderNow) {
    // Smaller angles queue no turn, yet the run still ends here: someone near and seen keeps the
    // actor from wandering and chatting, unless a walk was asked for.
    if (YawDifference(actor->m_Angles, actor->m_Position, face->m_Position) >= kCalmTurnFrom)
      actor->m_Queue.TurnTo(face->m_Position, 0, true);
    return true;
  }
  if (!flag) return true;

  // Wandering.
  if (p->wanderNow) p->timer = -1;
  if (p->timer <= 0) {
    bool walk = false;
    // A mark not yet reached is walked to. At the mark the next one is picked, but the actor first
    // waits 5 to 20 s, unless told to walk on now.
    if (p->mark && !IsAtMark(p->mark, actor)) {
      walk = true;
    } else {
      p->mark = p->mark ? PickLinkedMark(p->mark) : FindTaskActorMark(actor);
      if (p->mark && !actor->CanStandAt(MarkAnchorPointOf(p->mark, actor))) p->mark = nullptr;
      if (p->wanderNow)
        walk = true;
      else
        p->timer = 5 + 15 * RandomFloat();
    }
    // Without a path the mark is forgotten, so the next pick searches from the actor's position
    // rather than along the links.
    if (walk && p->mark && !WalkToCalmMark(actor, p->mark)) p->mark = nullptr;
    p->wanderNow = false;
    return true;
  }
  if (ZMonster* partner = FindChatPartner(actor, p)) {
    if (RandomFloat() > 0.75f) {
      StartCalmChat(actor, partner, p);
      return true;
    }
  }
  // Short holds of 0.8 to 1.2 s let the watching step run again soon. The cap makes the timer end
  // at exactly 0: with 0.5 s left the hold is 0.5 s, and the next run goes on to the mark.
  const float w = std::min(0.8f + 0.4f * RandomFloat(), p->timer);
  p->timer -= w;
  QueueIdleHold(actor, w, 0);
  return true;
}
