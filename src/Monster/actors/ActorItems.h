// What moves between an actor and the world: the launch of a thrown or
// dropped item, the hit of a throwing knife, the knives stuck in an actor,
// and the network messages that carry them (checked before anything moves).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/MathTypes.h"

class ByteCursor;
class ByteSink;
class Item;
class WorldObject;
class ZMonster;
struct ObjectState;

// How a thrown item leaves: start point, orientation angles, velocity, spin
// axis and rate, and the flag (always 1 for a launch).
struct LaunchRecord {
  Vec3 start;
  Vec3 angles;
  Vec3 velocity;
  Vec3 spinAxis;
  float spinRate = 0;
  std::uint8_t flag = 1;

  static constexpr std::size_t kWireSize = 53;
  // Little-endian, field by field.
  void Write(std::vector<std::uint8_t>& out) const;
  // One record from the front of data; false (logged) when too short, when
  // the flag is not 1, or when a value is not one an object can hold.
  bool Read(const std::uint8_t* data, std::size_t size);
  ObjectState ToState() const;
};

// A throwing knife meeting an actor: the seed of the hit, the angle between
// the knife's axis and its flight, the knife object, its speed and where it
// entered (speed and point are 0 for a knife that hits without sticking).
struct KnifeHitRecord {
  std::int32_t seed = 0;
  float angle = 0;
  std::int32_t knifeId = -1;
  float speed = 0;
  Vec3 point;

  static constexpr std::size_t kWireSize = 28;
  void Write(std::vector<std::uint8_t>& out) const;
  // False (logged) when too short, the angle is outside 0..pi, the speed is
  // negative or beyond any throw, or the point is not one an object can hold.
  bool Read(const std::uint8_t* data, std::size_t size);
  // Angles below a quarter turn stick; exactly a quarter turn (within float
  // rounding) and from a half turn up hit without sticking.
  bool Sticks() const;
};

// A knife in an actor's `Knives` list: the object, the bone it hangs on and
// its matrix in that bone's frame.
struct StuckKnife {
  WorldObject* object = nullptr;
  int bone = -1;
  Matrix4 relative = Matrix4::Identity();
};

// The object's rotation with its position as the translation row (the
// object keeps the two apart).
Matrix4 PlacedMatrix(const WorldObject& object);
// Moves and turns the object to a placed matrix (rotation and translation).
void PlaceByMatrix(WorldObject& object, const Matrix4& placed);

// Frees the actor's knife list with the knives in it (the actor goes).
void FreeStuckKnives(ZMonster* actor);

// Where a received message came from: the server (the only source a client
// takes actor messages from) or, on the server, a client playing one side.
struct MessageSender {
  bool fromServer = false;
  int side = -1;  // the sender's side index on the server
  // Dispatched on this machine (player -1): speaks for every actor.
  bool local = false;
};

// The address of an item in an actor's pockets: the pocket's number, the
// item's cell and, for an item inside a worn container (a vest pocket), the
// actor's pocket that holds the container and the container's cell
// (container pocket 0: none). Cells are 0..15; messages pack it into 3 or 4
// bytes.
struct ItemPlace {
  int pocket = 0;
  int x = 0, y = 0;
  int containerPocket = 0;
  int containerX = 0, containerY = 0;
};
// The packed place of a message (3 bytes, 4 with a container).
void WriteItemPlace(ByteSink& s, const ItemPlace& place);
ItemPlace ReadItemPlace(ByteCursor& c);

// Whether a message about the actor may come from that sender: a client takes
// it from the server only; the server only from the player of the actor's side.
// A refusal is logged with `what`.
bool IsSenderAllowed(const MessageSender& sender, const ZMonster* actor, const char* what);
// The live actor a message names, when the sender may speak for it, and the
// item at the place in its pockets; false (logged with `what`) otherwise.
bool FindPlacedItem(int gumid, const ItemPlace& place, const MessageSender& sender, const char* what, ZMonster** actor,
                    Item** item);

// Received payloads, each refused whole (logged, nothing changes) when the
// sender may not speak for the actor, an actor or object does not resolve,
// or a value is out of range. True when applied.
//   death: actor GUMID, seed, killer GUMID (-1 none), damage kind 0..12
bool ApplyDeathPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
//   health: actor GUMID, HP, PH, legs byte; values finite and within the
//   actor's ceilings (a peer cannot raise an actor above its maximum)
bool ApplyHealthPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
//   knife hit: actor GUMID, then the knife record
bool ApplyKnifePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
//   throw: actor GUMID, an item byte (1: the packed place where the actor
//   carried the item follows; 2: the network form of a new item follows),
//   object id, then the launch record. Byte 0: the item is the one the actor
//   carries with that object, or the item in its hands; a dead actor's
//   throws (his kit) name their place or bring their item.
bool ApplyThrowPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// A client's drop request has taken the item out of the actor's hands here:
// it is kept (owned) until the server's throw of it arrives, the latest one
// per actor. Forget frees whatever is still kept (the session ends).
void KeepLetGoItem(int gumid, Item* item);
void ForgetLetGoItems();
//   drop request: actor GUMID, an item byte (1: a packed place follows).
//   The server drops what a living actor holds, or throws out the item at
//   the place of a dead one (a client's fallen soldier's kit); refused on a
//   client and during playback.
bool ApplyDropPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
//   item to the ground (a scripted gift announced, a grenade let go): actor
//   GUMID, the packed place of an item it carries, ground object id. A
//   client sends -1 and the server gives the id; from the server the id is
//   one no ground object uses yet.
bool ApplyItemToGroundPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
//   take (the server's word to a client): actor GUMID, ground object id.
//   The ground item goes where the actor's own pick-up would put it (the
//   server has emptied full hands with a throw first); refused on the server
//   and during playback, for a ground object not here and for no room.
bool ApplyTakeGroundPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
// After a network take, the picker's own player holds the item on the cursor,
// as alone: it leaves the hands the ordinary way, so the other machines hear
// of the change. Not for a computer's man nor during playback; false when the
// item is not in the actor's hands.
bool LiftTakenItemOntoCursor(ZMonster& actor, Item* item);
//   blocking: walker GUMID, blocker GUMID, duration 0..60 s
bool ApplyBlockingPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);
//   release: walker GUMID, blocker GUMID, remove-actions byte, force byte
bool ApplyReleasePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender);

// Each payload's writer, for the senders and the tests.
void WriteDeathPayload(std::vector<std::uint8_t>& out, int gumid, std::int32_t seed, int killer, int kind);
void WriteHealthPayload(std::vector<std::uint8_t>& out, int gumid, float hp, float ph, bool legs);
void WriteKnifePayload(std::vector<std::uint8_t>& out, int gumid, const KnifeHitRecord& record);
// A null place: the item the actor holds (or carries with the object).
void WriteThrowPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace* place, int objectId,
                       const LaunchRecord& record);
// A new item (one the actor never carried): its network form goes along.
void WriteNewItemThrowPayload(std::vector<std::uint8_t>& out, int gumid, const std::vector<std::uint8_t>& itemForm,
                              int objectId, const LaunchRecord& record);
void WriteDropRequestPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace* place);
void WriteItemToGroundPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace& place, int objectId);
void WriteTakeGroundPayload(std::vector<std::uint8_t>& out, int gumid, int objectId);
void WriteBlockingPayload(std::vector<std::uint8_t>& out, int walker, int blocker, float duration);
void WriteReleasePayload(std::vector<std::uint8_t>& out, int walker, int blocker, bool removeActions, bool force);
