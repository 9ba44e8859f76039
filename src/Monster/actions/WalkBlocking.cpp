/*
 * Decides what happens when a walker's last step brings him up against another actor.
 * ResolveWalkBlocker gets the walker already moved on, finds the man in the way and then holds,
 * replans, asks for room or gives up; HoldForOwnersWord is the waiting counterpart for a walker
 * another machine owns. Requests for room go through GrantStep: a test of the way, a plan in the
 * blocker's queue or sent to his owner, then SendBlockedBy with the plan's seconds. Tests and
 * plans work on the live actors, so queues, positions, blocker lists and node times are changed
 * for a moment and have to be put back.
 */
#include "Monster/actions/WalkBlocking.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/paths/PathBuilder.h"
#include "Monster/senses/SenseCommon.h"
#include "Monster/senses/SenseHooks.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "collision/NavGraph.h"
#include "collision/NavMark.h"
#include "collision/Routes.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"

namespace {

// How far the bottom of a collision box is lifted before a leg is tested, so that what reaches
// less high above the box's bottom does not stop the walk.
constexpr float kRaise = 0.1875f;

float Size(ZMonster* a) { return a->GetCollisionBox()->diagonal; }

// Without a multiplayer manager nobody is hostile, and a blocker is then treated as a man who can
// be walked around or asked aside.
bool IsHostile(const ZMonster* a, const ZMonster* b) {
  return gMultiPlayer && gMultiPlayer->Attitude(a->SideIndex, b->SideIndex) == 1;
}

// Null when the list holds no step at all; turns, poses and orders behind the last step are passed
// over.
QueuedAction* LastStep(QueuedAction* list) {
  QueuedAction* last = nullptr;
  for (QueuedAction* n = list; n; n = n->next)
    if (n->WType == ActionKind::akStep || n->WType == ActionKind::akStepTurn) last = n;
  return last;
}

// Works on a copy, so the actor's own box stays as it is. UpdateSize has to follow the change of
// min, or the derived sizes would still be those of the full box.
BoundBox RaisedBox(ZMonster* a) {
  BoundBox box = *a->GetCollisionBox();
  box.min.y += kRaise;
  box.UpdateSize();
  return box;
}

// The number put in m_PathStamp before a leg is tested, a new one for each test. Without a world a
// local counter supplies it.
std::uint32_t FreshStamp() {
  CollisionWorld* w = CurrentCollisionWorld();
  static std::uint32_t local = 0;
  return w ? w->NextQueryStamp() : ++local;
}

// A queue set aside for a test or a plan and given back on every return.
class DetachedQueue {
 public:
  explicit DetachedQueue(ZMonster* a) : a_(a), kept_(a ? a->m_Queue.Actions : nullptr) {
    if (a_) a_->m_Queue.Actions = nullptr;
  }
  ~DetachedQueue() {
    // The kept actions go in front of whatever was queued in the meantime. After Take there is
    // nothing kept, and the queue stays as the caller built it.
    if (a_) a_->m_Queue.Actions = AppendActionList(kept_, a_->m_Queue.Actions);
  }
  DetachedQueue(const DetachedQueue&) = delete;
  DetachedQueue& operator=(const DetachedQueue&) = delete;
  // The kept queue, taken over by the caller.
  QueuedAction* Take() {
    QueuedAction* k = kept_;
    kept_ = nullptr;
    return k;
  }

 private:
  ZMonster* a_;
  QueuedAction* kept_;
};

// The handled-blocker list emptied for a test.
class EmptiedBlockers {
 public:
  // The actors already being handled would otherwise be left out of the test; FindBlockingActor,
  // for one, skips whoever is on this list.
  explicit EmptiedBlockers(ZMonster* a) : a_(a), kept_(a->m_Path.HandlingBlocker) {
    a_->m_Path.HandlingBlocker = nullptr;
  }
  ~EmptiedBlockers() {
    // Links added during the test belong to the test and are freed before the former list returns.
    FreeActorLinks(a_->m_Path.HandlingBlocker);
    a_->m_Path.HandlingBlocker = kept_;
  }
  EmptiedBlockers(const EmptiedBlockers&) = delete;
  EmptiedBlockers& operator=(const EmptiedBlockers&) = delete;

