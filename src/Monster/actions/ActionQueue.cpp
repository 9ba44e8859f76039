/*
 * Keeps an actor's planned actions as a singly linked list, edits that list and works out from it
 * where and how the actor will end up. The end-state queries start from the actor's present state
 * and let each matching node override it, so an empty queue gives the present state. Most cuts go
 * through SplitActionsAt, which divides the list into what stays and what may go; its callers then
 * put the first part back and free or requeue the second. Copies are made node by node with their
 * own payload records, so that no two nodes share one. The table of handlers by kind is filled on
 * first use and serves all actors.
 */
#include "Monster/actions/ActionQueue.h"

#include <array>
#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/Shots.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/AnimStates.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "items/Item.h"
#include "items/ItemTables.h"

namespace {

// The dispatcher's table: the handlers of every kind this library performs,
// listed on its first use (the listing calls back in and finds it started).
std::array<ActionKindHandler, kActionKindCount>& Handlers() {
  static std::array<ActionKindHandler, kActionKindCount> table{};
  static bool listed = false;
  if (!listed) {
    // Set before the installers run: they come back into this function, and with the mark still
    // false the listing would start again without end.
    listed = true;
    InstallMovementHandlers();
    InstallItemActionHandlers();
    InstallFireHandlers();
    InstallHandToHand();
  }
  return table;
}

// Copies one option word so that the new node has its own record or text. False means that the
// pool had no block, and `out` is then unchanged.
bool CopyWord(ActionWord& out, const ActionWord& in, ActionKind kind, bool second) {
  if (in.tag() == ActionWord::Tag::kPoolRecord) {
    const void* src = in.AsRecord<void>();
    // The word does not know how long its record is; the length follows from the kind and from
    // which of the two options this is. With no known size the copy becomes an empty word and
    // still counts as a success.
    const int size = PayloadSize(kind, second);
    if (!src || size <= 0) {
      out = ActionWord();
      return true;
    }
    void* block = SmallBlockPool::Alloc(std::size_t(size));
    if (!block) return false;
    std::memcpy(block, src, std::size_t(size));
    out = ActionWord::PoolRecord(block);
    return true;
  }
  if (in.tag() == ActionWord::Tag::kHeapText) {
    out = ActionWord::HeapText(DupString(in.AsText()));
    return true;
  }
  // Numbers and actor ids own nothing, so the word itself is the copy.
  out = in;
  return true;
}

// The kind that a step, turn or ladder node says the queue ends in.
bool EndsPosition(ActionKind kind) {
  // A step turn is not counted here; SetQueuedEndPosition adds it on its own.
  return kind == ActionKind::akStep || kind == ActionKind::akLadderClimb || kind == ActionKind::akLadderEnd;
}

}  // namespace

// ---- records ----

std::uint8_t DefaultBreakableOf(ActionKind kind) {
  // Kinds that are not listed start as unbreakable, which means that SplitActionsAt will not cut
  // them once they have begun.
  switch (kind) {
    case ActionKind::akStep:
    case ActionKind::akTurn:
    case ActionKind::akHold:
    case ActionKind::akWait:
    case ActionKind::akLadderClimb:
    case ActionKind::akThrowToActor:
    case ActionKind::akFirstAid:
    case ActionKind::akLeaveSector:
    case ActionKind::akVictory:
      return 1;
    default:
      return 0;
  }
}

// `second` asks about Options1 instead of Options. 0 says that the slot holds no pool record, and
// CopyWord then drops any it finds, so a new record type must be entered here or clones will lose
// it.
int PayloadSize(ActionKind kind, bool second) {
  if (second) {
    if (kind == ActionKind::akStepTurn) return int(sizeof(TurnAngles));
    if (kind == ActionKind::akDeferred) return int(sizeof(ContextActionOrder));
    return 0;
  }
  switch (kind) {
    case ActionKind::akPose:
      return int(sizeof(PoseChange));
    case ActionKind::akAim:
      return int(sizeof(AimOrder));
    case ActionKind::akThrow:
      return int(sizeof(ThrowVector));
    case ActionKind::akLaunch:
      return int(sizeof(LaunchOrder));
    case ActionKind::akPutDown:
      return int(sizeof(PutDownOrder));
    case ActionKind::akHandToHand:
      return int(sizeof(HandToHandRecord));
    case ActionKind::akPocketTransfer:
      return int(sizeof(PocketTransfer));
    default:
      return 0;
  }
}

