/*
 * Carries actor events between machines and into recordings as small byte payloads: stuns,
 * step-asides, sightings, adrenaline, creeping and blocked walkers. Installed routes hand an
 * incoming message to a receiver, which reads the fields in order, tests that the payload is
 * whole, looks up the actors, checks ranges and then acts. Senders fill a vector through the
 * writers and pass it to the game message calls. A writer and its receiver must agree on field
 * order and width, since nothing in the payload names its fields.
 */
#include "Monster/actions/ActionMessages.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionReplication.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actions/WalkBlocking.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/MessageReading.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/Spotting.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "MultiPlayer/SideView.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "game/GameModes.h"
#include "game/RecorderState.h"

namespace {

constexpr float kMaxStunSeconds = 60.0f;
constexpr float kMaxStepAside = 5.0f;
constexpr float kMaxAdrenaline = 100.0f;

using msgread::FromServer;
using msgread::IsWhole;
using msgread::LiveActorById;
using msgread::Refuse;

bool IsMultiplayerOrAnyRecording() {
  // The manager is tested before its hooks are asked; the recorder state comes last and needs no
  // manager, so a recording made without one still counts.
  return IsMultiplayerGame() || (gMultiPlayer && gMultiPlayer->Hooks().IsRecording()) || RecorderStateNow() == 1;
}

// ---- the routes of the message types ----

template <bool (*Apply)(const std::uint8_t*, std::size_t, const MessageSender&)>
bool RouteActionMessage(const GameMessage& m) {
  // The receiver's answer is dropped: the route returns true for a refused payload too.
  Apply(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

// The server passes a player's creeping on to the other players.
bool CreepRoute(const GameMessage& m) {
  const MessageSender sender = SenderOf(m);
  // A refused payload stops here, so the other players and the recording get only creeping that
  // was applied on this machine.
  if (!ApplyCreepPayload(m.payload.data(), m.payload.size(), sender)) return true;
  PassOnAndRecord(m);
  return true;
}

}  // namespace

// ---- receivers ----

bool ApplyStunCommand(const std::uint8_t* data, std::size_t size, const MessageSender&) {
  constexpr const char* kWhat = "Stun";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  float seconds = c.F32();
  const int clearAfter = c.U8();
  // The fields are all read first and judged once here; no value is used before this passes.
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* a = LiveActorById(gumid);
  if (!a) return Refuse(kWhat, "unknown actor");
  if (!IsControlledHere(a)) return Refuse(kWhat, "the actor is not played here");
  // Exactly -1 is let through as a request for the actor's own reaction time, filled in below.
  // Otherwise 0 to 60 passes, while -0.5, 60.5, infinity and NaN are refused.
  if (!std::isfinite(seconds) || (seconds != -1 && (seconds < 0 || seconds > kMaxStunSeconds)))
    return Refuse(kWhat, "time out of range");
  if (clearAfter > 1) return Refuse(kWhat, "bad flag");
  if (seconds == -1) seconds = a->SkillInfo.GetReactionTime();
  a->m_Vitals.StunLocal(seconds, clearAfter != 0);
  return true;
}

bool ApplyStepAsideCommand(const std::uint8_t* data, std::size_t size, const MessageSender&) {
  constexpr const char* kWhat = "Step-aside";
  ByteCursor c(data, size);
  const int walkerId = c.I32();
  const int blockerId = c.I32();
  Vec3 point;
  point.x = c.F32();
  point.y = c.F32();
  point.z = c.F32();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* walker = LiveActorById(walkerId);
  ZMonster* blocker = LiveActorById(blockerId);
  if (!walker || !blocker || walker == blocker) return Refuse(kWhat, "unknown actor");
  if (!IsControlledHere(blocker)) return Refuse(kWhat, "the blocker is not played here");
  // Squared lengths avoid a root: an offset of (3, 4, 0) gives 25 and passes, (3, 4, 1) gives 26
  // and is refused. The finite test must come first, as a NaN distance would compare false and
  // slip through.
  if (!Finite(point) || LengthSq(point - blocker->m_Position) > kMaxStepAside * kMaxStepAside)
    return Refuse(kWhat, "point out of reach");
  PlanStepAside(walker, blocker, point);
  return true;
}

bool ApplyLieDownCommand(const std::uint8_t* data, std::size_t size, const MessageSender&) {
  constexpr const char* kWhat = "Lie-down";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* a = LiveActorById(gumid);
  if (!a) return Refuse(kWhat, "unknown actor");
  if (!a->IsStunned()) return Refuse(kWhat, "the actor is not stunned");
  a->ForcePose(0, 0);
  return true;
}

bool ApplySeenFlagCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  // The size is capped at 256 before it is narrowed to int, so a huge one can't turn negative. A
  // local sender counts the same as the server.
  return ApplySeenFlagPayload(data, int(std::min<std::size_t>(size, 256)), sender.local || sender.fromServer,
                              LocalSideIndex());
}

bool ApplySpotterMessage(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  return ApplySpotterPayload(data, int(std::min<std::size_t>(size, 256)), sender.local || sender.fromServer,
                             LocalSideIndex());
}

bool ApplySightingPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Sighting";
  ByteCursor c(data, size);
  const int watcherId = c.I32();
  const int seenId = c.I32();
  const int flags = c.U8();
  // Steps over the three zero bytes the writer adds after the flags, which bring the payload to 12
  // bytes.
  c.Skip(3);
  if (!IsWhole(c, kWhat) || !FromServer(sender, kWhat)) return false;
  ZMonster* watcher = LiveActorById(watcherId);
  if (!watcher) return Refuse(kWhat, "unknown actor");
  // An id of -1 means no particular actor and is passed on as null; any other id must name one
  // that exists.
  ZMonster* seen = seenId == -1 ? nullptr : FindMonsterByGUMID(seenId, false);
  if (seenId != -1 && !seen) return Refuse(kWhat, "unknown actor");
  // At least one of the low four bits must be set and none above them, so 1 to 15 pass and 16 is
  // refused.
  if (flags == 0 || (flags & ~15)) return Refuse(kWhat, "bad flags");
  watcher->m_Perception.OnEnemySpotted(seen, flags);
  return true;
}

