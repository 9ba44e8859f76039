/*
 * Keeps the head action of an actor's queue in step between machines. ReplicationGate decides
 * whether the queue may run: on the controlling machine a new head gets an id, is cloned into the
 * replica's copy and is proposed, then held until confirmed. The server fills in object ids,
 * applies and relays the action, and later sends the remove or cancel that closes it; without a
 * network session the same path runs by direct calls. The steps share one ActionReplicaState per
 * GUMID, holding the copy, the announced, confirmed and cancelled flags, and the catch-up rate set
 * by position syncs.
 */
#include "Monster/actions/ActionReplication.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/MessageReading.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Options.h"
#include "core/Random.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

using msgread::FromServer;
using msgread::Refuse;

// By GUMID: an actor's state lives as long as the actor (the actor's
// release clears it).
std::unordered_map<int, ActionReplicaState>& Replicas() {
  static std::unordered_map<int, ActionReplicaState> replicas;
  return replicas;
}

// Creates the entry on first use, unlike FindActionReplica. References into the map survive later
// insertions, but not ForgetActionReplica, which erases the entry.
ActionReplicaState& ReplicaOf(ZMonster& a) { return Replicas()[a.GUMID]; }

// Ladder climbs longer than this are synced on a pause like walks.
constexpr float kLongClimbSeconds = 4.0f;
// The shortest and longest catch-up horizons.
constexpr float kMinHorizon = 5.0f;
// Floor of the divisor in CatchUpTo when the local action is nearly over: with 0 seconds left the
// horizon is still 1, so nothing is divided by zero.
constexpr float kMinShortHorizon = 1.0f;

bool IsFrozen() { return ActorNeighbours().IsPaused(); }

// -1 means "no id yet". It also makes the head differ from a copy that carries an id, which keeps
// ReplicationGate closed while a cancel is under way.
void MarkQueueUnannounced(ZMonster& a) {
  for (QueuedAction* n = a.m_Queue.Actions; n; n = n->next) n->NetId = -1;
}

// Identity is the id plus the kind; times and points may differ between the two. Two nulls do not
// count as the same action.
bool SameAction(const QueuedAction* a, const QueuedAction* b) {
  return a && b && a->NetId == b->NetId && a->WType == b->WType;
}

// The side of the actor's owner when that is a player on another machine
// (seen from the server); kNoSide otherwise.
int RemoteOwnerSide(const ZMonster& a) {
  if (!gMultiPlayer || IsControlledHere(&a)) return kNoSide;
  const GameSide* side = gMultiPlayer->Side(a.SideIndex);
  return side && side != gMultiPlayer->LocalSide() && !side->m_Player.ai && side->m_Player.playerNumber != kNoPlayer
             ? a.SideIndex
             : kNoSide;
}

// The item a put-down lets go: the one in hands when it is the ordered one.
const Item* PutDownItem(const ZMonster& a, const QueuedAction& action) {
  // An order with ItemId -1 accepts whatever is in hands. Any other mismatch, or empty hands,
  // gives null, and the action is then written without an item.
  const auto* p = action.WType == ActionKind::akPutDown ? action.Options.AsRecord<PutDownOrder>() : nullptr;
  const Item* held = a.BodyInfo.GetItemInHands();
  return p && held && (p->ItemId == held->m_Id || p->ItemId == -1) ? held : nullptr;
}

void SendActorPlace(const ZMonster& a) {
  std::vector<std::uint8_t> out;
  ByteSink s(out);
  s.I32(a.GUMID);
  s.V3(a.m_Position);
  s.V3(a.m_Angles);
  SendGameMessage(GameMessageKind::kActorPlace, out);
}

void SendCancel(const ZMonster& a, int id) {
  std::vector<std::uint8_t> out;
  WriteActionSyncPayload(out, a.GUMID, nullptr, id);
  SendGameMessage(GameMessageKind::kActionCancel, out);
}