// The link to the next node is not copied; CloneActionList joins the copies itself. Null comes
// back for a null action or when the node or one of its records cannot be made.
QueuedAction* CloneAction(const QueuedAction* action) {
  if (!action) return nullptr;
  QueuedAction* copy = NewQueuedAction(action->WType);
  if (!copy) return nullptr;
  const int netId = action->NetId;
  copy->WType = action->WType;
  copy->Time = action->Time;
  copy->InitTime = action->InitTime;
  copy->Destination = action->Destination;
  copy->Origin = action->Origin;
  copy->Breakable = action->Breakable;
  copy->Deletable = action->Deletable;
  copy->NetId = netId;
  if (!CopyWord(copy->Options, action->Options, action->WType, false) ||
      !CopyWord(copy->Options1, action->Options1, action->WType, true)) {
    DestroyQueuedAction(copy, true);
    return nullptr;
  }
  // The record was copied byte for byte, so its Owner still points at the source node until it is
  // set here.
  if (copy->WType == ActionKind::akPutDown)
    if (auto* order = copy->Options.AsRecord<PutDownOrder>()) order->Owner = copy;
  return copy;
}

// Stops at the first node that cannot be copied and returns those made so far, so the result can
// be shorter than the source.
QueuedAction* CloneActionList(const QueuedAction* list) {
  QueuedAction* head = nullptr;
  QueuedAction** tail = &head;
  for (; list; list = list->next) {
    QueuedAction* c = CloneAction(list);
    if (!c) break;
    *tail = c;
    tail = &c->next;
  }
  return head;
}

// Adds the time each node has left, not its full length, so the sum shrinks while the head runs.
float SumActionTimes(const QueuedAction* list) {
  float t = 0;
  for (; list; list = list->next) t += list->Time;
  return t;
}

// An empty list gives `tail` itself, so callers must use the returned head.
QueuedAction* AppendActionList(QueuedAction* list, QueuedAction* tail) {
  if (!list) return tail;
  QueuedAction* last = list;
  while (last->next) last = last->next;
  last->next = tail;
  return list;
}

// Turns the rest of a started node into a node of its own. With Origin 0, Destination 10, InitTime
// 2 and Time 0.5, f is 0.75, the origin moves to 7.5 and InitTime becomes 0.5. A node that has not
// started is left alone, and so is one with InitTime 0, which would divide by zero.
void RebaseAction(QueuedAction* a) {
  if (!a || a->InitTime == 0 || !(a->Time < a->InitTime)) return;
  const float f = 1 - a->Time / a->InitTime;
  a->Origin = a->Origin + (a->Destination - a->Origin) * f;
  a->InitTime = a->Time;
}

QueuedAction* MakeQueuedAction(ZMonster* actor, ActionKind kind, const Vec3& origin, const Vec3& destination,
                               float time) {
  QueuedAction* a = NewQueuedAction(kind);
  if (!a) return nullptr;
  a->Origin = origin;
  a->Destination = destination;
  if (kind == ActionKind::akAim) a->Options = OwnedWord(NewPayload<AimOrder>());
  // Exactly -1 asks for a computed duration; any other value is taken as the time itself.
  if (time == -1.0f) {
    SetActionDuration(actor, a);
  } else {
    a->Time = a->InitTime = time;
  }
  // With no actor the node is returned unqueued and stays with the caller.
  if (actor) actor->m_Queue.QueueActions(a);
  return a;
}

