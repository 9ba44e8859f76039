// What the item-using actions share: the grenade throw's record (also the
// payload of the throw message), the launcher's speed, and the handlers of
// the dispatcher's item kinds.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Monster/actions/ActionKind.h"
#include "MultiPlayer/GameMessage.h"
#include "core/MathTypes.h"

class Item;
class ZMonster;
class WorldObject;

// A grenade leaving a hand: where, at what (after the thrower's scatter),
// the flying object's id, its spin and its velocity. 44 bytes on the wire.
struct ThrowRecord {
  Vec3 hand;
  Vec3 target;
  std::int32_t id = -1;
  float spin = 0;
  Vec3 velocity;

  static constexpr std::size_t kWireSize = 44;
  // Little-endian, field by field.
  void Write(std::vector<std::uint8_t>& out) const;
  // False (logged) when short, a value is not finite, the spin or speed is
  // beyond any throw.
  bool Read(const std::uint8_t* data, std::size_t size);
};

// Message 33, the grenade throw: thrower GUMID, then the throw record. The
// receiver refuses whole a sender who may not speak for the thrower, a
// thrower without a grenade in hands, a hand more than 3 from the thrower,
// an object id in use by anything but that grenade. True when thrown.
struct MessageSender;
void WriteGrenadeThrowPayload(std::vector<std::uint8_t>& out, int gumid, const ThrowRecord& record);
bool ApplyGrenadeThrowPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// The throw as it left the thrower's hands, to the other machines (and the
// recording): they release their copy's grenade with the same record.
void SendGrenadeThrow(const ZMonster& thrower, const ThrowRecord& record);
void InstallThrowMessageRoute();
void RemoveThrowMessageRoute();

// Message 41, an item launched from the hands: launcher GUMID, the ground
// object id, the object's state. Refused whole like the throw above, and
// for a speed above 300.
// Message 52, an item used: user GUMID, the packed place of the item (a
// one-use medical item with something left in it). Message 51 (an item let
// go at the actor's feet) is read by the actors' own code.
struct ItemPlace;
struct ObjectState;
void WriteHandLaunchPayload(std::vector<std::uint8_t>& out, int gumid, int objectId, const ObjectState& state);
bool ApplyHandLaunchPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// The machine that threw the actor's hands item at someone tells everybody
// (or the recording) where its ground object flies, as it flies now; the
// other machines' copies still hold the item and let go of it.
void SendHandLaunch(ZMonster& actor, WorldObject& object, int objectId);
void WriteItemUsePayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace& place);
bool ApplyItemUsePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// A medical item used up in one go: a medikit that heals nothing over time.
bool IsOneUseMedical(const Item* item);
// The receivers of 41, 51 and 52.
void InstallItemMessageRoutes();
void RemoveItemMessageRoutes();

// The actor's side is played by the computer.
bool IsBotSideActor(const ZMonster* actor);
// The muzzle speed of the launcher of an item in hands (its under-barrel
// add-on or itself as a launcher weapon): 76 for an empty add-on, 0 for an
// empty launcher, -1 for no launcher; the launcher item in *launcher.
float LauncherSpeed(const Item* item, Item** launcher);

// Drops every queued node of the kind that has not started running (the
// head runs on).
void RemoveUnstartedKind(ZMonster& actor, ActionKind kind);

// The handlers of the throw, launch, reload, weapon-check and put-down kinds
// (and, through the two below, of picking up, first aid and mines).
void InstallItemActionHandlers();
void InstallFirstAidHandlers();
void InstallMineActionHandlers();
void InstallWeaponHandlingHandlers();
// Talk and the behaviour graph's nodes (31, 33, 34); pocket transfers and
// deferred commands (36, 37).
void InstallTalkActionHandlers();
void InstallDeferredActionHandlers();
// A grenade or mine of the local side makes a noise where it leaves the
// hands; sides neutral to the actor with a member within 8 of `at` turn on it.
// A disarmed trip wire: the mine item becomes the first string template of
// the item tables again and its tied grenade is handed back (null for any
// other mine or a wire without one).
Item* UntieStringMine(Item* mine);
void TurnNeutralsHostile(ZMonster& actor, const Vec3& noiseAt, const Vec3& at);
