/*
 * Turns two effect events, a networked effect ending and a networked bullet arriving, into byte
 * payloads and back, and hooks their receivers into the game message routes. A send builds the
 * payload and passes through SendEffectMessage, which picks between recording and sending. On
 * receipt, a Route function works out whether the message counts as the server's and calls its
 * Receive function, which checks origin, length and id before it touches an effect. A bullet's
 * arrival is then repeated by BulletArrival from the record, under the record's random seed.
 * Writers and readers must keep the same field order, as nothing in the bytes names a field.
 */
#include "effects/EffectMessages.h"

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "collision/CollideTri.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Random.h"
#include "effects/EffectManager.h"
#include "effects/ExplosionMessages.h"
#include "effects/ShootData.h"
#include "world/World.h"

namespace {

// Returns false in every case, so a reader can log its reason and give up in one return statement.
bool RefuseMessage(GameMessageKind message, const char* why) {
  LogMessage(4, "Game message %d refused: %s", WireType(message), why);
  return false;
}

// An id of -1 marks an effect without a network id, so it is turned away before the search;
// otherwise it could match an unrelated item. The item's ID and the bullet's own id must also
// agree, or the bullet is treated as not found.
EffItem* LiveBullet(int id) {
  EffItem* i = gEffectManager && id != -1 ? gEffectManager->FindByID(id) : nullptr;
  if (!i || i->type != etShootData || !i->data) return nullptr;
  return static_cast<ShootData*>(i->data)->id == id ? i : nullptr;
}

}  // namespace

// The length depends on the flags: 5 bytes for a stopped bullet, 10 for a ricochet without a
// continuing id and 14 with one, 15 or 19 without a ricochet. ReadArrivalPayload takes the same
// branches, so a change here has to be made there too.
void WriteArrivalPayload(const ArrivalRecord& r, std::vector<std::uint8_t>& out) {
  ByteSink w(out);
  w.I32(r.seed);
  w.U8(r.stopped ? 1 : 0);
  if (r.stopped) return;
  w.U8(r.ricochet ? 1 : 0);
  w.I32(r.continuingId);
  if (r.continuingId != -1) w.I32(r.continuationActor ? r.continuationActor->GUMID : -1);
  if (r.ricochet) return;
  w.U8(r.continuationHit ? 1 : 0);
  w.I32(r.continuationObjectId);
}

// Fills a local record first and copies it to the caller's only after every check has passed, so a
// refused payload leaves `out` as it was.
bool ReadArrivalPayload(const std::uint8_t* data, std::size_t size, ArrivalRecord& out, std::size_t* used) {
  ByteCursor c(data, size);
  ArrivalRecord r;
  r.seed = c.I32();
  const std::uint8_t stopped = c.U8();
  int gumid = -1;
  std::uint8_t ricochet = 0, hit = 0;
  if (stopped == 0) {
    ricochet = c.U8();
    r.continuingId = c.I32();
    if (r.continuingId != -1) gumid = c.I32();
    if (ricochet == 0) {
      hit = c.U8();
      r.continuationObjectId = c.I32();
    }
  }
  // Length is tested before any value is judged, because what a failed cursor returned says
  // nothing about the sender's data.
  if (c.Failed()) return RefuseMessage(GameMessageKind::kBulletHit, "the arrival record is cut short");
  if (stopped > 1 || ricochet > 1 || hit > 1)
    return RefuseMessage(GameMessageKind::kBulletHit, "a flag of the arrival is not 0 or 1");
  r.stopped = stopped;
  r.ricochet = ricochet;
  r.continuationHit = hit;
  if (gumid != -1) {
    r.continuationActor = FindMonsterByGUMID(gumid, true);
    if (!r.continuationActor) return RefuseMessage(GameMessageKind::kBulletHit, "the continuation's actor is unknown");
  }
  if (r.continuationObjectId != -1) {
    World* w = CurrentWorld();
    if (!w || !w->FindTriangleByUID(r.continuationObjectId))
      return RefuseMessage(GameMessageKind::kBulletHit, "the continuation's object is unknown");
  }
  out = r;
  // Gives the caller the count of bytes read. Bytes left over after the record are not a reason to
  // refuse it.
  if (used) *used = c.Pos();
  return true;
}

void WriteEffectRemoved(int id, std::vector<std::uint8_t>& out) {
  ByteSink w(out);
  w.I32(id);
}

// The id goes in first and the arrival follows in the same vector through a sink of its own, which
// is why ReceiveBulletHit starts the arrival 4 bytes in.
void WriteBulletHit(int id, const ArrivalRecord& r, std::vector<std::uint8_t>& out) {
  {
    ByteSink w(out);
    w.I32(id);
  }
  WriteArrivalPayload(r, out);
}