bool ApplyAdrenalinePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Adrenaline";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const int cause = c.U8();
  const float amount = c.F32();
  if (!IsWhole(c, kWhat) || !FromServer(sender, kWhat)) return false;
  ZMonster* a = LiveActorById(gumid);
  if (!a) return Refuse(kWhat, "unknown actor");
  if (cause < 1 || cause > 4) return Refuse(kWhat, "bad cause");
  // The amount may have either sign, from -100 to 100. NaN needs its own test, since it would pass
  // the comparison.
  if (!std::isfinite(amount) || std::fabs(amount) > kMaxAdrenaline) return Refuse(kWhat, "amount out of range");
  a->m_Vitals.AddAdrenaline(cause, amount);
  return true;
}

bool ApplyCreepPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Creeping";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const int on = c.U8();
  c.Skip(3);
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* a = LiveActorById(gumid);
  if (!a) return Refuse(kWhat, "unknown actor");
  // Unlike sightings and adrenaline, this may come from a player, so the sender is checked against
  // the actor, which must be found first.
  if (!IsSenderAllowed(sender, a, kWhat)) return false;
  if (on > 1) return Refuse(kWhat, "bad flag");
  a->SetCreeping(on != 0, true);
  return true;
}

// ---- writers ----

void WriteStunPayload(std::vector<std::uint8_t>& out, int gumid, float seconds, bool clearAfter) {
  ByteSink s(out);
  // Nine bytes: id, time, flag. A time of -1 is written as it is and resolved by the receiver.
  s.I32(gumid);
  s.F32(seconds);
  s.U8(clearAfter ? 1 : 0);
}

void WriteStepAsidePayload(std::vector<std::uint8_t>& out, int walker, int blocker, const Vec3& point) {
  ByteSink s(out);
  s.I32(walker);
  s.I32(blocker);
  s.F32(point.x);
  s.F32(point.y);
  s.F32(point.z);
}

void WriteSightingPayload(std::vector<std::uint8_t>& out, int watcher, int seen, int flags) {
  ByteSink s(out);
  s.I32(watcher);
  s.I32(seen);
  s.U8(std::uint8_t(flags));
  for (int i = 0; i < 3; ++i) s.U8(0);
}

void WriteAdrenalinePayload(std::vector<std::uint8_t>& out, int gumid, int cause, float amount) {
  ByteSink s(out);
  s.I32(gumid);
  s.U8(std::uint8_t(cause));
  // No padding goes before the amount, so it starts at byte 5 and the receiver must read it there.
  s.F32(amount);
}

void WriteCreepPayload(std::vector<std::uint8_t>& out, int gumid, bool on) {
  ByteSink s(out);
  s.I32(gumid);
  s.U8(on ? 1 : 0);
  for (int i = 0; i < 3; ++i) s.U8(0);
}

// Appends one command as sub type, length and payload. The length has a single byte, so a longer
// payload is cut to match it: 9 bytes are written as length 9 and all nine, 300 as length 255 and
// the first 255.
void WriteActorCommand(std::vector<std::uint8_t>& out, int subType, const std::vector<std::uint8_t>& payload) {
  out.push_back(std::uint8_t(subType));
  out.push_back(std::uint8_t(payload.size() > 255 ? 255 : payload.size()));
  out.insert(out.end(), payload.begin(), payload.begin() + std::min<std::size_t>(payload.size(), 255));
}

