// Actor messages from peers. Every value is checked before anything moves:
// a message from a player who may not speak for the actor, naming an actor
// or object that does not exist, or carrying values out of range is refused
// whole and logged.
#include <cmath>
#include <map>
#include <memory>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actors/ActorBlocking.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/MessageReading.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "game/RecorderState.h"
#include "items/Item.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

constexpr float kMaxBlockSeconds = 60.0f;

using msgread::IsWhole;
using msgread::LiveActorById;
using msgread::Refuse;

// The ceiling a received value may reach: the record's own, at least 1.
float Ceiling(float v) { return std::isfinite(v) && v > 1 ? v : 1.0f; }
// How far below 0 a health message's stamina may go, in ceilings.
constexpr float kStaminaFloorFactor = 10.0f;

std::map<int, std::unique_ptr<Item>>& LetGoItems() {
  static std::map<int, std::unique_ptr<Item>> items;
  return items;
}

}  // namespace

void KeepLetGoItem(int gumid, Item* item) {
  std::unique_ptr<Item>& slot = LetGoItems()[gumid];
  if (slot)
    LogMessage(4, "Drop: actor %d let go again before the server answered; the earlier item is forgotten", gumid);
  slot.reset(item);
}

void ForgetLetGoItems() { LetGoItems().clear(); }

// The packed place: pocket, cell x * 16 + cell y, container pocket and, when
// that is not 0, the container's cell the same way.
void WriteItemPlace(ByteSink& s, const ItemPlace& p) {
  auto cell = [](int x, int y) { return std::uint8_t((x & 15) << 4 | (y & 15)); };
  s.U8(std::uint8_t(p.pocket));
  s.U8(cell(p.x, p.y));
  s.U8(std::uint8_t(p.containerPocket));
  if (p.containerPocket) s.U8(cell(p.containerX, p.containerY));
}

ItemPlace ReadItemPlace(ByteCursor& c) {
  ItemPlace p;
  p.pocket = c.U8();
  const int cell = c.U8();
  p.x = cell >> 4, p.y = cell & 15;
  p.containerPocket = c.U8();
  if (p.containerPocket) {
    const int container = c.U8();
    p.containerX = container >> 4, p.containerY = container & 15;
  }
  return p;
}

bool IsSenderAllowed(const MessageSender& sender, const ZMonster* actor, const char* what) {
  if (!actor) return Refuse(what, "unknown actor");
  if (sender.local) return true;
  const NetworkRole mode = CurrentNetworkRole();
  if (mode == NetworkRole::Server) {
    if (sender.fromServer || sender.side < 0 || sender.side != actor->SideIndex)
      return Refuse(what, "the sender does not play the actor's side");
    return true;
  }
  // A client, a local game replaying a recording: the server's word only.
  if (!sender.fromServer) return Refuse(what, "not from the server");
  return true;
}

bool FindPlacedItem(int gumid, const ItemPlace& place, const MessageSender& sender, const char* what, ZMonster** actor,
                    Item** item) {
  ZMonster* a = LiveActorById(gumid);
  if (!IsSenderAllowed(sender, a, what)) return false;
  Item* found = a->Inventory ? ActorNeighbours().FindPlaceItem(a->Inventory, place) : nullptr;
  if (!found) return Refuse(what, "no item at the place");
  *actor = a;
  *item = found;
  return true;
}

// ---- writers ----

void WriteDeathPayload(std::vector<std::uint8_t>& out, int gumid, std::int32_t seed, int killer, int kind) {
  ByteSink s(out);
  s.I32(gumid);
  s.I32(seed);
  s.I32(killer);
  s.I32(kind);
}

void WriteHealthPayload(std::vector<std::uint8_t>& out, int gumid, float hp, float ph, bool legs) {
  ByteSink s(out);
  s.I32(gumid);
  s.F32(hp);
  s.F32(ph);
  s.U8(legs ? 1 : 0);
}

void WriteKnifePayload(std::vector<std::uint8_t>& out, int gumid, const KnifeHitRecord& record) {
  ByteSink(out).I32(gumid);
  record.Write(out);
}

void WriteThrowPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace* place, int objectId,
                       const LaunchRecord& record) {
  ByteSink s(out);
  s.I32(gumid);
  s.U8(place ? 1 : 0);
  if (place) WriteItemPlace(s, *place);
  s.I32(objectId);
  record.Write(out);
}

void WriteNewItemThrowPayload(std::vector<std::uint8_t>& out, int gumid, const std::vector<std::uint8_t>& itemForm,
                              int objectId, const LaunchRecord& record) {
  ByteSink s(out);
  s.I32(gumid);
  s.U8(2);
  out.insert(out.end(), itemForm.begin(), itemForm.end());
  s.I32(objectId);
  record.Write(out);
}

void WriteDropRequestPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace* place) {
  ByteSink s(out);
  s.I32(gumid);
  s.U8(place ? 1 : 0);
  if (place) WriteItemPlace(s, *place);
}

void WriteItemToGroundPayload(std::vector<std::uint8_t>& out, int gumid, const ItemPlace& place, int objectId) {
  ByteSink s(out);
  s.I32(gumid);
  WriteItemPlace(s, place);
  s.I32(objectId);
}

void WriteTakeGroundPayload(std::vector<std::uint8_t>& out, int gumid, int objectId) {
  ByteSink s(out);
  s.I32(gumid);
  s.I32(objectId);
}

void WriteBlockingPayload(std::vector<std::uint8_t>& out, int walker, int blocker, float duration) {
  ByteSink s(out);
  s.I32(walker);
  s.I32(blocker);
  s.F32(duration);
}

void WriteReleasePayload(std::vector<std::uint8_t>& out, int walker, int blocker, bool removeActions, bool force) {
  ByteSink s(out);
  s.I32(walker);
  s.I32(blocker);
  s.U8(removeActions ? 1 : 0);
  s.U8(force ? 1 : 0);
}

// ---- appliers ----

bool ApplyDeathPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Death";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  DeathRecord record;
  record.seed = c.I32();
  record.killer = c.I32();
  record.kind = c.I32();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* actor = LiveActorById(gumid);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  if (record.kind < 0 || record.kind >= kDamageKinds) return Refuse(kWhat, "damage kind outside 0..12");
  if (record.killer != -1 && !FindMonsterByGUMID(record.killer, true)) return Refuse(kWhat, "unknown killer");
  actor->Die(&record);
  return true;
}

bool ApplyHealthPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Health";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const float hp = c.F32();
  const float ph = c.F32();
  const std::uint8_t legs = c.U8();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* actor = LiveActorById(gumid);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  ::BodyInfo& body = actor->BodyInfo;
  if (!std::isfinite(hp) || !std::isfinite(ph) || legs > 1) return Refuse(kWhat, "values not finite");
  // Stamina goes below 0 while an actor is knocked down (a hit's shock): it
  // is refused only far beyond anything a hit takes.
  if (hp > Ceiling(body.InitHP) || ph < -kStaminaFloorFactor * Ceiling(body.InitPH) || ph > Ceiling(body.InitPH))
    return Refuse(kWhat, "beyond the actor's ceilings");
  body.HP = hp;
  body.PH = ph;
  body.m_LegsDamaged = legs != 0;
  return true;
}

bool ApplyKnifePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Knife hit";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  if (c.Failed() || size != 4 + KnifeHitRecord::kWireSize) return Refuse(kWhat, "wrong size");
  KnifeHitRecord record;
  if (!record.Read(data + 4, size - 4)) return false;
  ZMonster* actor = FindMonsterByGUMID(gumid, true);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  SafeList* ground = LevelLists().ground;
  if (!ground || !FindObjectById(*ground, record.knifeId)) return Refuse(kWhat, "unknown knife");
  // A knife that only glanced off stays with the physics.
  if (record.Sticks()) actor->m_Carried.ApplyKnifeHit(record);
  return true;
}

namespace {

// The "item named" byte of a drop request and, when it is 1, the place that
// follows: false for another value.
bool ReadNamedPlace(ByteCursor& c, ItemPlace* place, bool* named, const char* what) {
  const std::uint8_t flag = c.U8();
  if (flag > 1) return Refuse(what, "an item byte other than 0 or 1");
  *named = flag == 1;
  if (*named) *place = ReadItemPlace(c);
  return true;
}

// The item carried at the place, taken out of the actor's pockets.
Item* TakeOutPlacedItem(ZMonster& actor, const ItemPlace& place) {
  Item* item = actor.Inventory ? ActorNeighbours().FindPlaceItem(actor.Inventory, place) : nullptr;
  if (!item) return nullptr;
  if (item == actor.BodyInfo.GetItemInHands()) actor.BodyInfo.ClearHandsModel();
  actor.BodyInfo.RemoveItem(item);
  return item;
}

}  // namespace