 private:
  ZMonster* a_;
  ActorLink* kept_;
};

// The push goes nowhere: origin and destination are both b's position at the time of planning. The
// mover travels in Options.
QueuedAction* NewPush(ZMonster* b, ZMonster* mover) {
  QueuedAction* push = NewQueuedAction(ActionKind::akPush);
  if (!push) return nullptr;
  push->Options = ActionWord::Actor(mover);
  push->Origin = push->Destination = b->m_Position;
  SetActionDuration(b, push);
  return push;
}

// Walks b to the point with the walk type, a push after it; b's queue is
// empty before. The answer is the walk's duration (0: no way there).
float BuildStepAside(ZMonster* b, ZMonster* mover, const Vec3& point, int walkType) {
  QueuedAction* path = b->m_Path.BuildPath(point, walkType, false, 0, nullptr);
  if (!path) return 0;
  // The queue has to be empty here because GetQueueDuration measures the whole of it; older
  // actions would be counted as part of the step aside.
  b->m_Queue.QueueActions(path);
  if (QueuedAction* push = NewPush(b, mover)) b->m_Queue.Actions = AppendActionList(b->m_Queue.Actions, push);
  return b->m_Queue.GetQueueDuration();
}

// The walk type for a replacement of this step, read from its animation state. Move classes 0 and
// 1 are kept; another class, another kind of node or null gives 0.
int StepGait(const QueuedAction* n) {
  if (!n || (n->WType != ActionKind::akStep && n->WType != ActionKind::akStepTurn)) return 0;
  const int moveClass = GetAnimStateMoveClass(n->Options.Int());
  return moveClass == 0 || moveClass == 1 ? moveClass : 0;
}

// Whether the blocker can step to the point: a way for its raised box and
// nobody standing on the leg.
bool CanStepTo(ZMonster* mover, ZMonster* b, const Vec3& point) {
  const BoundBox box = RaisedBox(b);
  // Written as a negated less-than, so that a cost that is not a number counts as no way too.
  if (!(RouteSegmentCost(b->m_Position, point, box) < kNavImpossible)) return false;
  DetachedQueue moverQueue(mover);
  EmptiedBlockers none(b);
  b->m_Path.m_PathStamp = int(FreshStamp());
  return TestLegForBlockers(b->m_Position, point, b, false, box, nullptr, true) == 0;
}

// The answer is that of the test. The plan comes before the message because the message carries
// its length in seconds.
bool GrantStep(ZMonster* mover, ZMonster* b, const Vec3& point) {
  if (!CanStepTo(mover, b, point)) return false;
  const float seconds = PlanStepAsideNet(mover, b, point);
  SendBlockedBy(b, mover, seconds);
  return true;
}

// The horizontal direction of the mover's first action. It is the zero vector for an empty queue
// or an action that does not move sideways, and the points derived from it then fall on the
// blocker's own place.
Vec3 LeadDirection(ZMonster* mover) {
  const QueuedAction* head = mover->m_Queue.Actions;
  if (!head) return {};
  Vec3 d = head->Destination - head->Origin;
  d.y = 0;
  return LengthSq(d) > 0 ? Vec3Normalize(d) : Vec3();
}

// Asks b to make room; true: we wait for it.
bool AskToMakeRoom(ZMonster* a, ZMonster* b, float r) { return TryStepAside(a, b, r) || TryStepAhead(a, b, r); }

// True although the step is taken back: the walker is not held for another try, his queue has been
// dealt with instead.
bool GiveUp(ZMonster& a, ZMonster* b, const Vec3& previous) {
  a.m_Queue.FindHandToHandOrClear(b, false);
  a.m_Position = previous;
  return true;
}

// A new way to the head step's end (this leg) or the walk's end, around b.
bool Replan(ZMonster& a, ZMonster* b, const Vec3& previous, bool wholeWalk) {
  // The whole walk aims at the last step's end and drops the nodes up to it; a single leg aims at
  // the head's end and replaces the head alone.
  QueuedAction* target = wholeWalk ? LastStep(a.m_Queue.Actions) : a.m_Queue.Actions;
  if (!target) return true;
  const Vec3 goal = target->Destination;
  const int gait = StepGait(target);
  QueuedAction* path = nullptr;
  {
    // Both queues are back when this scope closes. The splice below depends on it, since target
    // must be in a's queue again when its nodes are cut out.
    DetachedQueue mine(&a);
    DetachedQueue theirs(b);
    // The new path starts where the walker stood before the blocked step. The position stays there
    // on the returns that follow, whether or not a path is found.
    a.m_Position = previous;
    path = a.m_Path.BuildPath(goal, gait, true, 0, nullptr);
    if (path) {
      BoundBox box = *a.GetCollisionBox();
      box.min.y += kRaise;
      box.UpdateSize();
      EmptiedBlockers none(&a);
      for (QueuedAction* n = path; n; n = n->next) {
        if (n->WType != ActionKind::akStep && n->WType != ActionKind::akStepTurn) continue;
        a.m_Path.m_PathStamp = int(FreshStamp());
        if (TestLegAgainstActors(n->Origin, n->Destination, &a, box, nullptr) != 0) {
          // A single leg that meets an actor spoils the whole path. The loop has to end at once,
          // since n was one of the freed nodes, and the null path then leads to the fallback
          // below.
          FreeActionList(&path);
          break;
        }
      }
    }
  }
  if (path) {
    // The replaced nodes go with their payloads; what followed the target stays.
    QueuedAction* after = target->next;
    // Cut here, so that freeing the list stops at target. With turn, step, step, talk and a whole
    // walk, the first three nodes are freed and the talk is hung behind the new path.
    target->next = nullptr;
    if (wholeWalk) {
      FreeActionList(&a.m_Queue.Actions);
    } else {
      a.m_Queue.Actions = nullptr;
      DestroyQueuedAction(target, true);
    }
    a.m_Queue.Actions = AppendActionList(path, after);
    SendBlockedBy(&a, b, 2.0f);
    return true;
  }
  // No way around: a walker of a bot side holds if b can make room, else drops his queue and is
  // done.
  if (IsBotSide(a.SideIndex)) {
    if (AskToMakeRoom(&a, b, std::fmax(Size(&a), Size(b)))) return false;
    a.m_Queue.ClearActions(false);
    return true;
  }
  // A player's walker holds in either case, but keeps his breakable moves only while b has a move
  // queued and may clear the way himself.
  if (!b->m_Queue.HasMoveQueued()) a.m_Queue.RemoveBreakableMoves();
  return false;
}

// The actor the order after the walk at the head of the queue is for (the
// patient to treat, the partner to talk to, the man handed an item); null
// when no such order follows the walk.
ZMonster* WalkTargetActor(const ZMonster& walker) {
  for (const QueuedAction* n = walker.m_Queue.Actions; n; n = n->next) {
    switch (n->WType) {
      // Still the walk.
      case ActionKind::akStep:
      case ActionKind::akTurn:
      case ActionKind::akStepTurn:
      case ActionKind::akPose:
      case ActionKind::akWait:
      case ActionKind::akDoor:
      case ActionKind::akLadderClimb:
      case ActionKind::akLadderEnd:
        continue;
      case ActionKind::akFirstAid:
      case ActionKind::akTalk:
      case ActionKind::akThrowToActor:
        return n->Options.AsActor();
      default:
        return nullptr;
    }
  }
  return nullptr;
}

}  // namespace