// A later call for the same kind replaces the earlier handler; a kind number outside the table is
// ignored.
void SetActionKindHandler(ActionKind kind, ActionKindHandler handler) {
  const int n = KindNumber(kind);
  if (n >= 0 && n < kActionKindCount) Handlers()[std::size_t(n)] = handler;
}

ActionKindHandler GetActionKindHandler(ActionKind kind) {
  const int n = KindNumber(kind);
  return n >= 0 && n < kActionKindCount ? Handlers()[std::size_t(n)] : nullptr;
}

// Text and number together form the key, so the same text with another number is logged again. The
// keys are kept until the program ends, and a null text counts as an empty one.
bool LogOncePerKey(const char* what, int key) {
  static std::set<std::pair<std::string, int>> seen;
  if (!seen.insert({what ? what : "", key}).second) return false;
  LogMessage(4, "%s %d", what ? what : "", key);
  return true;
}

// ---- queries ----

Vec3 QueuedMoveVelocity(const ZMonster& a) {
  // Divides by the full time, not the time left, so the speed stays the same while the step runs
  // down: 10 units in 2 seconds give 5 throughout. RebaseAction keeps it too, since it shortens
  // way and time alike.
  const QueuedAction* head = a.m_Queue.Actions;
  if (!head || head->WType != ActionKind::akStep || !(head->InitTime > 0)) return {};
  return (head->Destination - head->Origin) * (1 / head->InitTime);
}

Vec3 QueuedEndPosition(const ZMonster& a) {
  Vec3 p;
  a.m_Queue.GetQueuedEndPosition(p);
  return p;
}

Vec3 QueuedEndHeading(const ZMonster& a) {
  Vec3 h;
  a.m_Queue.GetQueuedEndHeading(h);
  return h;
}

void ActionQueueState::PopAction() {
  QueuedAction* head = Actions;
  if (!head) return;
  // The queue moves on before the node is destroyed, so that Actions does not point at a freed
  // node.
  Actions = head->next;
  head->next = nullptr;
  DestroyQueuedAction(head, true);
}

float ActionQueueState::GetQueueDuration() const { return SumActionTimes(Actions); }

QueuedAction* ActionQueueState::GetLastAction() const {
  QueuedAction* a = Actions;
  while (a && a->next) a = a->next;
  return a;
}

void ActionQueueState::GetQueuedEndPosition(Vec3& out) const {
  out = m_Actor.m_Position;
  for (const QueuedAction* a = Actions; a; a = a->next)
    if (EndsPosition(a->WType)) out = a->Destination;
}

// A turn's Destination holds angles, not a point, which is why it can be returned as the heading.
void ActionQueueState::GetQueuedEndHeading(Vec3& out) const {
  out = m_Actor.m_Angles;
  for (const QueuedAction* a = Actions; a; a = a->next)
    if (a->WType == ActionKind::akTurn) out = a->Destination;
}

// The last pose node wins; one without a record changes nothing.
int ActionQueueState::GetQueuedEndPose() const {
  int pose = m_Actor.CurrentPose;
  for (const QueuedAction* a = Actions; a; a = a->next)
    if (a->WType == ActionKind::akPose)
      if (const auto* p = a->Options.AsRecord<PoseChange>()) pose = p->Pose;
  return pose;
}

int ActionQueueState::GetQueuedEndWalkType() const {
  int walk = m_Actor.m_CurWalkType;
  for (const QueuedAction* a = Actions; a; a = a->next)
    if (a->WType == ActionKind::akPose)
      if (const auto* p = a->Options.AsRecord<PoseChange>()) walk = p->WalkType;
  return walk;
}

int ActionQueueState::GetQueuedEndLadder() const {
  int ladder = m_Actor.m_Path.OnLadderID;
  for (const QueuedAction* a = Actions; a; a = a->next)
    if (a->WType == ActionKind::akLadderClimb || a->WType == ActionKind::akLadderEnd) ladder = a->Options1.Int();
  return ladder;
}