bool ApplyThrowPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Throw";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const std::uint8_t itemByte = c.U8();
  if (c.Failed()) return Refuse(kWhat, "wrong size");
  ItemPlace place;
  if (itemByte == 1) place = ReadItemPlace(c);
  if (itemByte > 2) return Refuse(kWhat, "an item byte other than 0, 1 or 2");
  // A new item's form runs up to the id and the launch record.
  std::unique_ptr<Item> made;
  if (itemByte == 2) {
    constexpr std::size_t kTail = 4 + LaunchRecord::kWireSize;
    if (c.Failed() || c.Left() <= kTail) return Refuse(kWhat, "wrong size");
    const std::size_t formSize = c.Left() - kTail;
    std::size_t used = 0;
    made.reset(ActorNeighbours().ReadItemForm(data + c.Pos(), formSize, &used));
    if (!made) return Refuse(kWhat, "the new item's form is refused");
    if (used != formSize) return Refuse(kWhat, "the new item's form does not end where it says");
    c.Skip(formSize);
  }
  const int objectId = c.I32();
  if (c.Failed() || c.Left() != LaunchRecord::kWireSize) return Refuse(kWhat, "wrong size");
  LaunchRecord record;
  if (!record.Read(data + c.Pos(), c.Left())) return false;
  // A fallen soldier's kit is thrown out after his death.
  ZMonster* actor = FindMonsterByGUMID(gumid, true);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  if (objectId < 0) return Refuse(kWhat, "no object id");
  // The throw is the whole story: the pockets tell nobody of the item leaving.
  QuietPockets quiet(actor->m_Carried);
  WorldObject* own = actor->m_Carried.FindItemObjectById(objectId);
  SafeList* ground = LevelLists().ground;
  if (!own && ground && FindObjectById(*ground, objectId)) return Refuse(kWhat, "the object id is taken");
  if (made) {
    if (actor->m_Carried.ThrowItemOutAt(made.get(), objectId, record)) made.release();  // the ground holds it
    return true;
  }
  if (itemByte == 1) {
    Item* item = TakeOutPlacedItem(*actor, place);
    if (!item) return Refuse(kWhat, "no item at the place");
    if (!actor->m_Carried.ThrowItemOutAt(item, objectId, record)) delete item;
    return true;
  }
  if (actor->IsDead()) return Refuse(kWhat, "a dead actor's throw names no item");
  Item* item = nullptr;
  if (GroundItem* carried = AsGroundItem(own)) item = carried->GetItem();
  if (!item) item = actor->BodyInfo.GetItemInHands();
  // What this machine's own drop request gave up has left the hands already.
  std::unique_ptr<Item> letGo;
  if (auto it = LetGoItems().find(gumid); !item && it != LetGoItems().end()) {
    letGo = std::move(it->second);
    LetGoItems().erase(it);
    item = letGo.get();
  }
  if (!item) return Refuse(kWhat, "the actor holds nothing to throw");
  if (!letGo) {
    if (item == actor->BodyInfo.GetItemInHands()) actor->BodyInfo.ClearHandsModel();
    actor->BodyInfo.RemoveItem(item);
  }
  if (actor->m_Carried.ThrowItemOutAt(letGo ? letGo.get() : item, objectId, record)) {
    letGo.release();  // the ground object holds it now
  } else if (letGo) {
    LogMessage(4, "Throw: the item let go found no place on the ground; it is lost");
  }
  return true;
}

bool ApplyDropPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Drop";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  ItemPlace place;
  bool named = false;
  if (!ReadNamedPlace(c, &place, &named, kWhat) || !IsWhole(c, kWhat)) return false;
  ZMonster* actor = FindMonsterByGUMID(gumid, true);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  // Only the server throws; on a client the item would be lost.
  if (IsNetworkClient() || IsPlayingBack()) return Refuse(kWhat, "only the server throws items out");
  if (!named) {
    if (actor->IsDead()) return Refuse(kWhat, "a dead actor holds nothing");
    if (!actor->BodyInfo.GetItemInHands()) return Refuse(kWhat, "empty hands");
    actor->m_Carried.DropItemFromHands(nullptr);
    return true;
  }
  // A named item: the kit of the player's fallen soldier.
  if (!actor->IsDead()) return Refuse(kWhat, "a living actor lets go only of what he holds");
  ActorHooks& h = ActorNeighbours();
  const Item* atPlace = actor->Inventory ? h.FindPlaceItem(actor->Inventory, place) : nullptr;
  if (atPlace && h.StaysOnFallenBody(actor->Inventory, atPlace))
    return Refuse(kWhat, "worn armour and the first two pins stay on a fallen soldier");
  Item* item = TakeOutPlacedItem(*actor, place);
  if (!item) return Refuse(kWhat, "no item at the place");
  if (!actor->m_Carried.ThrowItemOut(item, nullptr, nullptr, &place)) delete item;
  return true;
}

