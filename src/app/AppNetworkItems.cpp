// Items leaving an actor in a network game: an item thrown out of the
// inventory (the server's word, with its ground object's flight), a client's
// request to drop what its soldier holds, and a knife meeting an actor;
// with them the server's word on stamina and on flying objects.
#include <vector>

#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetState.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "app/AppActorHooks.h"
#include "app/AppMultiPlayerHooks.h"
#include "app/AppObjectServices.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "inventory/pockets/ItemNet.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "objects/ObjectState.h"

namespace {

bool RouteKnifeHit(const GameMessage& m) {
  ApplyKnifePayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

bool RouteItemThrow(const GameMessage& m) {
  ApplyThrowPayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

bool RouteTakeGround(const GameMessage& m) {
  ApplyTakeGroundPayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

bool RouteDropRequest(const GameMessage& m) {
  ApplyDropPayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

}  // namespace

void ConnectItemNetRoutes(bool on) {
  SetGameMessageRoute(GameMessageKind::kKnifeHit, on ? &RouteKnifeHit : nullptr);
  SetGameMessageRoute(GameMessageKind::kItemThrow, on ? &RouteItemThrow : nullptr);
  SetGameMessageRoute(GameMessageKind::kItemThrowRequest, on ? &RouteDropRequest : nullptr);
  SetGameMessageRoute(GameMessageKind::kTakeGroundItem, on ? &RouteTakeGround : nullptr);
  ConnectActorNetState(on);
  if (!on) ForgetLetGoItems();
}

// Sent right after the launch: the object's state is the launch itself.
void AppActorHooks::SendThrow(ZMonster* actor, WorldObject* object, const ItemPlace* place, bool newItem) {
  if (!actor || !object) return;
  ObjectState state;
  state.Capture(*object);
  LaunchRecord record;
  record.start = state.position;
  record.angles = state.angles;
  record.velocity = state.velocity;
  record.spinAxis = state.spinAxis;
  record.spinRate = state.spinRate;
  std::vector<std::uint8_t> payload;
  const GroundItem* ground = AsGroundItem(object);
  if (newItem && ground && ground->GetItem()) {
    // The other machines have no copy of it: it goes whole.
    std::vector<std::uint8_t> form;
    if (!WriteItemNet(ground->GetItem(), form)) {
      LogMessage(4, "Throw message not sent: the new item's network form does not fit");
      return;
    }
    WriteNewItemThrowPayload(payload, actor->GUMID, form, object->m_Id, record);
  } else {
    WriteThrowPayload(payload, actor->GUMID, place, object->m_Id, record);
  }
  SendGameMessage(GameMessageKind::kItemThrow, payload);
}

// The item has left the hands here; it lands when the server's throw of it
// arrives.
void AppActorHooks::SendDropFromHands(ZMonster* actor, Item* item) {
  if (!actor) {
    delete item;
    return;
  }
  std::vector<std::uint8_t> payload;
  WriteDropRequestPayload(payload, actor->GUMID, nullptr);
  SendGameMessage(GameMessageKind::kItemThrowRequest, payload);
  if (item) KeepLetGoItem(actor->GUMID, item);
}

void SendKitThrowRequest(ZMonster* actor, const ItemPlace& place) {
  if (!actor) return;
  std::vector<std::uint8_t> payload;
  WriteDropRequestPayload(payload, actor->GUMID, &place);
  SendGameMessage(GameMessageKind::kItemThrowRequest, payload);
}

void AppActorHooks::SendKnifeHit(ZMonster* actor, const void* record) {
  if (!actor || !record) return;
  std::vector<std::uint8_t> payload;
  WriteKnifePayload(payload, actor->GUMID, *static_cast<const KnifeHitRecord*>(record));
  SendGameMessage(GameMessageKind::kKnifeHit, payload);
}

void AppActorHooks::SendStamina(int gumid, float ph) { ::SendStamina(gumid, ph); }

void AppObjectServices::SendObjectState(WorldObject* object) {
  if (object) ::SendObjectState(*object);
}
