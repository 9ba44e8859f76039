// Talking: an actor walks up to another and turns to it, the player's actor
// opens the dialogue, two computer actors take turns at chatting. Also the
// behaviour graph's resume mark.
#include <cmath>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/ItemUseHooks.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseHooks.h"
#include "collision/CollisionWorld.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "models/MotionData.h"

namespace {

constexpr int kStandTalk = 176;
constexpr float kTalkReach = 4.0f;
constexpr float kPlaceShare = 0.9f;
constexpr int kPlaces = 10;
constexpr float kPlaceStep = 0.6283185f;
constexpr float kFacingTolerance = 0.2617994f;
constexpr float kNoPath = 1000000.0f;

float FlatDistance(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }

// The actor's heading is within the tolerance of the direction to `to`.
bool Faces(const ZMonster& a, const Vec3& to) {
  float d = std::fmod(a.m_Angles.y - Vec3YawTo(a.m_Position, to), kTwoPi);
  if (d > kPi) d -= kTwoPi;
  if (d < -kPi) d += kTwoPi;
  return !(std::fabs(d) > kFacingTolerance);
}

// A node of the kind at the actor's place, with its time, linked after
// `after` (at the head when null).
QueuedAction* LinkTimed(ZMonster& a, ActionKind kind, float seconds, QueuedAction* after) {
  QueuedAction* n = NewQueuedAction(kind);
  if (!n) return nullptr;
  n->Origin = n->Destination = a.m_Position;
  n->Time = n->InitTime = seconds;
  if (after) {
    n->next = after->next;
    after->next = n;
  } else {
    n->next = a.m_Queue.Actions;
    a.m_Queue.Actions = n;
  }
  return n;
}

QueuedAction* LinkAtEnd(ZMonster& a, ActionKind kind, float seconds) {
  return LinkTimed(a, kind, seconds, a.m_Queue.GetLastAction());
}

float ChatTurn() { return 3 + 5 * RandomFloat(); }

// Far from the partner: the cheapest of ten places 3.6 from it, then the
// approach again. False when no path was found.
bool WalkUpTo(ZMonster& a, ZMonster& partner, int value) {
  Vec3 away{a.m_Position.x - partner.m_Position.x, 0, a.m_Position.z - partner.m_Position.z};
  const float len = std::hypot(away.x, away.z);
  away = len > 1e-4f && std::isfinite(len) ? away * (1 / len) : HeadingDirection(partner.m_Angles.y);
  QueuedAction* best = nullptr;
  float bestTime = kNoPath;
  for (int i = 0; i < kPlaces; ++i) {
    const float t = float(i) * kPlaceStep;
    const float c = std::cos(t), s = std::sin(t);
    const Vec3 dir{away.x * c - away.z * s, 0, away.x * s + away.z * c};
    Vec3 place;
    DropPointToGround(partner.m_Position + dir * (kPlaceShare * kTalkReach), place);
    QueuedAction* path = a.m_Path.BuildPath(place, a.m_CurWalkType, false, 0, nullptr);
    if (!path) continue;
    const float time = SumActionTimes(path);
    if (time < bestTime) {
      FreeActionList(&best);
      best = path;
      bestTime = time;
    } else {
      FreeActionList(&path);
    }
  }
  if (!best) return false;
  a.m_Queue.QueueActions(best);
  // The approach follows the walk whether or not its end is in reach: near,
  // it turns and talks; still far, it walks on.
  a.m_Queue.QueueApproachMonster(&partner, false, 0, value);
  return true;
}

// Near: both turn to each other first (a turn next and a hold), then the
// approach is tried again. False when nobody had to turn.
bool FaceEachOther(ZMonster& a, QueuedAction& head, ZMonster& partner, int value) {
  float mine = 0, theirs = 0;
  bool turned = false;
  if (!Faces(a, partner.m_Position)) {
    if (QueuedAction* turn = a.m_Queue.MakeTurnAction(partner.m_Position, a.m_CurWalkType, true)) {
      // Right after the ended talk node, which the dispatcher pops.
      turn->next = head.next;
      head.next = turn;
      mine = turn->Time;
      QueueAim(a);
      turned = true;
    }
  }
  if (!partner.IsIncapacitated() && !Faces(partner, a.m_Position)) {
    if (QueuedAction* turn = partner.m_Queue.TurnTo(a.m_Position, partner.m_CurWalkType, true)) {
      theirs = turn->Time;
      QueueAim(partner);
      turned = true;
    }
  }
  if (!turned) return false;
  const float wait = theirs - mine;
  a.m_Queue.QueueApproachMonster(&partner, false, wait > 0 && std::isfinite(wait) ? wait : 0.0f, value);
  return true;
}

bool TalkHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (head.Time > 0) {
    if (!a.IsOnLocalSide()) a.PlayAnimState(kStandTalk);
    return true;
  }
  ZMonster* partner = head.Options.AsActor();
  if (!partner || partner->IsDead() || partner == &a) return true;
  if (FlatDistance(a.m_Position, partner->m_Position) > kTalkReach) {
    if (WalkUpTo(a, *partner, head.Options1.Int())) return true;
  } else {
    const int left = head.Options1.Int() - 1;
    head.Options1 = left;
    if (left > 0 && FaceEachOther(a, head, *partner, left)) return true;
  }
  // The talk starts.
  head.Options = 0;
  if (!a.IsOnLocalSide()) {
    a.m_Queue.StartNpcChat(&head, partner);
    return true;
  }
  if (a.MotionData) a.MotionData->Clear();
  a.PlayAnimState(kStandTalk);
  AnimateActorModel(a, SenseNeighbours().FrameGameStep(), 0, true);
  ItemUseHooks& h = GetItemUseHooks();
  // The dialogue runs its scripts: the partner is looked up again after it.
  const ActionWord who = ActionWord::ActorId(partner->GUMID);
  h.StartTalk(&a, partner);
  if ((partner = who.AsActor())) {
    h.FinishScriptTask(partner);
    partner->m_Queue.RestoreParkedActions();
  }
  return true;
}