// Takes the first match in the order of ForEachActor, which need not be the nearest. Actors that
// move freely, are dead or out of PH, or are already being handled by the mover are passed over.
ZMonster* FindBlockingActor(ZMonster* mover, const Vec3& previous, const ZMonster* except) {
  if (!mover) return nullptr;
  const Vec3 q = mover->m_Position - previous;
  // The mover counts with three quarters of his size. For two actors of size 1 the limit is (0.75
  // + 1) / 2 = 0.875, so a man 0.8 away blocks and one 0.9 away does not.
  const float mine = 0.75f * Size(mover);
  ZMonster* found = nullptr;
  senses::ForEachActor([&](ZMonster* m) {
    if (found || m == mover || m == except || m->m_Path.MoveFreely || !(m->BodyInfo.PH > 0) || m->IsDead()) return;
    if (ListContains(mover->m_Path.HandlingBlocker, m)) return;
    const float c = (mine + Size(m)) * 0.5f;
    auto blocks = [&](const Vec3& p) {
      float t = 0;
      const float s = PointSegmentDistSq(p, previous, q, &t);
      // t is the place along the step, 0 at its start and 1 at its end. A man beside or behind the
      // step has a smaller t and does not block, so a walker can move away from somebody he stands
      // close to.
      return t > 0.999f && s < c * c;
    };
    CollisionWorld* w = CurrentCollisionWorld();
    // A ladder id the level does not have: he is where he stands.
    if (m->m_Path.OnLadderID != -1 && w && m->m_Path.OnLadderID >= 0 &&
        m->m_Path.OnLadderID < int(w->m_Ladders.size())) {
      // Foot first, then top.
      const CollisionWorld::Ladder& l = w->m_Ladders[std::size_t(m->m_Path.OnLadderID)];
      NavMark* ends[2] = {l.ends[0], l.ends[1]};
      if (ends[0] && ends[1] && ends[0]->position.y > ends[1]->position.y) std::swap(ends[0], ends[1]);
      for (NavMark* e : ends)
        if (e && !found && blocks(e->Centre())) found = m;
      return;
    }
    if (blocks(m->m_Position)) found = m;
  });
  return found;
}

