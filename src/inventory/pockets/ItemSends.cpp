// The actors' item messages that name an item by its place in the pockets:
// an item let go at the feet (51) and an item used (52). A player asks
// player 0, whose machine (this one in a game of one) applies the message
// and, as the server or while recording, tells everybody.
#include <vector>

#include "Monster/actions/ItemActions.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/Log.h"
#include "inventory/pockets/PocketAnswers.h"

namespace {

void SendPlaced(GameMessageKind type, const std::vector<std::uint8_t>& payload, bool toAll) {
  if (!gMultiPlayer) {
    LogMessage(4, "Game message %d not sent: no side table", WireType(type));
    return;
  }
  if (toAll) {
    SendGameMessage(type, payload);
    return;
  }
  const int side = gMultiPlayer->FindSideByPlayer(0);
  if (side == kNoSide) {
    LogMessage(4, "Game message %d not sent: no side of player 0", WireType(type));
    return;
  }
  SendGameMessageTo({side}, type, payload, false);
}

bool PlaceOf(ZMonster* actor, Item* item, ItemPlace* place, const char* what) {
  if (actor && item && actor->Inventory && GetItemPlace(*actor->Inventory, item, place)) return true;
  LogMessage(4, "%s message not sent: the item is not in the actor's pockets", what);
  return false;
}

}  // namespace

void SendItemToGroundByPlace(ZMonster* actor, Item* item, int objectId) {
  ItemPlace place;
  if (!PlaceOf(actor, item, &place, "Item-to-ground")) return;
  std::vector<std::uint8_t> payload;
  WriteItemToGroundPayload(payload, actor->GUMID, place, objectId);
  // Only the one who gives the id speaks to everybody.
  SendPlaced(GameMessageKind::kItemToGround, payload, objectId != -1);
}

void SendItemUseByPlace(ZMonster* actor, Item* item, bool toAll) {
  ItemPlace place;
  if (!PlaceOf(actor, item, &place, "Item-use")) return;
  std::vector<std::uint8_t> payload;
  WriteItemUsePayload(payload, actor->GUMID, place);
  SendPlaced(GameMessageKind::kItemUse, payload, toAll);
}
