// What the server keeps in step besides actions: an actor's stamina when it
// crosses one of its marks (actor command 4) and the flight of world objects
// (message 43). Only the server's word is taken; a client never sends either.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

class WorldObject;
struct MessageSender;

// Actor command 4: the actor's GUMID and its stamina.
inline constexpr int kStaminaCommand = 4;
// The server sends it to everybody, never run here: this machine set it.
// A recording does not keep it (its playback counts stamina itself).
void SendStamina(int gumid, float ph);
// 12/4: actor, float; from the server (or a recording), a finite value
// within ten times the actor's full stamina either way.
bool ApplyStaminaCommand(const std::uint8_t* data, std::size_t size, const MessageSender& sender);

// Message 43: the object's id, then its state's wire form.
bool WriteObjectStatePayload(std::vector<std::uint8_t>& out, const WorldObject& object);
void SendObjectState(const WorldObject& object);
// The object is found by id among the ground objects, the sides' members and
// the level's objects, and launched with the state. Refused (logged) from a
// client, for an unknown id, or a state that is not plausible.
bool ApplyObjectStatePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// The object a message's id names, searched in that order; null for none.
WorldObject* FindNetworkObject(int id);

// Routes of 12/4 and 43 (on) or none (off).
void ConnectActorNetState(bool on);