bool ApplyItemToGroundPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Item to ground";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const ItemPlace place = ReadItemPlace(c);
  int objectId = c.I32();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* actor = nullptr;
  Item* item = nullptr;
  if (!FindPlacedItem(gumid, place, sender, kWhat, &actor, &item)) return false;
  ActorHooks& h = ActorNeighbours();
  // The server gives the id; what it sends names an object nobody has yet.
  const bool givesId = !IsNetworkClient() && !IsPlayingBack();
  if (givesId && sender.side >= 0 && objectId != -1) return Refuse(kWhat, "a player chose the ground object id");
  if (!givesId) {
    SafeList* ground = LevelLists().ground;
    if (objectId < 0) return Refuse(kWhat, "no ground object id");
    if (ground && FindObjectById(*ground, objectId)) return Refuse(kWhat, "the ground object id is in use");
  }

  if (IsControlledHere(actor) && actor->m_Queue.ItemUse == item) actor->m_Queue.ItemUse = nullptr;
  if (givesId) {
    objectId = NextGroundObjectId();
    if ((IsNetworkServer()) || RecorderStateNow() == 1) h.SendGiveItem(actor, item, objectId);
  }
  if (item == actor->BodyInfo.GetItemInHands()) actor->BodyInfo.ClearHandsModel();
  actor->BodyInfo.RemoveItem(item);
  WorldObject* object = DropItemAt(actor, item, actor->m_Position, false);
  if (!object) return true;  // no item was given
  object->SetNetId(objectId);
  // Arming finds the explosive's object by this id.
  if (item->Grenade) item->Grenade->GroundObjectID = objectId;
  GetActionHooks().ArmExplosive(item, actor);
  return true;
}

bool ApplyTakeGroundPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Take";
  ByteCursor c(data, size);
  const int gumid = c.I32();
  const int objectId = c.I32();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* actor = LiveActorById(gumid);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  // The server took it already. A playback of its recording follows the
  // recorded take as a client does.
  const bool playback = IsPlayingBack();
  if (!IsNetworkClient() && !playback) return Refuse(kWhat, "only a client follows the server's take");
  SafeList* ground = LevelLists().ground;
  WorldObject* object = ground && objectId >= 0 ? FindObjectById(*ground, objectId) : nullptr;
  GroundItem* item = AsGroundItem(object);
  if (!item || !item->GetItem()) return Refuse(kWhat, "no such ground item here");
  Item* taken = item->GetItem();
  bool throwAway = false;
  {
    QuietPockets quiet(actor->m_Carried);
    if (!actor->m_Carried.TakeGroundItem(*item)) return Refuse(kWhat, "the actor has no room for the item");
    for (QueuedAction* n = actor->m_Queue.Actions; n; n = n->next) {
      if (n->WType != ActionKind::akPickUp || n->Options.Int() != objectId) continue;
      // The replayed pick-up that led to it finds nothing left to take.
      if (playback) n->Options = n->Options1 = -1;
      throwAway = throwAway || ActionQueueState::PicksUpToThrowAway(*n);
    }
  }
  // Our own man's find goes to our cursor (not one to be thrown away), told to
  // the others as it leaves the pockets.
  if (!throwAway && LiftTakenItemOntoCursor(*actor, taken))
    // Our copy of the pick-up, when it comes, must not drop what the cursor holds.
    for (QueuedAction* n = actor->m_Queue.Actions; n; n = n->next)
      if (n->WType == ActionKind::akPickUp && n->Options.Int() == objectId) n->Options = n->Options1 = -1;
  return true;
}

bool ApplyBlockingPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Blocking";
  ByteCursor c(data, size);
  const int walkerId = c.I32();
  const int blockerId = c.I32();
  const float duration = c.F32();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* walker = LiveActorById(walkerId);
  ZMonster* blocker = LiveActorById(blockerId);
  if (!IsSenderAllowed(sender, walker, kWhat)) return false;
  if (!blocker || blocker == walker) return Refuse(kWhat, "unknown blocker");
  if (!(duration >= 0 && duration <= kMaxBlockSeconds)) return Refuse(kWhat, "duration outside 0..60 s");
  SetBlockedBy(walker, blocker, duration);
  return true;
}

bool ApplyReleasePayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  constexpr const char* kWhat = "Release";
  ByteCursor c(data, size);
  const int walkerId = c.I32();
  const int blockerId = c.I32();
  const std::uint8_t removeActions = c.U8();
  const std::uint8_t force = c.U8();
  if (!IsWhole(c, kWhat)) return false;
  ZMonster* walker = FindMonsterByGUMID(walkerId, true);
  ZMonster* blocker = FindMonsterByGUMID(blockerId, true);
  if (!IsSenderAllowed(sender, walker, kWhat)) return false;
  if (!blocker || blocker == walker) return Refuse(kWhat, "unknown blocker");
  if (removeActions > 1 || force > 1) return Refuse(kWhat, "flags other than 0 or 1");
  ClearBlockedBy(walker, blocker, removeActions != 0, force != 0);
  return true;
}
