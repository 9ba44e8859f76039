/*
 * Carries single pocket changes between machines in both directions. SendItemMoved filters a local
 * change, turns the pocket into a place that means the same elsewhere and sends the payload; Route
 * hands a received one to ApplyItemMovedPayload, which looks up the same place and repeats the
 * change. PocketPlace and PlacePocket are each other's inverse and must keep the same numbering.
 * The two directions share g_applying, which is set around the pocket calls of a received change.
 */
#include "inventory/pockets/ItemMoved.h"

#include <string>

#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/MessageReading.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "game/GameModes.h"
#include "inventory/pockets/ItemNet.h"
#include "inventory/pockets/PocketAnswers.h"
#include "inventory/pockets/PocketSet.h"
#include "items/Item.h"

namespace {

using msgread::IsWhole;
using msgread::LiveActorById;
using msgread::Refuse;

constexpr const char* kWhat = "Item-moved";

// A received change being applied: the pockets' own Put must not send it back.
bool g_applying = false;

bool IsArmed(const Item* item) { return item && item->Grenade && item->Grenade->Armed; }

// Looks at the items lying directly in the pocket, not at what they contain.
bool HoldsArmed(const PocketData& pocket) {
  for (const Item* i = pocket.m_Items; i; i = i->next)
    if (IsArmed(i)) return true;
  return false;
}

// Head, hands, back and the pins: what others see of the actor.
bool IsSeenType(int type) { return type == 3 || type == 5 || type == 9 || type == 12 || type == 13 || type == 14; }

// Numbers run through the pockets first and then the pins, so with 12 pockets the second pin is
// 13. The result is -1 when the pocket belongs to another set.
int IndexIn(const PocketSet& set, const PocketData* pocket) {
  for (int k = 0; k < set.PocketCount() + set.PinCount(); ++k)
    if (FindPlacePocket(set, k) == pocket) return k;
  return -1;
}

// The place of a cell of a pocket of the actor's doll or of a container
// pinned on it.
bool PocketPlace(const PocketSet& doll, const PocketData& pocket, int x, int y, ItemPlace* out) {
  // A pocket of the doll itself gets container number 0, which PlacePocket reads as "no
  // container".
  const int k = IndexIn(doll, &pocket);
  if (k >= 0) {
    *out = ItemPlace{k, x, y, 0, 0, 0};
    return true;
  }
  // For a pocket inside a pinned container, the first number counts within that container and the
  // fourth names the pin. With 12 doll pockets, pocket 2 of the container on pin 1 becomes pocket
  // 2, container pocket 13, plus the container's own cell.
  for (int p = 0; p < doll.PinCount(); ++p) {
    const PinPocket* pin = doll.Pin(p);
    const PocketSet* nested = pin->Nested();
    const int j = nested ? IndexIn(*nested, &pocket) : -1;
    if (j >= 0) {
      *out = ItemPlace{j, x, y, doll.PocketCount() + p, pin->m_Items->CellX, pin->m_Items->CellY};
      return true;
    }
  }
  return false;
}

PocketData* PlacePocket(const PocketSet& doll, const ItemPlace& place) {
  const PocketSet* where = &doll;
  // The container is found by its cell in the holding pocket. An empty cell, or an item there
  // without pockets, ends in null, and the caller refuses the message.
  if (place.containerPocket > 0) {
    const PocketData* holder = FindPlacePocket(doll, place.containerPocket);
    const Item* container = nullptr;
    for (const Item* i = holder ? holder->m_Items : nullptr; i; i = i->next)
      if (i->CellX == place.containerX && i->CellY == place.containerY) container = i;
    where = container ? container->Stuff : nullptr;
    if (!where) return nullptr;
  }
  return FindPlacePocket(*where, place.pocket);
}

bool Route(const GameMessage& m) {
  const MessageSender sender = SenderOf(m);
  // A refused message still counts as handled, but it is neither passed on nor recorded.
  if (!ApplyItemMovedPayload(m.payload.data(), m.payload.size(), sender)) return true;
  ByteCursor c(m.payload.data(), m.payload.size());
  // The server passes a player's change on to the players other than the
  // actor's own and the sender, and records it.
  if (ZMonster* actor = LiveActorById(c.I32())) PassOnAndRecord(m, actor->SideIndex);
  return true;
}

}  // namespace

bool WriteItemMovedPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace& place, const Item* item) {
  // The payload is built aside and appended at the end, so an item that fails halfway leaves no
  // partial bytes in the output.
  std::vector<std::uint8_t> bytes;
  ByteSink s(bytes);
  s.I32(gumid);
  WriteItemPlace(s, place);
  s.U8(item ? 1 : 0);
  if (item && !WriteItemNet(item, bytes)) return false;
  out.insert(out.end(), bytes.begin(), bytes.end());
  return true;
}