void ActionQueueState::SetQueuedEndPosition(const Vec3& p) {
  QueuedAction* last = nullptr;
  for (QueuedAction* a = Actions; a; a = a->next)
    if (EndsPosition(a->WType) || a->WType == ActionKind::akStepTurn) last = a;
  // With no such node queued the end position is where the actor stands, so the actor itself is
  // moved.
  if (last) {
    last->Destination = p;
  } else {
    m_Actor.m_Position = p;
  }
}

bool ActionQueueState::HasMoveQueued() const {
  for (const QueuedAction* a = Actions; a; a = a->next) {
    if (a->WType == ActionKind::akStep || a->WType == ActionKind::akStepTurn) return true;
    // A wait with its second option set settles the answer: it counts as a move only when a push
    // comes somewhere after it, and steps behind it are not considered.
    if (a->WType == ActionKind::akWait && !a->Options1.IsZero()) {
      for (const QueuedAction* b = a->next; b; b = b->next)
        if (b->WType == ActionKind::akPush) return true;
      return false;
    }
  }
  return false;
}

bool ActionQueueState::CanHandleItems() const {
  ActorHooks& h = ActorNeighbours();
  // The order of the tests matters: planning and an open screen other than the main HUD allow it
  // before ladder, sleep or input lock are looked at.
  if (IsPlanningOrders()) return true;
  if (const ScreenId s = h.HudState(); s != ScreenId::MainHud && s != ScreenId::None) return true;
  if (m_Actor.m_Path.OnLadderID >= 0) return false;
  // An item on its way to another man's hands is not to be touched.
  for (const QueuedAction* n = Actions; n; n = n->next)
    if (n->WType == ActionKind::akThrowToActor) return false;
  if (m_Actor.BodyInfo.IsSleepingNow) return false;
  if (GetActionHooks().ControllerInputLocked()) return false;
  if (h.IsPaused()) {
    const int mode = h.ControllerMode();
    if (mode != 10 && mode != 15) return false;
  }
  // An idle actor may handle items. Otherwise the running action must be breakable or one of the
  // three kinds named below.
  if (!Actions) return true;
  const ActionKind k = Actions->WType;
  return Actions->Breakable || k == ActionKind::akInventory || k == ActionKind::akPocketTransfer ||
         k == ActionKind::akDeferred;
}

// ---- editing ----

void ActionQueueState::CutActionsAfter(float t) {
  // Keeps what falls within the next t seconds, together with nodes that may not be cut, and frees
  // what comes after.
  QueuedAction *done = nullptr, *rest = nullptr;
  SplitActionsAt(t, done, rest);
  Actions = done;
  FreeActionList(&rest);
}