// Tries the leading step 0.01 s further on. FindBlockingActor reads the actor's position, so
// position and node time are changed for the call and both restored before the return.
ZMonster* FindBlockerAhead(ZMonster& a) {
  QueuedAction* n = a.m_Queue.Actions;
  while (n && n->WType == ActionKind::akTurn) n = n->next;
  if (!n || n->WType != ActionKind::akStep) return nullptr;
  const Vec3 saved = a.m_Position;
  const float time = n->Time;
  n->Time -= 0.01f;
  Vec3 at;
  GetActionMoveVector(n, at);
  a.m_Position = at;
  ZMonster* b = FindBlockingActor(&a, saved);
  a.m_Position = saved;
  n->Time = time;
  return b;
}

// The order of the cases matters. Climbers and enemies are settled first, as nobody walks around
// them or asks them aside; then come new ways, then waiting for a man who moves, and last a
// request for room, which is reached by bot sides alone.
bool ResolveWalkBlocker(ZMonster& a, const Vec3& previous) {
  QueuedAction* head = a.m_Queue.Actions;
  if (!head || a.m_Queue.IsPlanningOrders()) return true;
  // The walk ends beside the man it brings him to (a patient 0.27 m off):
  // he is not in its way.
  ZMonster* b = FindBlockingActor(&a, previous, WalkTargetActor(a));
  if (!b) return true;
  const bool bot = IsBotSide(a.SideIndex);
  if (b->m_Path.OnLadderID != -1 || IsHostile(&a, b)) {
    a.m_Position = previous;
    if (bot) return false;
    a.m_Queue.FindHandToHandOrClear(b, false);
    return true;
  }
  // The larger of the two sizes is the measure of near and far, compared squared. With sizes 1 and
  // 1.2, r * r is 1.44: a goal 2 away (4) is far, one 0.5 away (0.25) is near.
  const float r = std::fmax(Size(&a), Size(b));
  Vec3 end;
  a.m_Queue.GetQueuedEndPosition(end);
  const bool farToEnd = LengthSq(previous - end) >= r * r;
  if (head->WType == ActionKind::akStepTurn) return Replan(a, b, previous, true);
  // A leg that ends at least r away leaves room to rejoin it behind b. A nearer end may be covered
  // by b himself, and the detour then has to aim at the end of the walk.
  if (LengthSq(head->Destination - previous) >= r * r) return Replan(a, b, previous, false);
  if (b->m_Queue.HasMoveQueued()) {
    const QueuedAction* bh = b->m_Queue.Actions;
    // He is about to go at least r away or is busy before his move, so waiting is tried before a
    // detour.
    if (!bh || bh->WType != ActionKind::akStep || LengthSq(bh->Destination - b->m_Position) >= r * r) {
      a.m_Position = previous;
      return false;
    }
    if (farToEnd) return Replan(a, b, previous, true);
    if (!bot) return GiveUp(a, b, previous);
    // His current step is short, but his whole queue still takes him far enough to clear the
    // place.
    if (LengthSq(QueuedEndPosition(*b) - b->m_Position) >= r * r) {
      a.m_Position = previous;
      return false;
    }
  } else {
    if (farToEnd) return Replan(a, b, previous, true);
    if (!bot) return GiveUp(a, b, previous);
  }
  if (AskToMakeRoom(&a, b, r)) {
    a.m_Position = previous;
    return false;
  }
  return GiveUp(a, b, previous);
}

