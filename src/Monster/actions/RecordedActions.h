// The actors' part of a gameplay recording: each replicated head action
// noted as it starts (with the actor's place), replaced or finished, and
// the same records played back onto the actors.
#pragma once
#include <cstddef>
#include <cstdint>

class ZMonster;
struct DeathRecord;
struct QueuedAction;

// While recording: the actor's head as the dispatcher is about to run it.
void RecordQueuedActions(ZMonster& actor);
// A recording stops: the actor's head, when no update has recorded it yet.
void RecordWaitingHead(ZMonster& actor);
// While recording: the actor's head finished.
void RecordActionFinished(ZMonster& actor);
// The actor's note of its recorded head goes (the actor is released).
void FreeRecordedAction(const ZMonster& actor);
// Every actor's note goes (a recording starts).
void ForgetRecordedActions();

// Plays a record of kind 3, 4, 5 or 9 (the kind byte first); false when
// its actor is gone or the record cannot be read.
bool PlayActorRecord(const std::uint8_t* data, std::size_t size);
// Why such a record cannot be played; null when it can.
const char* CheckActorRecord(int kind, const std::uint8_t* data, std::size_t size);

// The health message (actor, hp, ph, legs damaged): made where hits are
// decided (the server, or a recording machine that is no client) and sent
// to everybody and to the recording.
void SendActorHealth(const ZMonster& actor, float hp, float ph, bool legsDamaged);
// The death message (actor, kill record), made where the death was posted:
// a playback never posts deaths of its own, so without it the dead stand up.
void SendActorDeath(const ZMonster& actor, const DeathRecord& record);
// Their routes on the machines that apply them (clients, playback).
void InstallHealthAndDeathRoutes(bool on);
