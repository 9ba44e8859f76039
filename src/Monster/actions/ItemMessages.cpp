// Items leaving an actor as messages: a launch from the hands, an item let
// go at the feet, an item used. Each is refused whole (logged) unless the
// sender may speak for the actor and everything named resolves here.
#include <cstring>
#include <vector>

#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/MessageReading.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/ByteCursor.h"
#include "core/SafeList.h"
#include "game/RecorderState.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"
#include "objects/ObjectState.h"

namespace {

using msgread::IsWhole;
using msgread::LiveActorById;
using msgread::Refuse;

// How far, in level units, a launched item may start from the actor's position. It is compared
// squared, so a distance of exactly 3 still passes.
constexpr float kHandReach = 3.0f;
constexpr float kMaxSpeed = 300.0f;

// Wraps one apply function as a route. The verdict of Apply is dropped here: a refused message
// returns true just as an applied one does.
template <bool (*Apply)(const std::uint8_t*, std::size_t, const MessageSender&)>
bool RouteItemMessage(const GameMessage& m) {
  Apply(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

// This machine answers for everybody: the server, or a game being recorded.
bool AnswersForAll() {
  // The client and playback test comes first, so a network client that is also recording does not
  // answer for the others.
  if (IsNetworkClient() || IsPlayingBack()) return false;
  return (IsNetworkServer()) || RecorderStateNow() == 1;
}

}  // namespace

// A null item, an item without a definition and any other family all give false. Only a medikit
// without a positive Speed and with some condition left passes.
bool IsOneUseMedical(const Item* item) {
  const StuffInfo* s = item && item->This && item->Family() == ifStuff ? item->This->Stuff() : nullptr;
  return s && s->StuffKind == skMedikit && !(s->Speed > 0) && item->GetConditionRatio() > 0;
}

// The two ids take the first 8 bytes and the object state fills the rest. ApplyHandLaunchPayload
// relies on that offset, so both must change together.
void WriteHandLaunchPayload(std::vector<std::uint8_t>& out, int gumid, int objectId, const ObjectState& state) {
  ByteSink s(out);
  s.I32(gumid);
  s.I32(objectId);
  state.Write(out);
}

// The state is captured at the moment of the call, so the object must already have its launch
// position and velocity.
void SendHandLaunch(ZMonster& actor, WorldObject& object, int objectId) {
  ObjectState state;
  state.Capture(object);
  std::vector<std::uint8_t> payload;
  WriteHandLaunchPayload(payload, actor.GUMID, objectId, state);
  // A network game's or a local match's send records it too; a recorded
  // single-player game only records it.
  if (IsMultiplayerGame() || IsNetworkSession())
    SendGameMessage(GameMessageKind::kHandItemLaunch, payload);
  else
    RecordGameMessage(WireType(GameMessageKind::kHandItemLaunch), payload);
}

// Everything up to the id check only reads. The actor changes after the last refusal, so a refused
// launch leaves hands and inventory as they were.
bool ApplyHandLaunchPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Launch";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const int objectId = c.I32();
  // This must come before any use of size - 8: the size is unsigned, and a 6-byte message would
  // wrap to a huge length.
  if (c.Failed()) return Refuse(kWhat, "wrong size");
  ObjectState state;
  std::size_t used = 0;
  if (!state.Read(data + 8, size - 8, &used)) return Refuse(kWhat, "no object state");
  // Bytes left over after the state refuse the message too, so the length must match exactly.
  if (used != size - 8) return Refuse(kWhat, "wrong size");
  if (!state.IsPlausible()) return Refuse(kWhat, "a value no object can hold");
  ZMonster* actor = LiveActorById(gumid);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  Item* item = actor->BodyInfo.GetItemInHands();
  if (!item) return Refuse(kWhat, "the actor holds nothing");
  // Squares are compared to spare a root: an item 4 units away gives 16 against 9 and is refused.
  if (LengthSq(state.position - actor->m_Position) > kHandReach * kHandReach)
    return Refuse(kWhat, "the item starts far from the actor");
  if (LengthSq(state.velocity) > kMaxSpeed * kMaxSpeed) return Refuse(kWhat, "faster than any launch");
  WorldObject* armed = IsItemArmed(item, false) ? ItemGroundObject(item) : nullptr;
  SafeList* ground = LevelLists().ground;
  // An armed item may already have its object on the ground list under this very id. That is no
  // clash, so only another object with the id refuses the launch.
  const bool ownId = armed && armed->m_Id == objectId;
  if (objectId < 0 || (!ownId && ground && FindObjectById(*ground, objectId)))
    return Refuse(kWhat, "the object id is taken");

  // The item is taken from the hands before it is dropped, so the actor does not hold it while it
  // also lies in the level.
  actor->BodyInfo.ClearHandsModel();
  actor->BodyInfo.RemoveItem(item);
  WorldObject* object = DropItemAt(actor, item, actor->m_Position, actor->IsOnLocalSide());
  // The item has already left the inventory here, so the message counts as applied even without an
  // object.
  if (!object) return true;
  object->SetNetId(objectId);
  object->UncollidableActor = actor;
  // The received state goes on after the drop, replacing the start at the actor's feet that
  // DropItemAt was given.
  ApplyReceivedState(*object, data + 8, size - 8);
  if (state.active) object->StartFalling();
  return true;
}

void WriteItemUsePayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace& place) {
  ByteSink s(out);
  s.I32(gumid);
  WriteItemPlace(s, place);
}

// The order is decode, find the item, check its kind, pass the use on, then queue it. Each refusal
// returns before anything is sent or queued.
bool ApplyItemUsePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Item use";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const ItemPlace place = ReadItemPlace(c);
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* actor = nullptr;
  Item* item = nullptr;
  if (!FindPlacedItem(gumid, place, sender, kWhat, &actor, &item)) return false;
  ActorHooks& h = ActorNeighbours();
  if (!IsOneUseMedical(item)) return Refuse(kWhat, "not an item used up in one go");
  // Everybody else hears it from here, while the item is still where it was.
  if (AnswersForAll()) h.SendItemUse(actor, item, true);
  // The use goes through the actor's queue.
  actor->m_Queue.UseMedikitOnSelf(item);
  return true;
}

void InstallItemMessageRoutes() {
  SetGameMessageRoute(GameMessageKind::kHandItemLaunch, RouteItemMessage<ApplyHandLaunchPayload>);
  SetGameMessageRoute(GameMessageKind::kItemToGround, RouteItemMessage<ApplyItemToGroundPayload>);
  SetGameMessageRoute(GameMessageKind::kItemUse, RouteItemMessage<ApplyItemUsePayload>);
}

// Must name the same three kinds as InstallItemMessageRoutes, or a route would outlive the
// removal.
void RemoveItemMessageRoutes() {
  for (GameMessageKind type :
       {GameMessageKind::kHandItemLaunch, GameMessageKind::kItemToGround, GameMessageKind::kItemUse})
    SetGameMessageRoute(type, nullptr);
}
