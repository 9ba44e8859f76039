// Message 29 (see ShotMessages.h).
#include "app/ShotMessages.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionHooks.h"
#include "Monster/actions/ActorCommandRoutes.h"
#include "Monster/actions/HandToHand.h"
#include "Monster/actions/ShotEffects.h"
#include "Monster/actions/Shots.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ActorHooks.h"
#include "Monster/actors/ActorItems.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "MultiPlayer/MessageRoutes.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "effects/EffectManager.h"
#include "effects/ShootData.h"
#include "game/GameModes.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"

namespace {

// Inclusive bound: kind 12 passes ReadShotMessage, kind 13 refuses the whole message.
constexpr int kMaxDamageKind = 12;

// Returns false in every case, so a check can log its reason and fail in one statement.
bool Refuse(const char* why) {
  LogMessage(4, "Shot message refused: %s", why);
  return false;
}

// Tests each axis on its own, so the region is a cube about the origin, faces included: with a
// limit of 100, (100, -100, 0) is inside although it lies about 141 away.
bool Inside(const Vec3& v, float limit) {
  return Finite(v) && std::fabs(v.x) <= limit && std::fabs(v.y) <= limit && std::fabs(v.z) <= limit;
}

// A game that is only being recorded counts too, so its shots reach the recording as messages.
bool Networked() { return IsMultiplayerGame() || (gMultiPlayer && gMultiPlayer->Hooks().IsRecording()); }

}  // namespace

// The order is the wire format and must match ReadShotMessage field for field. The payload comes
// first because its reader reports how many bytes it used, and the trailer is read from there.
void WriteShotMessage(const ShotMessage& m, std::vector<std::uint8_t>& out) {
  m.shot.Write(out);
  ByteSink w(out);
  w.I32(m.shooter);
  w.U8(m.report);
  w.U8(m.grenade);
  w.I32(m.target);
  w.I32(m.shotNo);
}

// Pointers become numbers the peers can resolve: a missing target, actor or triangle travels as
// -1, missing ammunition as definition 0. The shot's number goes into both the message and its
// payload.
ShotMessage ShotMessageOf(const ZMonster& shooter, const RoundRecord& r, int bullets, int shotNo) {
  ShotMessage m;
  m.shooter = shooter.GUMID;
  m.report = r.report ? 1 : 0;
  m.grenade = r.grenade ? 1 : 0;
  m.target = r.target ? r.target->GUMID : -1;
  m.shotNo = shotNo;
  m.shot.speedFactor = r.speedFactor;
  m.shot.ammoDef = std::uint16_t(r.ammo ? r.ammo->Index : 0);
  m.shot.shot = shotNo;
  m.shot.damageKind = r.damageKind;
  auto bulletOf = [](const PelletTrace& p) {
    ShotPayload::Bullet b;
    b.actorGumid = p.actor ? p.actor->GUMID : -1;
    // Clamped before narrowing, else a part of -1 would wrap to 255.
    b.bodyPart = std::uint8_t(std::clamp(p.bodyPart, 0, kBodyPartCount - 1));
    b.start = p.start;
    b.end = p.end;
    b.distance = p.distance;
    b.objectHit = p.objectHit;
    b.normal = p.normal;
    b.objectId = p.triangle ? p.triangle->uid : -1;
    return b;
  };
  // Every pellet travels with its own line, so the peers fan it the same.
  const int n = std::clamp(bullets, 1, 255);
  // A count of 0 still sends one bullet, which the reader requires as its minimum, and 300 sends
  // 255.
  for (int i = 0; i < n; ++i) m.shot.bullets.push_back(bulletOf(r.Pellet(i)));
  return m;
}

