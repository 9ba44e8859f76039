#include "Monster/actions/RecordedActions.h"

#include <unordered_map>
#include <vector>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActionNet.h"
#include "Monster/actions/ActionReplication.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/ActorUpdate.h"
#include "Monster/actions/AimOrders.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/Recorder.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "items/Item.h"

namespace {

// What was recorded of an actor's head: the node's serial and its kind (the
// ids of a game on one machine are all -1, and a freed node's block is made
// into the next node, so only the serial tells heads apart).
struct RecordedHead {
  std::uint32_t serial = 0;
  ActionKind kind = ActionKind::akStep;
};
std::unordered_map<int, RecordedHead>& Heads() {
  static std::unordered_map<int, RecordedHead> heads;
  return heads;
}

std::vector<std::uint8_t> ActorHeader(int gumid, std::uint8_t hasAction) {
  std::vector<std::uint8_t> data;
  ByteSink w(data);
  w.I32(gumid);
  w.U8(hasAction);
  return data;
}

void RecordPosition(GamePlayRecorder& rec, const ZMonster& a) {
  std::vector<std::uint8_t> data;
  ByteSink w(data);
  w.I32(a.GUMID);
  w.V3(a.m_Position);
  rec.AddRecord(RecordKind::kPosition, data);
}

void RecordIdOnly(GamePlayRecorder& rec, RecordKind kind, int gumid) {
  std::vector<std::uint8_t> data = ActorHeader(gumid, 0);
  data.insert(data.end(), 4, 0);
  rec.AddRecord(kind, data);
}

}  // namespace

namespace {

void RecordHead(GamePlayRecorder& rec, ZMonster& a) {
  QueuedAction* head = a.m_Queue.Actions;
  auto it = Heads().find(a.GUMID);
  if (it != Heads().end()) {
    if (head && it->second.serial == head->Serial && it->second.kind == head->WType) return;
    RecordIdOnly(rec, RecordKind::kActionReplaced, a.GUMID);
    RecordPosition(rec, a);
    Heads().erase(it);
  }
  if (!head || !IsReplicatedAction(*head)) return;
  if (!IsMultiplayerGame()) AssignActionIds(a, *head);
  std::vector<std::uint8_t> data = ActorHeader(a.GUMID, 1);
  // The record is played before the actor's update of this frame, and that
  // update runs the head for the whole step: it carries the head's time as
  // if the head had run from the update's start, so the playback's frame
  // ends where the recording's ended (the part of the step a finished head
  // took before this one, and the part this one took already, come back).
  const float left = head->Time;
  head->Time = left + ActorUpdateStep(a);
  const bool written = WriteQueuedActionNet(*head, data);
  head->Time = left;
  if (!written) {
    LogMessage(4, "Recording: action of kind %d of actor %d cannot be written", KindNumber(head->WType), a.GUMID);
    return;
  }
  Heads()[a.GUMID] = {head->Serial, head->WType};
  RecordPosition(rec, a);
  rec.AddRecord(RecordKind::kActionStarted, data);
}

}  // namespace

void RecordQueuedActions(ZMonster& a) {
  GamePlayRecorder& rec = TheRecorder();
  if (!rec.IsRecording() || ActorNeighbours().IsPaused()) return;
  RecordHead(rec, a);
}

// A head queued since the actor's last update (the winners' pose at a
// match's end) is part of the world the recording ends on, frozen game or
// not. A fallen man's queue never runs: it is left out.
void RecordWaitingHead(ZMonster& a) {
  GamePlayRecorder& rec = TheRecorder();
  if (!rec.IsRecording() || a.IsDead() || a.IsIncapacitated()) return;
  RecordHead(rec, a);
}

void RecordActionFinished(ZMonster& a) {
  GamePlayRecorder& rec = TheRecorder();
  auto it = Heads().find(a.GUMID);
  // Only a head the recording started ends in it: the others never reach the playback's queues.
  const QueuedAction* head = a.m_Queue.Actions;
  if (!rec.IsRecording() || it == Heads().end() || !head || it->second.serial != head->Serial) return;
  Heads().erase(it);
  RecordIdOnly(rec, RecordKind::kActionFinished, a.GUMID);
}

void FreeRecordedAction(const ZMonster& a) { Heads().erase(a.GUMID); }
void ForgetRecordedActions() { Heads().clear(); }

const char* CheckActorRecord(int kind, const std::uint8_t* data, std::size_t size) {
  if (size < 5) return "no actor";
  if (RecordKind(kind) != RecordKind::kActionStarted) return nullptr;
  if (size < 6) return "no action";
  std::size_t used = 0;
  std::string why;
  Item* item = nullptr;
  QueuedAction* action = ReadQueuedActionNet(data + 6, size - 6, &used, &why, &item);
  delete item;
  if (!action) return "the action cannot be read";
  DestroyQueuedAction(action, true);
  return used == size - 6 ? nullptr : "bytes after the action";
}

bool PlayActorRecord(const std::uint8_t* data, std::size_t size) {
  if (size < 5) return false;
  ByteCursor c(data + 1, size - 1);
  const int gumid = c.I32();
  ZMonster* a = FindMonsterByGUMID(gumid, false);
  if (!a) return false;
  switch (RecordKind(data[0])) {
    case RecordKind::kActionStarted: {
      std::size_t used = 0;
      std::string why;
      Item* item = nullptr;
      QueuedAction* action = size > 6 ? ReadQueuedActionNet(data + 6, size - 6, &used, &why, &item) : nullptr;
      delete item;
      if (!action) return false;
      a->m_Queue.ClearActions(true);
      a->m_Queue.Actions = action;
      MergeActionIds(*a, *action);
      return true;
    }
    case RecordKind::kActionReplaced:
      a->m_Queue.ClearActions(true);
      return true;
    case RecordKind::kActionFinished:
      if (QueuedAction* head = a->m_Queue.Actions) {
        a->m_Queue.RunHeadActionAtOnce(head->NetId);
        if (a->m_Queue.Actions) a->m_Queue.PopAction();
      }
      // Until the next recorded head the man holds his aim where he stands.
      if (!a->IsDead() && !a->IsIncapacitated()) QueueAim(*a);
      return true;
    case RecordKind::kPosition: {
      const Vec3 p = c.V3();
      if (c.Failed()) return false;
      a->m_Position = p;
      a->UpdateTransform(true);
      return true;
    }
    default:
      return false;
  }
}

namespace {

bool RouteActorHealth(const GameMessage& m) {
  ApplyHealthPayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

bool RouteActorKilled(const GameMessage& m) {
  ApplyDeathPayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

}  // namespace

void SendActorHealth(const ZMonster& a, float hp, float ph, bool legsDamaged) {
  std::vector<std::uint8_t> payload;
  WriteHealthPayload(payload, a.GUMID, hp, ph, legsDamaged);
  SendGameMessage(GameMessageKind::kActorHealth, payload);
}

void SendActorDeath(const ZMonster& a, const DeathRecord& record) {
  std::vector<std::uint8_t> payload;
  WriteDeathPayload(payload, a.GUMID, record.seed, record.killer, record.kind);
  SendGameMessage(GameMessageKind::kActorKilled, payload);
}

void InstallHealthAndDeathRoutes(bool on) {
  SetGameMessageRoute(GameMessageKind::kActorHealth, on ? &RouteActorHealth : nullptr);
  SetGameMessageRoute(GameMessageKind::kActorKilled, on ? &RouteActorKilled : nullptr);
}