// Takes the whole list off the queue and divides it t seconds from now. `done` is what stays and
// `rest` what comes after; the caller must put `done` back, since Actions is null on return. The
// result is the old head, which lies in `rest` when nothing stays.
QueuedAction* ActionQueueState::SplitActionsAt(float t, QueuedAction*& done, QueuedAction*& rest) {
  QueuedAction* head = Actions;
  Actions = nullptr;
  done = head;
  rest = nullptr;
  QueuedAction* prev = nullptr;
  QueuedAction* node = head;
  while (node) {
    const bool started = node->Time != node->InitTime;
    // The cut falls on the first node that reaches t and may go. With times 1, 2, 3 and t = 2.5,
    // the first node leaves t = 1.5 and the second stops the search. A node that may not go is
    // passed whole, which can push t below zero; the next one that may go then stops it.
    if (node->Time >= t && node->Deletable && (node->Breakable || !started)) break;
    t -= node->Time;
    prev = node;
    node = node->next;
  }
  if (!node) return head;
  // No node is divided when the cut falls at its start, or when it is unbreakable; an unbreakable
  // node gets this far only if it has not begun, and it goes into `rest` whole.
  if (t <= 0 || !node->Breakable) {
    rest = node;
    if (prev) {
      prev->next = nullptr;
    } else {
      done = nullptr;
    }
  } else {
    // Cut the node in two at the point reached after t.
    QueuedAction* second = NewQueuedAction(node->WType);
    if (!second) return head;  // nothing cut: everything stays done
    // The share of the way covered at the cut. With InitTime 2, Time 1.5 and t = 0.5, 1 second is
    // left over, f is 0.5 and the cut lies halfway; the first part keeps InitTime 1 and Time 0.5,
    // so the pace does not change.
    const float f = node->InitTime != 0 ? 1 - (node->Time - t) / node->InitTime : 0;
    const Vec3 cut = node->Origin + (node->Destination - node->Origin) * f;
    second->Time = second->InitTime = node->Time - t;
    second->Destination = node->Destination;
    second->Origin = cut;
    if (node->WType == ActionKind::akAim) {
      second->Options = OwnedWord(NewPayload<AimOrder>());
    } else {
      CopyWord(second->Options, node->Options, node->WType, false);
    }
    CopyWord(second->Options1, node->Options1, node->WType, true);
    second->next = node->next;
    // The node is changed last, because the second part is worked out from its uncut values;
    // InitTime goes before Time because it still needs the old Time.
    node->Destination = cut;
    node->InitTime = node->InitTime - (node->Time - t);
    node->Time = t;
    node->next = nullptr;
    rest = second;
    prev = node;
  }
  // An aim at a moving target followed by its first round is frozen where
  // the target is now.
  if (prev && prev->WType == ActionKind::akAim && rest && rest->WType == ActionKind::akShot) {
    auto* order = prev->Options.AsRecord<AimOrder>();
    ZMonster* target = rest->Options.AsActor();
    if (order && !order->Absolute && target) {
      Vec3 point;
      // For these two kinds the round's Destination is an offset from the target's position; for
      // the others the aim goes to the middle of its bounds.
      if (order->AimKind == WeaponAim::Aimed || order->AimKind == WeaponAim::Optic) {
        point = target->m_Position + rest->Destination;
      } else {
        Vec3 mn, mx;
        target->GetBounds(mn, mx);
        point = (mn + mx) * 0.5f;
      }
      prev->Destination = point;
      order->Point = point;
      order->Absolute = 1;
      // Both nodes let go of the actor, and from here the round's Destination is a point in the
      // world and no longer an offset.
      order->Target = ActionWord();
      rest->Options = ActionWord();
      rest->Destination = point;
    }
  }
  return head;
}

void ActionQueueState::ClearActions(bool all) {
  if (all) {
    FreeActionList(&Actions);
    return;
  }
  QueuedAction *done = nullptr, *rest = nullptr;
  // Splitting at 0 keeps the leading nodes that may not go. From the first one that may,
  // everything is freed, including undeletable nodes behind it.
  SplitActionsAt(0, done, rest);
  Actions = done;
  FreeActionList(&rest);
}

void ActionQueueState::InsertActions(QueuedAction* list) {
  RemoveHoldActions();
  QueuedAction *done = nullptr, *rest = nullptr;
  // At 0 no node is divided: the new list goes behind the nodes that must finish, and the nodes
  // taken off follow it again.
  SplitActionsAt(0, done, rest);
  Actions = done;
  QueueActions(list);
  QueueActions(rest);
}

void ActionQueueState::RemoveBreakableMoves() {
  // `link` is the pointer that leads to the current node, so removal at the head works like
  // removal further in. After a removal it stays put, as it already leads to the next node.
  QueuedAction** link = &Actions;
  while (QueuedAction* a = *link) {
    if (a->Breakable && a->Deletable &&
        (a->WType == ActionKind::akStep || a->WType == ActionKind::akTurn || a->WType == ActionKind::akStepTurn)) {
      *link = a->next;
      DestroyQueuedAction(a, true);
    } else {
      link = &a->next;
    }
  }
}