// Everything is parsed into a local message and moved to the caller's only after the last check,
// so a refusal leaves `out` untouched.
bool ReadShotMessage(const std::uint8_t* data, std::size_t size, ShotMessage& out) {
  ShotMessage m;
  std::size_t used = 0;
  if (!m.shot.Read(data, size, &used)) return false;
  ByteCursor c(data + used, size - used);
  m.shooter = c.I32();
  m.report = c.U8();
  m.grenade = c.U8();
  m.target = c.I32();
  m.shotNo = c.I32();
  // One check after the five reads covers a short message; AtEnd also refuses leftover bytes.
  if (c.Failed() || !c.AtEnd()) return Refuse("wrong size");
  if (m.report > 1 || m.grenade > 1) return Refuse("a flag is neither 0 nor 1");
  if (!FindMonsterByGUMID(m.shooter, true)) return Refuse("unknown shooter");
  if (m.target != -1 && !FindMonsterByGUMID(m.target, true)) return Refuse("unknown target");
  const ItemDef* def = GetItemDef(m.shot.ammoDef);
  const AmmoInfo* ammo = def ? def->Ammo() : nullptr;
  if (!ammo) return Refuse("no ammunition definition");
  const int n = int(m.shot.bullets.size());
  // A definition with 0 pellets still allows one bullet.
  if (n < 1 || n > std::max(1, ammo->Pellets)) return Refuse("bullet count");
  // Written as a negated range so that NaN, which fails both comparisons, is refused.
  if (!(m.shot.speedFactor > 0 && m.shot.speedFactor <= 10)) return Refuse("speed factor out of range");
  if (m.shot.damageKind < 0 || m.shot.damageKind > kMaxDamageKind) return Refuse("damage kind out of range");
  const CollisionWorld* world = CurrentCollisionWorld();
  // With an extent of 500 the limit is 600: starts may lie 600 out, distances reach 1200 and ends
  // 1800, which is a start at the edge plus the longest flight. With no world or extent the limit
  // is 100100.
  const float limit = (world && world->m_Extent > 0 ? world->m_Extent : 1e5f) + 100.0f;
  for (const ShotPayload::Bullet& b : m.shot.bullets) {
    // A bullet starts in the level; a miss flies on past its edge, as far as
    // the distance allows (refusing it there lost the whole shot, its hits too).
    if (!Inside(b.start, limit) || !Inside(b.end, 3 * limit)) return Refuse("a point outside the level");
    if (!(b.distance >= 0 && b.distance <= 2 * limit)) return Refuse("distance out of range");
    if (b.actorGumid != -1 && !FindMonsterByGUMID(b.actorGumid, true)) return Refuse("unknown actor hit");
  }
  out = std::move(m);
  return true;
}

// Only a wrong sender returns false. A malformed message from an accepted sender is dropped before
// any bullet is made, yet returns true.
bool ReceiveShotMessage(const GameMessage& message) {
  const MessageSender s = SenderOf(message);
  if (!s.local && !s.fromServer) return Refuse("not from the server");
  ShotMessage m;
  if (!ReadShotMessage(message.payload.data(), message.payload.size(), m)) return true;
  ZMonster* shooter = FindMonsterByGUMID(m.shooter, true);
  if (!shooter) return true;
  ZMonster* target = m.target != -1 ? FindMonsterByGUMID(m.target, true) : nullptr;
  RoundRecord round;
  int made = 0;
  for (int i = 0; i < int(m.shot.bullets.size()); ++i) {
    BulletTemplate t;
    // A bullet that cannot be rebuilt takes no number, since `made` advances only for items that
    // exist.
    if (!m.shot.GetBullet(i, t)) continue;
    t.lightTime = 0.05f;
    NumberShotBullet(CreateBullet(t, shooter, nullptr), m.shotNo, made);
    // The effects need one line for the round, and bullet 0 supplies it.
    if (i == 0) {
      round.start = t.start;
      round.end = t.end;
      round.distance = t.distance;
      round.speedFactor = t.speedFactor;
      round.ammo = t.ammo;
      round.actor = t.actorHit;
    }
  }
  // The flag passed below is true unless another shot is queued behind the head: for shot, shot,
  // walk it is false, then true.
  const QueuedAction* next = shooter->m_Queue.Actions ? shooter->m_Queue.Actions->next : nullptr;
  ShootEffects(*shooter, round, int(m.shot.bullets.size()), m.report != 0, !next || next->WType != ActionKind::akShot,
               m.grenade != 0, target);
  ExpendRound(*shooter, m.grenade != 0);
  return true;
}

// A null item leaves `made` alone. Shot 40 with three bullets gives 40, 41 and 42, and off a
// client NextID then stands at 43 or higher; it is raised here, never lowered.
void NumberShotBullet(EffItem* item, int shotNo, int& made) {
  if (!item) return;
  item->SetID(shotNo + made++);
  // A client takes the server's numbers and counts none of its own.
  if (gEffectManager && !IsNetworkClient() && gEffectManager->NextID <= item->ID) gEffectManager->NextID = item->ID + 1;
}

// Takes NextID as the shot's number without advancing it; NumberShotBullet does that once bullets
// exist. Clients send nothing.
void SendShotMessage(const ZMonster& shooter, const RoundRecord& round, int bullets) {
  if (!Networked() || !gMultiPlayer || IsNetworkClient()) return;
  const int shotNo = gEffectManager ? gEffectManager->NextID : 0;
  std::vector<std::uint8_t> payload;
  WriteShotMessage(ShotMessageOf(shooter, round, bullets, shotNo), payload);
  SendGameMessage(GameMessageKind::kShoot, payload);
}

void ConnectCombatMessages() {
  SetGameMessageRoute(GameMessageKind::kShoot, ReceiveShotMessage);
  InstallHandToHandRoutes();
}

// Undoes ConnectCombatMessages route by route; a null receiver clears the shot's.
void DisconnectCombatMessages() {
  SetGameMessageRoute(GameMessageKind::kShoot, nullptr);
  RemoveHandToHandRoutes();
}