bool HoldForOwnersWord(ZMonster& a, const Vec3& previous, float step) {
  // A held walker's step is given back: the frame after a hold goes nowhere.
  if (!(LengthSq(a.m_Position - previous) > 0)) return true;
  ZMonster* b = a.m_Queue.Actions ? FindBlockingActor(&a, previous, WalkTargetActor(a)) : nullptr;
  if (!b) {
    a.m_Path.HeldForOwner = 0;
    return true;
  }
  // Recorded at the start of a wait only, so that it remains the place where he first stopped.
  if (!(a.m_Path.HeldForOwner > 0)) a.m_Path.HeldAt = previous;
  a.m_Path.HeldForOwner += std::fmax(step, 0.0f);
  // The time stays above the limit while somebody is in the way, so he keeps going through. With
  // steps of 0.5 s six holds add up to 3.0 and still hold; the seventh makes 3.5 and lets him
  // pass.
  if (a.m_Path.HeldForOwner > kOwnerWordSeconds) {
    a.m_Path.WalkedOnFromHold = 1;
    return true;
  }
  a.m_Position = previous;
  return false;
}

bool TakeOwnersStopPlace(ZMonster& a) {
  // Read before ForgetOwnersStopPlace clears it. HeldAt is not touched by that call and can still
  // be used after it.
  const bool back = a.m_Path.WalkedOnFromHold != 0;
  ForgetOwnersStopPlace(a);
  if (!back) return false;
  const Vec3 d = a.m_Path.HeldAt - a.m_Position;
  a.Translate(d, d, d);
  return true;
}

void ForgetOwnersStopPlace(ZMonster& a) {
  a.m_Path.HeldForOwner = 0;
  a.m_Path.WalkedOnFromHold = 0;
}

bool TryStepAside(ZMonster* mover, ZMonster* b, float distance) {
  if (!mover || !b) return false;
  const Vec3 d = LeadDirection(mover);
  // The lead direction turned by a quarter in the horizontal plane: (0, 0, 1) gives (-1, 0, 0).
  // With b at (5, 0, 5) and a distance of 1 the points tried are (4, 0, 5), then (6, 0, 5).
  const Vec3 n{-d.z, 0, d.x};
  for (const Vec3& point : {b->m_Position + n * distance, b->m_Position - n * distance})
    if (GrantStep(mover, b, point)) return true;
  return false;
}

bool TryStepAhead(ZMonster* mover, ZMonster* b, float distance) {
  if (!mover || !b) return false;
  return GrantStep(mover, b, b->m_Position + LeadDirection(mover) * distance);
}

float PlanStepAside(ZMonster* mover, ZMonster* b, const Vec3& point) {
  if (!mover || !b) return 0;
  if (b->m_Queue.HasMoveQueued()) {
    DetachedQueue former(b);
    // Taken over for good: the former nodes are added again by hand below, behind the step aside
    // and not in front of it.
    QueuedAction* old = former.Take();
    b->m_Path.MoveFreely = 1;
    BuildStepAside(b, mover, point, 0);
    // Measured before the old walk is added again, since the mover waits for the step aside and
    // not for the rest of b's way.
    const float seconds = b->m_Queue.GetQueueDuration();
    b->m_Path.MoveFreely = 0;
    if (old) {
      const int gait = StepGait(old);
      // The old first node started from a place b has left, so a new move to the same destination
      // replaces it. The nodes after it are kept unchanged.
      b->m_Queue.QueueMoveTo(old->Destination, gait, 0);
      QueuedAction* rest = old->next;
      old->next = nullptr;
      FreeActionList(&old);
      b->m_Queue.Actions = AppendActionList(b->m_Queue.Actions, rest);
    }
    return seconds;
  }
  DetachedQueue former(b);
  const float d1 = BuildStepAside(b, mover, point, 0);
  // Set aside because the second plan needs an empty queue as well.
  QueuedAction* first = b->m_Queue.Actions;
  b->m_Queue.Actions = nullptr;
  const float d2 = BuildStepAside(b, mover, point, b->m_Queue.GetQueuedEndPose() == 0 ? 5 : 4);
  // The second walk type wins unless it takes 1.2 times as long or more. Against 2.0 s a plan of
  // 2.3 s is taken and one of 2.5 s is not; with no first plan, whatever the second finds is
  // taken.
  if (d2 > 0 && (d1 <= 0 || d2 < 1.2f * d1)) {
    FreeActionList(&first);
    return d2;
  }
  FreeActionList(&b->m_Queue.Actions);
  b->m_Queue.Actions = first;
  return d1;
}

