// Actions in a network game: every actor belongs to one machine (the
// local side's to this one, bot sides' to the server). The owner proposes
// an action that matters to the others and holds it until the server has
// confirmed it; the server hands it to every other machine, alone ends it
// everywhere and keeps the copies' timing in step. Messages: 24 add, 25
// update, 26 remove, 46 cancel (actor, has-action byte, the action's form or
// its id) and 19 position sync (actor, action id, time left).
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/MathTypes.h"

class ZMonster;
struct MessageSender;
struct QueuedAction;

// What an actor keeps of the protocol.
struct ActionReplicaState {
  QueuedAction* copy = nullptr;  // the head as announced (owned)
  std::uint8_t announced = 0, cancelled = 0, confirmed = 0;
  Vec3 lastSynced;
  // The stepping runs the head this much faster while the horizon lasts.
  float catchUp = 1.0f;
  float horizon = 0.0f;
};

// The actor's state; null before anything was kept for it.
const ActionReplicaState* FindActionReplica(const ZMonster& actor);

// Asked before the head action of an actor in a multiplayer game advances;
// true = now. On the server this also sends the position sync of an actor
// that moved too far since the last one.
bool ReplicationGate(ZMonster& actor);
// The head's time ran out: true when it is removed here (the server tells
// everybody; a client leaves a replicated head for the server to end).
bool OnActionFinished(ZMonster& actor, QueuedAction* head);
// Frees the copy and clears the flags (the actor's own state goes).
void ClearReplicatedCopy(ZMonster& actor);
// The actor is released: its state goes.
void ForgetActionReplica(ZMonster& actor);
// The slice the head gets: scaled by the catch-up factor while its horizon
// lasts (the horizon counts down by the slice).
float CatchUpStep(ZMonster& actor, float step);

void AnnounceAction(ZMonster& actor);
void AnnounceCancel(ZMonster& actor);
// The server's handling of a proposal (takes the action).
void ServerApplyAdd(ZMonster& actor, QueuedAction* action);
// Takes the action.
void ApplyAction(ZMonster& actor, QueuedAction* action);
void ApplyRemove(ZMonster& actor, int actionId);
void ApplyCancel(ZMonster& actor, int actionId);
// The server's shared values of a new action: true when it gave any.
bool AssignActionIds(ZMonster& actor, QueuedAction& action);
void MergeActionIds(ZMonster& actor, const QueuedAction& action);

// The position sync of one actor's head (server), and of every actor that
// walks or climbs a long ladder (on a pause request).
void SendPositionSync(ZMonster& actor);
void SyncAllPositions();
// L local time left, R received: the horizon and factor that bring the
// local copy to the received time.
void CatchUpTo(float localLeft, float receivedLeft, float* horizon, float* factor);

// The message forms.
// What 24, 25, 26 and 46 carry: the actor, and the action's form or its id.
struct ActionSyncRecord {
  struct ActionRelease {
    void operator()(QueuedAction* a) const;
  };
  int gumid = -1;
  int actionId = -1;
  std::unique_ptr<QueuedAction, ActionRelease> action;  // null: the id alone
};
// Reads the form of message `type` without looking anything up; false with
// `why` for a form that type cannot carry (the action reader's reasons).
bool ReadActionSyncPayload(int type, const std::uint8_t* data, std::size_t size, ActionSyncRecord& out,
                           std::string* why);
// "Action add", "Action update", "Action remove", "Action cancel".
const char* ActionSyncName(int type);
void WriteActionSyncPayload(std::vector<std::uint8_t>& out, int gumid, const QueuedAction* action, int actionId);
bool ApplyActionSyncPayload(int type, const std::uint8_t* data, std::size_t size, const MessageSender& sender);
bool ApplyPositionSyncPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);

// Receivers of 19, 24, 25, 26 and 46.
void InstallReplicationRoutes();
void RemoveReplicationRoutes();