// A search that changes the queue when it fails: with no hand-to-hand node against this opponent
// the actions are cleared, with `all` as in ClearActions. A null opponent matches none. A node
// that is found stays in the queue.
QueuedAction* ActionQueueState::FindHandToHandOrClear(const ZMonster* opponent, bool all) {
  for (QueuedAction* a = Actions; a; a = a->next)
    if (a->WType == ActionKind::akHandToHand)
      if (const auto* r = a->Options.AsRecord<HandToHandRecord>(); r && opponent && r->Opponent.AsActor() == opponent)
        return a;
  ClearActions(all);
  return nullptr;
}

QueuedAction* ActionQueueState::MakePrepareFireAction(const Vec3& origin, const Vec3& destination, WeaponAim aimKind,
                                                      QueuedAction* next) {
  QueuedAction* a = NewQueuedAction(ActionKind::akPrepareFire);
  // Without a node the caller still gets the actions that were to follow, so its chain is not
  // lost.
  if (!a) return next;
  a->Time = a->InitTime = 0.05f;
  a->Options = int(aimKind);
  a->Origin = origin;
  a->Destination = destination;
  a->next = next;
  // A launcher is always brought up as one, unfolded or not as it is now.
  if (const Item* held = m_Actor.BodyInfo.GetItemInHands()) {
    const WeaponInfo* w = held->WeaponInfoOf();
    if (w && w->Class == wcLauncher) {
      a->Options = 5;
      a->Options1 = held->AltMode != 0 ? 1 : 0;
    }
  }
  // Called once the launcher case has settled the options, so the duration is set for the final
  // ones.
  SetActionDuration(&m_Actor, a);
  return a;
}

void ActionQueueState::ApplyGait(int pose, int walkType) {
  int walk = walkType;
  // A request for 6 turns into 7 when the present gait is 1, 2 or 7; the comparison below uses the
  // changed value.
  if (walkType == 6 && (m_Actor.m_CurWalkType == 1 || m_Actor.m_CurWalkType == 2 || m_Actor.m_CurWalkType == 7))
    walk = 7;
  for (QueuedAction* a = Actions; a; a = a->next) {
    // The way already covered is folded into the origin first, so that the new duration set below
    // applies to the remaining way and not to the whole of it.
    RebaseAction(a);
    if (a->WType != ActionKind::akStep && a->WType != ActionKind::akTurn) continue;
    int actionClass = 0, moveClass = 0, statePose = 2;
    std::uint8_t side = 0;
    GetAnimStateTraits(a->Options.Int(), actionClass, moveClass, statePose, side);
    if ((moveClass == walk && statePose == pose) || moveClass > 7) continue;
    // Move classes 3, 4 and 5 are kept and take on only the new pose; the others change to the
    // wanted gait.
    const int cls = (moveClass == 3 || moveClass == 4 || moveClass == 5) ? moveClass : walk;
    a->Options = m_Actor.SelectMoveAnimState(a->WType, cls, pose, side != 0);
    SetActionDuration(&m_Actor, a);
  }
}

