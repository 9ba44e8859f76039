// The grenade throw as a message: the thrower's GUMID and the throw record.
// The receiver lets the grenade in the thrower's hands go as the thrower's
// machine did; anything that could not have been thrown is refused whole.
#include <cstring>
#include <vector>

#include "Monster/actions/ActionMessages.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/ItemActions.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "core/Log.h"
#include "core/SafeList.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/GroundItem.h"
#include "objects/ObjectLists.h"

namespace {

constexpr const char* kWhat = "Grenade throw";
// Greatest distance from the thrower's position on this machine to the record's hand point. It is
// compared squared, so a hand exactly 3 away still passes.
constexpr float kThrowHandReach = 3.0f;

// The constant false lets a check log its reason and leave in one return statement.
bool RefuseThrow(const char* why) {
  LogMessage(4, "%s: %s; refused", kWhat, why);
  return false;
}

// The result of applying is dropped: a refused payload still returns true here.
bool RouteThrowMessage(const GameMessage& m) {
  ApplyGrenadeThrowPayload(m.payload.data(), m.payload.size(), SenderOf(m));
  return true;
}

}  // namespace

// The id goes out low byte first by shifts, whatever the machine's byte order: 0x01020304 is sent
// as 04 03 02 01. The reader must mirror this.
void WriteGrenadeThrowPayload(std::vector<std::uint8_t>& out, int gumid, const ThrowRecord& record) {
  std::uint32_t v;
  std::memcpy(&v, &gumid, 4);
  for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
  record.Write(out);
}

void SendGrenadeThrow(const ZMonster& thrower, const ThrowRecord& record) {
  std::vector<std::uint8_t> payload;
  WriteGrenadeThrowPayload(payload, thrower.GUMID, record);
  SendGameMessage(GameMessageKind::kGrenadeThrow, payload);
}

// Every check comes before ReleaseGrenade, so a refused message leaves the grenade in hand. The
// exact size test also keeps the four id bytes within the buffer.
bool ApplyGrenadeThrowPayload(const std::uint8_t* data, std::size_t size, const MessageSender& sender) {
  if (!data || size != 4 + ThrowRecord::kWireSize) return RefuseThrow("wrong size");
  std::uint32_t v = 0;
  for (int b = 0; b < 4; ++b) v |= std::uint32_t(data[b]) << (8 * b);
  int gumid;
  std::memcpy(&gumid, &v, 4);
  ThrowRecord r;
  if (!r.Read(data + 4, size - 4)) return false;
  ZMonster* actor = FindMonsterByGUMID(gumid, false);
  if (!IsSenderAllowed(sender, actor, kWhat)) return false;
  Item* item = actor->BodyInfo.GetItemInHands();
  const WeaponInfo* w = item ? item->WeaponInfoOf() : nullptr;
  if (!w || w->Class != wcGrenade) return RefuseThrow("the thrower holds no grenade");
  if (LengthSq(r.hand - actor->m_Position) > kThrowHandReach * kThrowHandReach)
    return RefuseThrow("the hand is far from the thrower");
  WorldObject* armed = IsItemArmed(item, false) ? ItemGroundObject(item) : nullptr;
  SafeList* ground = LevelLists().ground;
  // An armed grenade may already have a ground object, whose id is then no clash. With an armed
  // object of id 57, a record naming 57 passes; with none, 57 is refused if the ground list holds
  // it.
  const bool ownId = armed && armed->m_Id == r.id;
  if (r.id < 0 || (!ownId && ground && FindObjectById(*ground, r.id))) return RefuseThrow("the object id is taken");
  actor->m_Queue.ReleaseGrenade(r);
  return true;
}

void InstallThrowMessageRoute() { SetGameMessageRoute(GameMessageKind::kGrenadeThrow, RouteThrowMessage); }
void RemoveThrowMessageRoute() { SetGameMessageRoute(GameMessageKind::kGrenadeThrow, nullptr); }