bool ApplyItemMovedPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const ItemPlace place = ReadItemPlace(c);
  const int present = c.U8();
  // One check covers the reads above, and it must come before their values are used.
  if (c.Failed()) return Refuse(kWhat, "wrong size");
  if (present > 1) return Refuse(kWhat, "bad flag");
  // A removal ends with the flag, so its length can be checked here. An arriving item's length is
  // known only after it has been read.
  if (!present && !IsWhole(c, kWhat)) return false;
  ZMonster* actor = LiveActorById(gumid);
  if (!actor) return Refuse(kWhat, "unknown actor");
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  if (!actor->Inventory) return Refuse(kWhat, "the actor carries no pockets");
  PocketData* pocket = PlacePocket(*actor->Inventory, place);
  if (!pocket) return Refuse(kWhat, "no pocket at the place");
  if (!present) {
    Item* gone = nullptr;
    for (Item* i = pocket->m_Items; i; i = i->next)
      if (i->CellX == place.x && i->CellY == place.y) gone = i;
    if (!gone) return Refuse(kWhat, "no item at the place");
    // The flag must be up during the removal, or the pocket's own notice would send the change
    // back. The item is deleted after the pocket has let go of it.
    g_applying = true;
    pocket->RemoveItem(gone);
    g_applying = false;
    delete gone;
    return true;
  }
  std::size_t used = 0;
  std::string why;
  // The pocket's type goes along because an item on a belt pin gets its inner pockets according to
  // that pin.
  Item* item = ReadItemNet(data + c.Pos(), size - c.Pos(), &used, pocket->m_Type, &why);
  if (!item) {
    LogMessage(4, "%s message refused: %s", kWhat, why.c_str());
    return false;
  }
  // The item must use up the rest exactly: if 40 bytes remain and it took 38, the message is
  // refused.
  if (used != size - c.Pos()) {
    delete item;
    return Refuse(kWhat, "wrong size");
  }
  // Tested before anything is taken out, so a refusal here leaves the pocket as it was.
  if (pocket->TestPlace(item, place.x, place.y) == PlaceTest::kRefused) {
    delete item;
    return Refuse(kWhat, "the pocket does not take the item there");
  }
  // Whatever lies in the way goes; each pass frees at least one item.
  g_applying = true;
  bool placed = false;
  // PlaceItem returns the item itself once it lies in the pocket, or another item that blocks it.
  // The 257 passes allow 256 removals and one last placing; null or a blocker that cannot be
  // removed ends the loop.
  for (int pass = 0; pass <= 256 && !placed; ++pass) {
    Item* r = pocket->PlaceItem(item, place.x, place.y, false);
    if (r == item) {
      placed = true;
    } else if (r && pocket->RemoveItem(r)) {
      delete r;
    } else {
      break;
    }
  }
  g_applying = false;
  // An item that was not placed still belongs to this function and is deleted here.
  if (!placed) {
    delete item;
    return Refuse(kWhat, "the item does not fit");
  }
  return true;
}

void SendItemMoved(const PocketData& pocket, const Item* item, int x, int y) {
  if (g_applying || !gMultiPlayer || gMultiPlayer->m_MatchPhase != 2) return;
  ZMonster* actor = pocket.OwnerActor();
  if (!actor || !actor->Inventory || actor->m_Queue.IsPlanningOrders() || !IsControlledHere(actor)) return;
  // A take or a throw tells this change in its own message.
  if (actor->m_Carried.PocketsQuiet) return;
  // After a removal the item is null, so what counts is whether something armed remains in the
  // pocket. An armed explosive passes both tests below, even in an unrecorded single-player game
  // and in a pocket others do not see.
  const bool armed = IsArmed(item) || HoldsArmed(pocket);
  if (!IsMultiplayerGame() && !gMultiPlayer->Hooks().IsRecording() && !armed) return;
  if (!IsSeenType(pocket.m_Type) && !armed) return;
  ItemPlace place;
  // An item still in the pockets is located by itself; the x and y passed in serve a removal, when
  // no item is left to look for.
  const bool found =
      item ? GetItemPlace(*actor->Inventory, item, &place) : PocketPlace(*actor->Inventory, pocket, x, y, &place);
  if (!found) return;
  std::vector<std::uint8_t> payload;
  if (!WriteItemMovedPayload(payload, actor->GUMID, place, item)) {
    LogMessage(4, "Item-moved message not sent: the item's network form does not fit");
    return;
  }
  SendGameMessage(GameMessageKind::kItemMoved, payload);
}

void InstallItemMovedRoute() { SetGameMessageRoute(GameMessageKind::kItemMoved, Route); }
void RemoveItemMovedRoute() { SetGameMessageRoute(GameMessageKind::kItemMoved, nullptr); }