bool ReceiveEffectRemoved(const std::uint8_t* data, std::size_t size, bool fromServer) {
  if (!fromServer) return RefuseMessage(GameMessageKind::kEffectRemoved, "it did not come from the server");
  ByteCursor c(data, size);
  const int id = c.I32();
  if (c.Failed()) return RefuseMessage(GameMessageKind::kEffectRemoved, "it is cut short");
  EffItem* item = gEffectManager && id != -1 ? gEffectManager->FindByID(id) : nullptr;
  if (!item) return RefuseMessage(GameMessageKind::kEffectRemoved, "no effect has that id");
  // It runs on here without its id.
  item->SetID(-1);
  return true;
}

// Finds the bullet before decoding the record, and applies nothing until the whole record has been
// accepted and the bullet is known to be still waiting for its arrival.
bool ReceiveBulletHit(const std::uint8_t* data, std::size_t size, bool fromServer) {
  if (!fromServer) return RefuseMessage(GameMessageKind::kBulletHit, "it did not come from the server");
  ByteCursor c(data, size);
  const int id = c.I32();
  if (c.Failed()) return RefuseMessage(GameMessageKind::kBulletHit, "it is cut short");
  EffItem* item = LiveBullet(id);
  if (!item) return RefuseMessage(GameMessageKind::kBulletHit, "no bullet in flight has that id");
  ArrivalRecord r;
  // The id was read without failing, so size is at least 4 and the subtraction cannot wrap.
  if (!ReadArrivalPayload(data + 4, size - 4, r)) return false;
  auto* b = static_cast<ShootData*>(item->data);
  if (!b->arrivalPending) return RefuseMessage(GameMessageKind::kBulletHit, "the bullet has arrived already");
  // Must stay in scope through BulletArrival, so that the random numbers drawn there follow from
  // the record's seed.
  SeededRandomScope seeded(std::uint32_t(r.seed));
  BulletArrival(b, &r);
  return true;
}

namespace {

// A negative player marks a message dispatched on this machine, which counts as the server's. For
// one from a player the answer depends on this machine's role: a server refuses it, while a
// machine that is not the server accepts it.
bool FromServer(const GameMessage& m) {
  if (m.player < 0) return true;
  return !IsNetworkServer();
}

}  // namespace

// Answers true even when the message was refused; the refusal shows only in the log.
bool RouteEffectRemoved(const GameMessage& m) {
  ReceiveEffectRemoved(m.payload.data(), m.payload.size(), FromServer(m));
  return true;
}

bool RouteBulletHit(const GameMessage& m) {
  ReceiveBulletHit(m.payload.data(), m.payload.size(), FromServer(m));
  return true;
}

// Fills seven routes, five of them with receivers defined elsewhere. RemoveEffectMessageRoutes has
// to name the same kinds, or a route would outlive the removal.
void InstallEffectMessageRoutes() {
  SetGameMessageRoute(GameMessageKind::kEffectRemoved, &RouteEffectRemoved);
  SetGameMessageRoute(GameMessageKind::kBulletHit, &RouteBulletHit);
  SetGameMessageRoute(GameMessageKind::kExplosion, &RouteExplosion);
  SetGameMessageRoute(GameMessageKind::kActorPlace, &RouteActorPlace);
  SetGameMessageRoute(GameMessageKind::kBlastHitActor, &RouteBlastHitActor);
  SetGameMessageRoute(GameMessageKind::kBlastHitObject, &RouteBlastHitObject);
  SetGameMessageRoute(GameMessageKind::kLightBroken, &RouteLightBroken);
}

void RemoveEffectMessageRoutes() {
  SetGameMessageRoute(GameMessageKind::kEffectRemoved, nullptr);
  SetGameMessageRoute(GameMessageKind::kBulletHit, nullptr);
  SetGameMessageRoute(GameMessageKind::kExplosion, nullptr);
  SetGameMessageRoute(GameMessageKind::kActorPlace, nullptr);
  SetGameMessageRoute(GameMessageKind::kBlastHitActor, nullptr);
  SetGameMessageRoute(GameMessageKind::kBlastHitObject, nullptr);
  SetGameMessageRoute(GameMessageKind::kLightBroken, nullptr);
}

void SendEffectMessage(GameMessageKind type, const std::vector<std::uint8_t>& payload) {
  // A client only records: the server decides effects.
  if (IsNetworkClient())
    RecordGameMessage(WireType(type), payload);
  else
    SendGameMessage(type, payload);
}

// Needs the item's ID as it was while networked: once it has been set to -1 nothing is sent.
void SendEffectRemovedMessage(const EffItem* item) {
  if (!item || item->ID == -1) return;
  std::vector<std::uint8_t> payload;
  WriteEffectRemoved(item->ID, payload);
  SendEffectMessage(GameMessageKind::kEffectRemoved, payload);
}

// Goes by the bullet's own id, not the ID of the item that holds it.
void SendBulletHitMessage(const ShootData* bullet, const ArrivalRecord& record) {
  if (!bullet || bullet->id == -1) return;
  std::vector<std::uint8_t> payload;
  WriteBulletHit(bullet->id, record, payload);
  SendEffectMessage(GameMessageKind::kBulletHit, payload);
}