// Replaces a run of steps and turns behind the head with one straight step, when the actor's box
// fits along that line. Options1 holds the number of the path segment; only nodes with the same
// number are joined, and 0 means no straightening.
void ActionQueueState::StraightenPath() {
  if (!IsControlledHere(&m_Actor)) return;
  QueuedAction* head = Actions;
  QueuedAction* second = head ? head->next : nullptr;
  if (!second || (second->WType != ActionKind::akStep && second->WType != ActionKind::akTurn) ||
      second->Options1.Int() == 0)
    return;
  const int segment = second->Options1.Int();
  Vec3 start = m_Actor.m_Position;
  // When the head is already walking this segment, the line starts where the next step starts and
  // not at the actor. Only pushes and turns of the same segment may stand before that step.
  if (head->WType == ActionKind::akStep && head->Options1.Int() == segment) {
    QueuedAction* s = second;
    while (s && s->WType != ActionKind::akStep) {
      if ((s->WType != ActionKind::akTurn && s->WType != ActionKind::akPush) ||
          (s->WType == ActionKind::akTurn && s->Options1.Int() != segment))
        return;
      s = s->next;
    }
    if (!s || s->Options1.Int() != segment) return;
    start = s->Origin;
  }
  QueuedAction* runEnd = second;  // first node after the run
  Vec3 end = start;
  int firstState = -1;
  bool any = false;
  while (runEnd && (runEnd->WType == ActionKind::akStep || runEnd->WType == ActionKind::akTurn ||
                    runEnd->WType == ActionKind::akPush)) {
    // A push has no segment to compare, so it is taken into the run wherever it stands.
    if (runEnd->WType != ActionKind::akPush && runEnd->Options1.Int() != segment) break;
    if (runEnd->WType == ActionKind::akStep) {
      end = runEnd->Destination;
      if (firstState < 0) firstState = runEnd->Options.Int();
      any = true;
    }
    runEnd = runEnd->next;
  }
  // Turns and pushes alone cover no ground, so there is nothing to straighten.
  if (!any) return;
  const BoundBox& own = *m_Actor.GetCollisionBox();
  // The box's lower side is raised by 0.1875 for the test, so what lies wholly below that does not
  // count against the straight line.
  const BoundBox box(own.min + Vec3{0, 0.1875f, 0}, own.max);
  ActorLink* handling = m_Actor.m_Path.HandlingBlocker;
  // Blocker handling is taken out for the length of the test and put back before the result is
  // looked at, so that the early return cannot lose it.
  m_Actor.m_Path.HandlingBlocker = nullptr;
  const bool fits = m_Actor.m_Path.BoxFitsAlong(start, end, &box);
  m_Actor.m_Path.HandlingBlocker = handling;
  if (!fits) return;
  // Take the run out and release it; the rest waits to be appended again.
  QueuedAction* after = runEnd;
  QueuedAction* run = second;
  QueuedAction* last = run;
  while (last->next != after) last = last->next;
  // The chain is opened at both ends of the run; otherwise freeing it would carry on into the
  // nodes that are to stay.
  last->next = nullptr;
  head->next = nullptr;
  FreeActionList(&run);
  QueuedAction* step = NewQueuedAction(ActionKind::akStep);
  if (!step) {
    head->next = after;
    return;
  }
  step->Origin = start;
  step->Destination = end;
  step->Options = firstState >= 0 ? firstState
                                  : m_Actor.SelectMoveAnimState(ActionKind::akStep, m_Actor.m_CurWalkType,
                                                                m_Actor.CurrentPose, false);
  SetActionDuration(&m_Actor, step);
  // ClearActions frees all that follows the first node that may go, so the tail has to stay
  // unlinked until this is done and is joined to the new step afterwards.
  ClearActions(false);
  step->next = after;
  QueueActions(step);
}

void ActionQueueState::RunHeadActionAtOnce(int netId) {
  QueuedAction* head = Actions;
  if (!head) return;
  const float t = head->Time;
  // Set before the copy is made, so that the copy stands for a finished action; the time that was
  // left goes to the dispatcher instead.
  head->Time = 0;
  // Copied before the dispatch, since the head may no longer be there afterwards. If the copy
  // fails, the action has still run and the queue stays as the dispatch left it.
  QueuedAction* copy = CloneAction(head);
  DispatchHeadAction(m_Actor, t, true);
  if (!copy) return;
  if (!Actions) {
    Actions = copy;
  } else if (Actions->NetId == netId) {
    // The node with the wanted action id is still at the head, so the copy is not needed.
    DestroyQueuedAction(copy, true);
  } else {
    // Another node has come to the head: the copy takes its place and keeps what followed it.
    QueuedAction* old = Actions;
    copy->next = old->next;
    old->next = nullptr;
    DestroyQueuedAction(old, true);
    Actions = copy;
  }
}