bool GraphResumeHandler(ZMonster& a, QueuedAction&, float, bool) {
  GetItemUseHooks().ResumeActionGraph(&a);
  return true;
}

bool GraphCommandHandler(ZMonster& a, QueuedAction& head, float, bool) {
  if (head.Time > 0) return true;
  return GetItemUseHooks().RunGraphCommand(&a, &head);
}

}  // namespace

void ActionQueueState::QueueApproachMonster(ZMonster* other, bool now, float seconds, int value) {
  if (!other || other == &m_Actor) return;
  for (const QueuedAction* n = Actions; n; n = n->next)
    if (n->WType == ActionKind::akLeaveSector) return;
  if (now) {
    ClearActions(false);
    for (QueuedAction** link = &Actions; *link;) {
      QueuedAction* n = *link;
      if (n->WType == ActionKind::akTalk) {
        *link = n->next;
        DestroyQueuedAction(n, true);
      } else {
        link = &n->next;
      }
    }
    // The partner stands and waits; its own orders wait for after the talk.
    if (!other->m_Queue.m_ParkedActions) {
      other->m_Queue.m_ParkedActions = other->m_Queue.Actions;
      other->m_Queue.m_ParkedAngles = other->m_Angles;
      other->m_Queue.Actions = nullptr;
    }
  }
  const float t = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0f;
  if (QueuedAction* n = LinkAtEnd(m_Actor, ActionKind::akTalk, t)) {
    n->Options = ActionWord::Actor(other);
    n->Options1 = value;
  }
}

void ActionQueueState::RestoreParkedActions() {
  if (!m_ParkedActions) return;
  if (Actions) {
    // Orders given meanwhile go first.
    AppendActionList(Actions, m_ParkedActions);
  } else {
    Actions = m_ParkedActions;
    m_Actor.SetAngles(m_ParkedAngles);
  }
  m_ParkedActions = nullptr;
}

void ActionQueueState::StartNpcChat(QueuedAction* talk, ZMonster* other) {
  if (!talk || !other || other == &m_Actor) return;
  talk->Time += ChatTurn();
  other->m_Queue.ClearActions(false);
  LinkAtEnd(*other, ActionKind::akHold, talk->Time);
  QueuedAction* mine = talk;
  for (int n = 1 + RandomInt(3); n > 0; n -= 2) {
    const float t = ChatTurn();
    if (QueuedAction* theirs = LinkAtEnd(*other, ActionKind::akTalk, t)) theirs->Options1 = 3;
    mine = LinkTimed(m_Actor, ActionKind::akHold, t, mine);
    if (!mine) return;
    if (n >= 2) {
      const float t2 = ChatTurn();
      mine = LinkTimed(m_Actor, ActionKind::akTalk, t2, mine);
      if (!mine) return;
      mine->Options1 = 3;
      LinkAtEnd(*other, ActionKind::akHold, t2);
    }
  }
}

void ActionQueueState::QueueGraphMark() {
  if (GetItemUseHooks().ActionGraphState(&m_Actor) != 2) return;
  if (QueuedAction* n = NewQueuedAction(ActionKind::akGraphResume)) {
    n->Time = n->InitTime = 0;
    if (QueuedAction* last = GetLastAction()) {
      last->next = n;
    } else {
      Actions = n;
    }
  }
}

void InstallTalkActionHandlers() {
  SetActionKindHandler(ActionKind::akTalk, TalkHandler);
  SetActionKindHandler(ActionKind::akGraphResume, GraphResumeHandler);
  SetActionKindHandler(ActionKind::akGraphCommand, GraphCommandHandler);
}