// The head finished up to its end (what it does at its end happens), then
// removed.
void FinishAndPopHead(ZMonster& a, int id) {
  // The queue is tested again after the run because finishing the action can itself leave the
  // queue empty.
  if (!a.m_Queue.Actions) return;
  a.m_Queue.RunHeadActionAtOnce(id);
  if (a.m_Queue.Actions) a.m_Queue.PopAction();
}

bool RouteActionSync(const GameMessage& m) {
  ApplyActionSyncPayload(m.type, m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

bool RoutePositionSync(const GameMessage& m) {
  ApplyPositionSyncPayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

// kFirstAction carries position syncs and has its own route; the other kinds share
// RouteActionSync.
constexpr GameMessageKind kReplicationKinds[] = {GameMessageKind::kFirstAction, GameMessageKind::kActionAdd,
                                                 GameMessageKind::kActionUpdate, GameMessageKind::kActionRemove,
                                                 GameMessageKind::kActionCancel};

// A put-down of an armed explosive lets go of the explosive that already
// has its ground object here: another machine's copy of the actor holds
// an item of its own for it, which goes (it stands for the same thing).
void TakeArmedExplosive(ZMonster& a, PutDownOrder& p) {
  SafeList* ground = LevelLists().ground;
  if (p.ArmedId < 0 || !ground) return;
  GroundItem* object = AsGroundItem(FindObjectById(*ground, p.ArmedId));
  Item* armed = object ? object->GetItem() : nullptr;
  // Nothing is swapped unless the ground object holds an armed item other than the one already
  // ordered, so calling this twice for the same order changes nothing the second time.
  if (!armed || !IsItemArmed(armed, false) || armed->m_Id == p.ItemId) return;
  if (Item* old = p.ItemId > 0 ? FindItemById(p.ItemId) : nullptr) {
    // The hands, the carried items and the pending ItemUse must all let go of the old item before
    // it is deleted, or they would keep pointers to freed memory.
    if (a.BodyInfo.GetItemInHands() == old) a.BodyInfo.ClearHandsModel();
    a.BodyInfo.RemoveItem(old);
    if (a.m_Queue.ItemUse == old) a.m_Queue.ItemUse = nullptr;
    delete old;
  }
  p.ItemId = armed->m_Id;
}

}  // namespace

const ActionReplicaState* FindActionReplica(const ZMonster& actor) {
  auto it = Replicas().find(actor.GUMID);
  return it == Replicas().end() ? nullptr : &it->second;
}

// Frees the copy and resets the three flags but keeps the entry, so lastSynced and the catch-up
// survive and references held by callers such as ApplyCancel stay valid.
void ClearReplicatedCopy(ZMonster& a) {
  auto it = Replicas().find(a.GUMID);
  if (it == Replicas().end()) return;
  FreeActionList(&it->second.copy);
  it->second.announced = it->second.cancelled = it->second.confirmed = 0;
}

void ForgetActionReplica(ZMonster& a) {
  auto it = Replicas().find(a.GUMID);
  if (it == Replicas().end()) return;
  FreeActionList(&it->second.copy);
  Replicas().erase(it);
}

// True lets the queue run, false holds it. For an actor controlled here the head passes when it
// still matches a confirmed copy, or when it is of a kind that is not replicated. While an answer
// is awaited this can be called every slice: AnnounceAction and AnnounceCancel return early once
// their flag is set.
bool ReplicationGate(ZMonster& a) {
  if (a.m_Queue.IsPlanningOrders()) return true;
  if (IsFrozen()) return false;
  ActionReplicaState& r = ReplicaOf(a);
  QueuedAction* head = a.m_Queue.Actions;
  // Receivers match a position sync by the head's id, so a head without one is not synced. The
  // distance is compared squared, against the square of the interval.
  if (IsNetworkServer() && head && head->NetId != -1) {
    const float limit = gConfig.SynchPosInterval;
    if (LengthSq(a.m_Position - r.lastSynced) > limit * limit) {
      SendPositionSync(a);
      r.lastSynced = a.m_Position;
    }
  }
  if (!IsControlledHere(&a)) return true;
  if (r.copy) {
    // The head was replaced or dropped after it was announced. The old action has to be cancelled
    // first; only when that clears the copy can the new head be announced.
    if (!SameAction(head, r.copy)) {
      AnnounceCancel(a);
      return false;
    }
    if (r.confirmed) return true;
  } else {
    if (!head || !IsReplicatedAction(*head)) return true;
    // ApplyRemove produces this state, confirmed without a copy, while it finishes a copy it put
    // back at the head. Holding here stops a new announcement until the flags are cleared.
    if (r.confirmed) return false;
    MarkQueueUnannounced(a);
  }
  AnnounceAction(a);
  return false;
}

// Proposes the head under a fresh id. The kept copy is what later heads are compared with, so it
// is cloned after the id is set. A client sends the proposal and waits; otherwise a second clone
// goes straight to ServerApplyAdd, which confirms it before this returns.
void AnnounceAction(ZMonster& a) {
  ActionReplicaState& r = ReplicaOf(a);
  QueuedAction* head = a.m_Queue.Actions;
  if (r.announced || !head) return;
  r.announced = 1;
  head->NetId = gMultiPlayer ? gMultiPlayer->NextActionId() : 0;
  FreeActionList(&r.copy);
  r.copy = CloneAction(head);
  if (IsNetworkServer() || !IsNetworkClient()) {
    ServerApplyAdd(a, CloneAction(head));
    return;
  }
  std::vector<std::uint8_t> out;
  WriteActionSyncPayload(out, a.GUMID, head, head->NetId);
  SendGameMessage(GameMessageKind::kActionAdd, out);
}

void AnnounceCancel(ZMonster& a) {
  ActionReplicaState& r = ReplicaOf(a);
  if (r.cancelled) return;
  MarkQueueUnannounced(a);
  // Must be set before ApplyCancel, which ignores a cancel for an actor controlled here that has
  // neither a copy nor this flag. On a client it also makes ApplyAction ignore a confirmation that
  // arrives before the server's cancel.
  r.cancelled = 1;
  // Taken now because ApplyCancel frees the copy.
  const int id = r.copy ? r.copy->NetId : -1;
  if (IsNetworkClient())
    SendCancel(a, id);
  else
    ApplyCancel(a, id);
}

// Fills in the values that have to be equal on every machine, such as the ids of ground objects
// about to appear. True means the action now holds something its proposer does not know, which
// makes ServerApplyAdd send the owner the full action.
bool AssignActionIds(ZMonster& a, QueuedAction& action) {
  switch (action.WType) {
    case ActionKind::akLaunch:
      if (auto* l = action.Options.AsRecord<LaunchOrder>()) {
        l->GrenadeId = NextGroundObjectId();
        return true;
      }
      return false;
    case ActionKind::akPutDown:
      if (auto* p = action.Options.AsRecord<PutDownOrder>()) {
        p->Stamp = RandomNext();
        if (p->ArmedId == -1) {
          Item* held = a.BodyInfo.GetItemInHands();
          // An armed item in hands that already has a ground object keeps that object's id;
          // otherwise a new id is drawn. An ArmedId that arrived already set is left alone.
          WorldObject* armed = held && IsItemArmed(held, false) ? ItemGroundObject(held) : nullptr;
          p->ArmedId = armed ? armed->m_Id : NextGroundObjectId();
        }
        return true;
      }
      return false;
    case ActionKind::akThrowToActor:
      action.Options1 = NextGroundObjectId();
      return true;
    default:
      return false;
  }
}

// Takes ownership of the action. Both payloads are written before ApplyAction, which may destroy
// the action or link it into the queue.
void ServerApplyAdd(ZMonster& a, QueuedAction* action) {
  if (!action) return;
  const bool assigned = AssignActionIds(a, *action);
  std::vector<std::uint8_t> full;
  WriteActionSyncPayload(full, a.GUMID, action, action->NetId);
  std::vector<std::uint8_t> idOnly;
  WriteActionSyncPayload(idOnly, a.GUMID, nullptr, action->NetId);
  const int owner = RemoteOwnerSide(a);
  ApplyAction(a, action);
  if (!IsNetworkServer()) return;
  GameMessagePtr m = MakeGameMessage(GameMessageKind::kActionUpdate, gMultiPlayer->LocalSideIndex());
  m->payload = full;
  RelayGameMessage(*m, owner);
  // The owner already has its own copy, so the bare id is enough to confirm a step, for example. A
  // launch goes back in full, because its GrenadeId was assigned here.
  if (owner != kNoSide) SendGameMessageTo({owner}, GameMessageKind::kActionUpdate, assigned ? full : idOnly, false);
}

// Takes ownership of the action, except when it is the replica's own copy, passed in as a bare
// confirmation. Where the actor is not controlled, the action becomes the head only if the queue
// is empty; otherwise it just updates a head with the same id and is destroyed. Where the actor is
// controlled, it confirms the announced head.
void ApplyAction(ZMonster& a, QueuedAction* action) {
  if (!action) return;
  ActionReplicaState& r = ReplicaOf(a);
  if (!IsControlledHere(&a)) {
    MergeActionIds(a, *action);
    if (!a.m_Queue.Actions) {
      ForgetOwnersStopPlace(a);
      action->next = nullptr;
      if (auto* p = action->WType == ActionKind::akPutDown ? action->Options.AsRecord<PutDownOrder>() : nullptr) {
        if (p->ItemId == -1)
          if (const Item* held = a.BodyInfo.GetItemInHands()) p->ItemId = held->m_Id;
        TakeArmedExplosive(a, *p);
      }
      a.m_Queue.Actions = action;
      return;
    }
    if (action != r.copy) DestroyQueuedAction(action, true);
    return;
  }
  // A confirmation that crosses a cancel is dropped, so the cancelled action cannot start after
  // all. The flags wait for ApplyCancel to reset them.
  if (!r.cancelled) {
    r.announced = 0;
    r.confirmed = 1;
    MergeActionIds(a, *action);
  }
  if (action != r.copy) DestroyQueuedAction(action, true);
}

void MergeActionIds(ZMonster& a, const QueuedAction& action) {
  ActionReplicaState& r = ReplicaOf(a);
  QueuedAction* head = a.m_Queue.Actions;
  const bool headIsCopy = SameAction(head, r.copy);
  // The copy is skipped when it is the source itself. On the controlling machine the head is
  // updated only if it is still the announced action, since the player may have replaced it
  // meanwhile.
  QueuedAction* targets[2] = {r.copy != &action ? r.copy : nullptr,
                              headIsCopy || !IsControlledHere(&a) ? head : nullptr};
  for (QueuedAction* t : targets) {
    if (!t || t == &action || t->WType != action.WType || t->NetId != action.NetId) continue;
    switch (action.WType) {
      case ActionKind::akLaunch: {
        auto* to = t->Options.AsRecord<LaunchOrder>();
        const auto* from = action.Options.AsRecord<LaunchOrder>();
        if (to && from) to->GrenadeId = from->GrenadeId;
        break;
      }
      case ActionKind::akThrowToActor:
        t->Options1 = action.Options1.Int();
        break;
      case ActionKind::akStep:
        // The leg as the server has it (the owner may have set out again
        // from where it stood); how far along it is stays this machine's
        // until a position sync says otherwise.
        t->Origin = action.Origin;
        t->Destination = action.Destination;
        t->Options = action.Options.Int();
        // A duration that is negative or not finite is ignored. Time left is capped by the new
        // duration: with 3 seconds left and a new InitTime of 2, Time becomes 2.
        if (std::isfinite(action.InitTime) && action.InitTime >= 0) {
          t->InitTime = action.InitTime;
          t->Time = std::min(t->Time, t->InitTime);
        }
        break;
      case ActionKind::akPutDown: {
        auto* to = t->Options.AsRecord<PutDownOrder>();
        const auto* from = action.Options.AsRecord<PutDownOrder>();
        if (to && from) {
          to->ArmedId = from->ArmedId;
          to->Stamp = from->Stamp;
          TakeArmedExplosive(a, *to);
        }
        break;
      }
      default:
        break;
    }
  }
}

// False on a client for a replicated action: the client does not close it by itself but waits for
// the server's remove, handled by ApplyRemove. Elsewhere the copy is cleared, which allows the
// next head to be announced.
bool OnActionFinished(ZMonster& a, QueuedAction* head) {
  if (!head || !IsReplicatedAction(*head)) return true;
  if (IsNetworkClient()) return false;
  if (IsNetworkServer()) {
    std::vector<std::uint8_t> out;
    WriteActionSyncPayload(out, a.GUMID, nullptr, head->NetId);
    SendGameMessage(GameMessageKind::kActionRemove, out);
  }
  ReplicaOf(a).lastSynced = a.m_Position;
  ClearReplicatedCopy(a);
  return true;
}

void ApplyRemove(ZMonster& a, int id) {
  if (!IsControlledHere(&a)) {
    FinishAndPopHead(a, id);
    return;
  }
  ActionReplicaState& r = ReplicaOf(a);
  QueuedAction* head = a.m_Queue.Actions;
  // The local head has moved on, but the server finished the announced action. The copy is put
  // back in front so that its end effects still happen here. Ownership passes to the queue, hence
  // r.copy is nulled before ClearReplicatedCopy could free it.
  if (r.copy && (!head || head->NetId != r.copy->NetId)) {
    QueuedAction* back = r.copy;
    r.copy = nullptr;
    back->next = head;
    a.m_Queue.Actions = back;
  }
  FinishAndPopHead(a, id);
  ClearReplicatedCopy(a);
}

// On the controlling machine only the replica state is cleared, and the queue stays, so its new
// head can be announced next. Elsewhere the actor's queue is emptied. The server then passes the
// cancel on, followed by the actor's exact place, since the machines may have stopped it at
// different points.
void ApplyCancel(ZMonster& a, int id) {
  ActionReplicaState& r = ReplicaOf(a);
  // Any catch-up belonged to the cancelled action and must not scale the next one.
  r.catchUp = 1.0f;
  r.horizon = 0.0f;
  if (IsControlledHere(&a)) {
    if (!r.copy && !r.cancelled) return;
    ClearReplicatedCopy(a);
  } else if (IsNetworkClient()) {
    ForgetOwnersStopPlace(a);
    a.m_Queue.ClearActions(true);
  } else {
    // A copy that walked on through a man its owner stopped at goes back
    // to where it waited, even when its walk is over here.
    const bool back = TakeOwnersStopPlace(a);
    if (!a.m_Queue.Actions && !back) return;
    a.m_Queue.ClearActions(true);
  }
  if (!IsNetworkServer()) return;
  SendCancel(a, id);
  SendActorPlace(a);
  r.lastSynced = a.m_Position;
}

// Picks the rate at which the local time left meets the received one. With 10 s left here and 8
// received, the horizon is 5 and the factor 2 / 5 + 1 = 1.4: after 5 s this side has used 7 and
// both have 3 left. With 2 here and 4 received, the horizon shrinks to 2 and the factor is 0, so
// the actor waits 2 s. The factor never goes below 0, so time does not run backwards.
void CatchUpTo(float localLeft, float receivedLeft, float* horizon, float* factor) {
  float h = std::max(receivedLeft - localLeft, kMinHorizon);
  if (h > localLeft) h = std::max(localLeft, kMinShortHorizon);
  *horizon = h;
  *factor = std::max((localLeft - receivedLeft) / h + 1.0f, 0.0f);
}

float CatchUpStep(ZMonster& a, float step) {
  auto it = Replicas().find(a.GUMID);
  if (it == Replicas().end() || it->second.horizon <= 0) return step;
  ActionReplicaState& r = it->second;
  // The horizon counts real time, so the unscaled step is subtracted. The slice that ends it is
  // still scaled in full, and the rate returns to 1 afterwards.
  r.horizon -= step;
  const float scaled = step * r.catchUp;
  if (r.horizon <= 0) {
    r.horizon = 0;
    r.catchUp = 1.0f;
  }
  return scaled;
}

// Sends the seconds left of the head action rather than a point; the receiver turns the difference
// into a catch-up rate. Time below zero goes out as 0, because the reader refuses negative values.
void SendPositionSync(ZMonster& a) {
  const QueuedAction* head = a.m_Queue.Actions;
  if (!head) return;
  std::vector<std::uint8_t> out;
  ByteSink s(out);
  s.I32(a.GUMID);
  s.I32(head->NetId);
  s.F32(std::max(head->Time, 0.0f));
  SendGameMessage(GameMessageKind::kFirstAction, out);
}

void SyncAllPositions() {
  if (!IsNetworkSession()) return;
  for (int i = 0; i < LiveActorCount(); ++i) {
    ZMonster* a = LiveActor(i);
    const QueuedAction* head = a ? a->m_Queue.Actions : nullptr;
    if (!head) continue;
    if (head->WType == ActionKind::akStep ||
        (head->WType == ActionKind::akLadderClimb && head->InitTime > kLongClimbSeconds))
      SendPositionSync(*a);
  }
}

// Layout: GUMID, a has-action byte, then either the whole action or just its id. The action is
// serialized into a separate buffer first, so when its item cannot be written the message can
// still fall back to the id. The actionId argument is not used when the action itself goes.
void WriteActionSyncPayload(std::vector<std::uint8_t>& out, int gumid, const QueuedAction* action, int actionId) {
  std::vector<std::uint8_t> form;
  if (action) {
    const ZMonster* a = FindActorByGUMID(gumid);
    if (!WriteQueuedActionNet(*action, form, a ? PutDownItem(*a, *action) : nullptr)) {
      LogMessage(4, "Action %d of kind %d: its item cannot be sent; its id goes alone", action->NetId,
                 KindNumber(action->WType));
      actionId = action->NetId;
      action = nullptr;
    }
  }
  ByteSink s(out);
  s.I32(gumid);
  s.U8(action ? 1 : 0);
  if (action)
    out.insert(out.end(), form.begin(), form.end());
  else
    s.I32(actionId);
}

const char* ActionSyncName(int type) {
  return type == WireType(GameMessageKind::kActionAdd)      ? "Action add"
         : type == WireType(GameMessageKind::kActionUpdate) ? "Action update"
         : type == WireType(GameMessageKind::kActionRemove) ? "Action remove"
                                                            : "Action cancel";
}

bool ReadActionSyncPayload(int type, const std::uint8_t* data, std::size_t size, ActionSyncRecord& out,
                           std::string* why) {
  auto fail = [why](const char* text) {
    if (why) *why = text;
    return false;
  };
  ByteCursor c(data, size);
  out.gumid = c.I32();
  const int has = c.U8();
  if (c.Failed()) return fail("wrong size");
  const bool carries =
      type == WireType(GameMessageKind::kActionAdd) || type == WireType(GameMessageKind::kActionUpdate);
  // An add must carry its action, an update may, and a remove or cancel must not.
  if (has > 1 || (has && !carries) || (!has && type == WireType(GameMessageKind::kActionAdd)))
    return fail("bad has-action flag");
  if (!has) {
    out.actionId = c.I32();
    if (c.Failed() || c.Pos() != c.Size()) return fail("wrong size");
    return true;
  }
  // The action starts after 5 bytes, the 4 of the GUMID and the 1 of the flag. Both were read
  // without failure above, so size - 5 cannot wrap around.
  std::size_t used = 0;
  std::string reason;
  Item* item = nullptr;
  QueuedAction* action = ReadQueuedActionNet(data + 5, size - 5, &used, &reason, &item);
  // The item in the actor's hands on the reading machine is the one let go.
  delete item;
  if (!action) {
    if (why) *why = reason;
    return false;
  }
  // Trailing bytes make the whole message invalid, so the action already built has to be released
  // here.
  if (used != size - 5) {
    DestroyQueuedAction(action, true);
    return fail("wrong size");
  }
  out.actionId = action->NetId;
  out.action.reset(action);
  return true;
}

void ActionSyncRecord::ActionRelease::operator()(QueuedAction* a) const { DestroyQueuedAction(a, true); }

bool ApplyActionSyncPayload(int type, const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  const char* what = ActionSyncName(type);
  ActionSyncRecord record;
  std::string reason;
  if (!ReadActionSyncPayload(type, data, size, record, &reason)) return Refuse(what, reason.c_str());
  const int gumid = record.gumid;
  const int id = record.actionId;
  // From here the action is a raw pointer: each path must hand it on or destroy it. The remove and
  // cancel branches may ignore it, since the reader accepts no action with those types.
  QueuedAction* action = record.action.release();
  auto refuse = [&](const char* why) {
    if (action) DestroyQueuedAction(action, true);
    return Refuse(what, why);
  };
  ZMonster* a = FindMonsterByGUMID(gumid, false);
  if (!a) return refuse("unknown actor");
  if (type == WireType(GameMessageKind::kActionAdd)) {
    // A player proposes for his own actors; the server takes it.
    if (!IsNetworkServer()) return refuse("only the server takes proposals");
    if (!IsSenderAllowed(sender, a, what)) {
      DestroyQueuedAction(action, true);
      return false;
    }
    if (action->NetId < 0) return refuse("an action without its id");
    ServerApplyAdd(*a, action);
    return true;
  }
  if (type == WireType(GameMessageKind::kActionCancel)) {
    if (!sender.local && !sender.fromServer && !IsSenderAllowed(sender, a, what)) return false;
    ApplyCancel(*a, id);
    return true;
  }
  if (!FromServer(sender, what)) return refuse("not from the server");
  if (type == WireType(GameMessageKind::kActionRemove)) {
    ApplyRemove(*a, id);
    return true;
  }
  // Update: with the action, or the bare confirmation of this machine's own.
  if (action) {
    ApplyAction(*a, action);
    return true;
  }
  const ActionReplicaState* r = FindActionReplica(*a);
  // The bare id confirms only the action still held as the copy; a late answer to an older one is
  // ignored. Passing the copy itself is allowed because ApplyAction does not destroy it and
  // MergeActionIds skips it as a target.
  if (IsControlledHere(a) && r && r->copy && r->copy->NetId == id) ApplyAction(*a, r->copy);
  return true;
}

bool ApplyPositionSyncPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Position sync";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const int id = c.I32();
  const float received = c.F32();
  if (!msgread::IsWhole(c, kWhat) || !FromServer(sender, kWhat)) return false;
  if (!std::isfinite(received) || received < 0) return Refuse(kWhat, "time left out of range");
  ZMonster* a = FindMonsterByGUMID(gumid, false);
  if (!a) return Refuse(kWhat, "unknown actor");
  QueuedAction* head = a->m_Queue.Actions;
  if (!head || head->NetId != id) return true;  // already past it here
  // While paused the gate lets no queue run outside planning, so the time is set at once instead
  // of being approached over a horizon.
  if (IsFrozen()) {
    head->Time = received;
    return true;
  }
  ActionReplicaState& r = ReplicaOf(*a);
  CatchUpTo(std::max(head->Time, 0.0f), received, &r.horizon, &r.catchUp);
  return true;
}

void InstallReplicationRoutes() {
  SetGameMessageRoute(GameMessageKind::kFirstAction, &RoutePositionSync);
  for (GameMessageKind k : kReplicationKinds)
    if (k != GameMessageKind::kFirstAction) SetGameMessageRoute(k, &RouteActionSync);
}

void RemoveReplicationRoutes() {
  for (GameMessageKind k : kReplicationKinds) SetGameMessageRoute(k, nullptr);
}