float PlanStepAsideNet(ZMonster* mover, ZMonster* b, const Vec3& point) {
  if (!mover || !b) return 0;
  const NetworkRole mode = CurrentNetworkRole();
  const bool networked = IsMultiplayerGame() || RecorderStateNow() == 1;
  // A bot side's actor belongs to the server, so there he counts as ours even when he is not on
  // the local side.
  const bool theirs = !b->IsOnLocalSide() && !(mode == NetworkRole::Server && IsBotSide(b->SideIndex));
  if (!networked || mode == NetworkRole::None || mode == NetworkRole::Local || !theirs)
    return PlanStepAside(mover, b, point);
  // Timed here on a copy of the blocker's first node; its owner plans it.
  float seconds = 0;
  {
    DetachedQueue former(b);
    QueuedAction* kept = former.Take();
    // PlanStepAside uses up the nodes it finds, so it gets a copy. The copy's next is cut, or
    // freeing it would take the real successors along.
    b->m_Queue.Actions = kept ? CloneAction(kept) : nullptr;
    if (b->m_Queue.Actions) b->m_Queue.Actions->next = nullptr;
    seconds = PlanStepAside(mover, b, point);
    FreeActionList(&b->m_Queue.Actions);
    b->m_Queue.Actions = kept;
  }
  // The layout is mover id, blocker id, then x, y and z of the point, four bytes each and in the
  // machine's own byte order. The receiver has to read it in the same order.
  std::uint8_t payload[20];
  const std::int32_t ids[2] = {mover->GUMID, b->GUMID};
  std::memcpy(payload, ids, 8);
  std::memcpy(payload + 8, &point.x, 4);
  std::memcpy(payload + 12, &point.y, 4);
  std::memcpy(payload + 16, &point.z, 4);
  SendActorCommand(b->SideIndex, 1, payload, int(sizeof payload));
  return seconds;
}

void UpdateHandledBlockers(ZMonster& a) {
  if (!a.m_Queue.Actions || a.IsIncapacitated()) {
    NotifyActorReleased(&a, true, true, false);
    return;
  }
  const float mine = Size(&a);
  // Ends after one release, and the remaining links wait for the next call.
  for (ActorLink* l = a.m_Path.HandlingBlocker; l; l = l->next) {
    ZMonster* other = l->actor;
    if (!other) continue;
    QueuedAction* s = other->m_Queue.Actions;
    while (s && s->WType != ActionKind::akStep) s = s->next;
    bool release = other->IsIncapacitated() || !s;
    if (!release) {
      const float time = s->Time;
      // Looks 0.1 s ahead, but not past the end of the step. The node's time is put back right
      // after the position is worked out.
      s->Time = std::fmax(0.0f, s->Time - 0.1f);
      Vec3 at;
      GetActionMoveVector(s, at);
      s->Time = time;
      float t = 0;
      const float reach = (mine + Size(other)) * 0.5f;
      // Released once the rest of his step keeps clear of a by half the sum of both sizes, here
      // the full sizes: two actors of size 1 need a distance of 1.
      release = PointSegmentDistSq(a.m_Position, at, s->Destination - at, &t) >= reach * reach;
    }
    if (release) {
      CanPushEachOther(&a, other, true, false);
      return;
    }
  }
}

float RouteCostThreeLegs(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const BoundBox& box) {
  float total = 0;
  const Vec3* legs[4] = {&a, &b, &c, &d};
  for (int i = 0; i < 3; ++i) {
    const float cost = RouteSegmentCost(*legs[i], *legs[i + 1], box);
    if (!(cost < kNavImpossible)) return kNavImpossible;
    total += cost;
  }
  return total;
}
