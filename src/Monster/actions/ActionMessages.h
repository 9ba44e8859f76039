// The actors' game messages that the action code sends and reads: actor
// commands (stun, step aside, lie down), blocking and its release, a
// sighting for the watcher's player, adrenaline changes and the creeping
// gait. Payloads are little-endian, field by field. A received message is
// checked whole before anything moves: a sender who may not speak for the
// actor, an actor that does not resolve, a value out of range refuse it
// (logged).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "MultiPlayer/GameMessage.h"
#include "core/MathTypes.h"

class ZMonster;
struct MessageSender;

// ---- receivers ----
// 12/0 stun: actor, seconds (0..60, or -1: the actor's own stun time),
// clear-after byte 0/1; the actor is played here.
bool ApplyStunCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// 12/1 step aside: walker, blocker, point; the blocker is played here and
// the point lies within 5 of it.
bool ApplyStepAsideCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// 12/5 lie down: actor (stunned).
bool ApplyLieDownCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// 12/2 seen flag: actor, byte; from the server, for this machine's side.
bool ApplySeenFlagCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// 47 spotter: spotter (-1 none), actor; from the server: the actor's
// spotter for this machine's side.
bool ApplySpotterMessage(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// 28 sighting: watcher, seen (-1 none), flags 1..15, 3 bytes padding; from the server.
bool ApplySightingPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// 42 adrenaline: actor, cause 1..4, amount (|amount| <= 100); from the server.
bool ApplyAdrenalinePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// 50 creeping: actor, on 0/1, 3 bytes padding; from the actor's player or the server.
bool ApplyCreepPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);

// ---- writers ----
void WriteStunPayload(std::vector<std::uint8_t>& out, int gumid, float seconds, bool clearAfter);
void WriteStepAsidePayload(std::vector<std::uint8_t>& out, int walker, int blocker, const Vec3& point);
void WriteSightingPayload(std::vector<std::uint8_t>& out, int watcher, int seen, int flags);
void WriteAdrenalinePayload(std::vector<std::uint8_t>& out, int gumid, int cause, float amount);
void WriteCreepPayload(std::vector<std::uint8_t>& out, int gumid, bool on);
// A whole actor command: sub-type, size, the sub-payload.
void WriteActorCommand(std::vector<std::uint8_t>& out, int subType, const std::vector<std::uint8_t>& payload);

// ---- senders ----
// The server (or a recording) tells everybody an adrenaline change.
void SendAdrenalineChange(const ZMonster* actor, int cause, float amount);
// The creeping gait, to everybody (or the recording).
void SendCreepState(const ZMonster* actor, bool on);
// The sighting, to the watcher's player (this machine's own comes back
// through the queue).
void SendSightingMessage(int side, const std::uint8_t* payload, int size);
// Blocking and release, to the players of the two sides (64: none).
void SendBlockingMessage(int sideA, int sideB, const ZMonster* walker, const ZMonster* blocker, float duration);
void SendReleaseMessage(int sideA, int sideB, const ZMonster* walker, const ZMonster* blocker, bool removeActions,
                        bool force);

// Registers the receivers of types 12, 13, 14, 19, 24-26, 28, 33, 41, 42, 46, 47, 50, 51, 52 and of
// actor commands 0, 1, 2 and 5; Remove takes them out again.
void InstallActionMessageRoutes();
void RemoveActionMessageRoutes();