// ---- senders ----

void SendAdrenalineChange(const ZMonster* a, int cause, float amount) {
  // Cause 0 is not sent; the receiver would refuse it, as it takes 1 to 4.
  if (!a || cause == 0 || !gMultiPlayer) return;
  const NetworkRole mode = gMultiPlayer->NetworkMode();
  const bool recording = gMultiPlayer->Hooks().IsRecording();
  // Receivers accept this from the server only, so another machine sends it just for its
  // recording.
  if (mode != NetworkRole::Server && !recording) return;
  std::vector<std::uint8_t> payload;
  WriteAdrenalinePayload(payload, a->GUMID, cause, amount);
  SendGameMessage(GameMessageKind::kActorDamage, payload);
}

void SendCreepState(const ZMonster* a, bool on) {
  if (!a || !IsMultiplayerOrAnyRecording()) return;
  std::vector<std::uint8_t> payload;
  WriteCreepPayload(payload, a->GUMID, on);
  SendGameMessage(GameMessageKind::kCreepState, payload);
}

void SendSightingMessage(int side, const std::uint8_t* payload, int size) {
  if (!payload || size <= 0 || size > 255) return;
  // The bytes are copied into a vector, so the caller may reuse its buffer afterwards.
  SendGameMessageTo({side}, GameMessageKind::kEnemySpotted, std::vector<std::uint8_t>(payload, payload + size), false);
}

void SendBlockingMessage(int sideA, int sideB, const ZMonster* walker, const ZMonster* blocker, float duration) {
  if (!walker || !blocker) return;
  std::vector<std::uint8_t> payload;
  // Actors travel as GUMIDs, because a pointer means nothing on another machine.
  WriteBlockingPayload(payload, walker->GUMID, blocker->GUMID, duration);
  SendGameMessageTo({sideA, sideB}, GameMessageKind::kBlockedBySet, payload);
}

void SendReleaseMessage(int sideA, int sideB, const ZMonster* walker, const ZMonster* blocker, bool removeActions,
                        bool force) {
  if (!walker || !blocker) return;
  std::vector<std::uint8_t> payload;
  WriteReleasePayload(payload, walker->GUMID, blocker->GUMID, removeActions, force);
  SendGameMessageTo({sideA, sideB}, GameMessageKind::kBlockedByClear, payload);
}

void InstallActionMessageRoutes() {
  SetGameMessageRoute(GameMessageKind::kActorCommand, RouteActionMessage<ApplyActorCommandPayload>);
  SetGameMessageRoute(GameMessageKind::kBlockedBySet, RouteActionMessage<ApplyBlockingPayload>);
  SetGameMessageRoute(GameMessageKind::kBlockedByClear, RouteActionMessage<ApplyReleasePayload>);
  SetGameMessageRoute(GameMessageKind::kEnemySpotted, RouteActionMessage<ApplySightingPayload>);
  SetGameMessageRoute(GameMessageKind::kActorDamage, RouteActionMessage<ApplyAdrenalinePayload>);
  // Creeping has its own route because passing it on depends on the receiver's answer, which the
  // shared template discards.
  SetGameMessageRoute(GameMessageKind::kCreepState, CreepRoute);
  SetGameMessageRoute(GameMessageKind::kSeenBy, RouteActionMessage<ApplySpotterMessage>);
  SetActorCommandRoute(0, ApplyStunCommand);
  SetActorCommandRoute(1, ApplyStepAsideCommand);
  SetActorCommandRoute(2, ApplySeenFlagCommand);
  SetActorCommandRoute(5, ApplyLieDownCommand);
  InstallThrowMessageRoute();
  InstallItemMessageRoutes();
  InstallReplicationRoutes();
}

void RemoveActionMessageRoutes() {
  // This list and the sub types below mirror the installer; a kind added there must be added here,
  // or its route outlives the removal.
  for (GameMessageKind type : {GameMessageKind::kActorCommand, GameMessageKind::kBlockedBySet,
                               GameMessageKind::kBlockedByClear, GameMessageKind::kEnemySpotted,
                               GameMessageKind::kActorDamage, GameMessageKind::kSeenBy, GameMessageKind::kCreepState})
    SetGameMessageRoute(type, nullptr);
  for (int sub : {0, 1, 2, 5}) SetActorCommandRoute(sub, nullptr);
  RemoveThrowMessageRoute();
  RemoveItemMessageRoutes();
  RemoveReplicationRoutes();
}
