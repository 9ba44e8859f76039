/*
 * Turns explosions, blast wave hits, broken lights and actor places into packed payloads and
 * applies those that arrive. Each Route function works out whether its message counts as the
 * server's and hands the payload to the matching Receive function, which checks the sender, the
 * size and then what the payload names before it changes the world. Hits rely on earlier messages:
 * the explosion starts the wave under an id, and a hit is refused unless that wave still runs.
 * Writers and readers must keep the same field order, since the payload carries no tags.
 */
#include "effects/ExplosionMessages.h"

#include <cmath>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Random.h"
#include "effects/EffectManager.h"
#include "effects/EffectMessages.h"
#include "effects/Explosions.h"
#include "effects/ShotPayload.h"
#include "objects/ExplosionWave.h"
#include "world/LightManager.h"
#include "world/LightSource.h"
#include "world/SceneObject.h"
#include "world/World.h"

namespace {

// Answers false in every case, so that a check can log its reason and return in one statement.
bool RefuseExplosionMessage(const char* why, GameMessageKind type = GameMessageKind::kExplosion) {
  LogMessage(4, "Game message %d refused: %s", WireType(type), why);
  return false;
}

// On a machine that is not the server, each message counts as the server's; on the server itself
// only one with a negative player number does.
bool FromServerOf(const GameMessage& m) { return m.player < 0 || !IsNetworkServer(); }

// The running wave a hit names, with its force.
ExplosionWave* LiveWave(std::int32_t id, float* force) {
  // A wave made outside a session, recording or playback has -1 as its effect's ID, so a negative
  // id can name none.
  if (!gEffectManager || id < 0) return nullptr;
  EffItem* e = gEffectManager->FindByID(id);
  // Bullets draw their ids from the same run of numbers as waves, so the type must be settled
  // before data is cast.
  if (!e || e->type != etExplosionWave || e->IsDone() || !e->data) return nullptr;
  auto* w = static_cast<ExplosionWave*>(e->data);
  ExplosiveFigures f;
  if (!FiguresOf(w->Weapon, f)) return nullptr;
  *force = f.waveForce;
  return w;
}

bool InsideLevel(const Vec3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  const CollisionWorld* w = CurrentCollisionWorld();
  // With no collision world, or one without an extent, each coordinate need only stay under a
  // million.
  if (!w || !(w->m_Extent > 0)) return std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f && std::fabs(p.z) < 1e6f;
  // The extent is measured from the origin both ways: with 500, x and z may run from -600 to 600.
  const float reach = w->m_Extent + 100;
  // Works whichever of the two heights is the greater: 20 and -5 give -105 to 120.
  const float low = std::fmin(w->m_LowestY, w->m_HighestY) - 100, high = std::fmax(w->m_LowestY, w->m_HighestY) + 100;
  return std::fabs(p.x) <= reach && std::fabs(p.z) <= reach && p.y >= low && p.y <= high;
}

}  // namespace

void WriteExplosionPayload(const ExplosionRecord& r, std::vector<std::uint8_t>& out) {
  ByteSink w(out);
  w.I32(r.objectId);
  w.V3(r.position);
  w.I32(r.seed);
  w.I32(r.firstEffectId);
  // The count travels as one byte; without the cap 256 hits would be written as 0 while their
  // bytes still followed.
  const std::size_t n = r.hits.size() > 255 ? 255 : r.hits.size();
  w.U8(std::uint8_t(n));
  for (std::size_t i = 0; i < n; ++i) w.U8(std::uint8_t(r.hits[i].fragment));
  for (std::size_t i = 0; i < n; ++i) w.I32(r.hits[i].gumid);
  for (std::size_t i = 0; i < n; ++i) w.U8(std::uint8_t(r.hits[i].part));
}

bool ReadExplosionPayload(const std::uint8_t* data, std::size_t size, ExplosionRecord& out) {
  ByteCursor c(data, size);
  ExplosionRecord r;
  r.objectId = c.I32();
  r.position = c.V3();
  r.seed = c.I32();
  r.firstEffectId = c.I32();
  const int n = c.U8();
  // Each hit takes 6 bytes (fragment 1, GUMID 4, part 1), so a count of 2 must leave exactly 12.
  // Checked before the list is sized or filled.
  if (c.Failed() || !c.Has(std::size_t(n) * 6) || c.Left() != std::size_t(n) * 6)
    return RefuseExplosionMessage("its size is wrong");
  if (!InsideLevel(r.position)) return RefuseExplosionMessage("its centre lies outside the level");
  r.hits.resize(std::size_t(n));
  for (auto& h : r.hits) h.fragment = c.U8();
  for (auto& h : r.hits) h.gumid = c.I32();
  for (auto& h : r.hits) h.part = c.U8();
  for (std::size_t i = 0; i < r.hits.size(); ++i) {
    // ExplosionBlast walks the hits once, beside its fragment counter. With 5 before 3 it would
    // wait for fragment 5, and the hit of 3 would never match; a repeated index would block the
    // rest likewise.
    if (i > 0 && r.hits[i].fragment <= r.hits[i - 1].fragment)
      return RefuseExplosionMessage("its hits are out of order");
    if (r.hits[i].part < 0 || r.hits[i].part >= kBodyPartCount)
      return RefuseExplosionMessage("a body part is out of range");
    // One unknown GUMID refuses the whole record, not just its own hit.
    if (!FindMonsterByGUMID(r.hits[i].gumid, true)) return RefuseExplosionMessage("a GUMID names nobody");
  }
  // The caller's record is written only here, so a refusal leaves it as it was.
  out = std::move(r);
  return true;
}

bool ReceiveExplosion(const std::uint8_t* data, std::size_t size, bool fromServer) {
  if (!fromServer) return RefuseExplosionMessage("it did not come from the server");
  ExplosionRecord r;
  if (!ReadExplosionPayload(data, size, r)) return false;
  // Explode answers nothing: when the explosive's object is gone it logs and drops the explosion,
  // and this function still answers true.
  Explode(r);
  return true;
}

// Answers true for a refused message too; the refusal shows only in the log.
bool RouteExplosion(const GameMessage& m) {
  ReceiveExplosion(m.payload.data(), m.payload.size(), FromServerOf(m));
  return true;
}

// Call it after Explode, as DetonateExplosive does: the blast fills in the hits, and the centre
// moves when somebody held the explosive.
void SendExplosionMessage(const ExplosionRecord& r) {
  std::vector<std::uint8_t> payload;
  WriteExplosionPayload(r, payload);
  SendEffectMessage(GameMessageKind::kExplosion, payload);
}

// ---- the wave's hits ----

void WriteBlastHit(const BlastHit& h, std::vector<std::uint8_t>& out) {
  ByteSink w(out);
  w.I32(h.target);
  w.I32(h.wave);
  w.I32(h.seed);
}

// Wants exactly 12 bytes and leaves out alone otherwise. It logs nothing itself; ReadLiveHit does
// that.
bool ReadBlastHit(const std::uint8_t* data, std::size_t size, BlastHit& out) {
  ByteCursor c(data, size);
  BlastHit h;
  h.target = c.I32();
  h.wave = c.I32();
  h.seed = c.I32();
  if (c.Failed() || c.Left() != 0) return false;
  out = h;
  return true;
}

void WriteLightBroken(std::int32_t light, std::vector<std::uint8_t>& out) {
  ByteSink w(out);
  w.I32(light);
}

bool ReadLightBroken(const std::uint8_t* data, std::size_t size, std::int32_t& out) {
  ByteCursor c(data, size);
  const std::int32_t light = c.I32();
  if (c.Failed() || c.Left() != 0) return false;
  out = light;
  return true;
}

namespace {

// A hit from the server, whole, on a wave still running; refused aloud
// otherwise.
bool ReadLiveHit(const std::uint8_t* data, std::size_t size, bool fromServer, GameMessageKind type, BlastHit& h,
                 ExplosionWave*& wave, float& force) {
  if (!fromServer) return RefuseExplosionMessage("it did not come from the server", type);
  if (!ReadBlastHit(data, size, h)) return RefuseExplosionMessage("its size is wrong", type);
  // The force is not sent: it comes from this machine's own figures for the wave's weapon.
  wave = LiveWave(h.wave, &force);
  if (!wave) return RefuseExplosionMessage("it names no running blast wave", type);
  return true;
}

}  // namespace

bool ReceiveBlastHitActor(const std::uint8_t* data, std::size_t size, bool fromServer) {
  const GameMessageKind type = GameMessageKind::kBlastHitActor;
  BlastHit h;
  ExplosionWave* wave = nullptr;
  float force = 0;
  if (!ReadLiveHit(data, size, fromServer, type, h, wave, force)) return false;
  ZMonster* a = FindMonsterByGUMID(h.target, false);
  if (!a || a->IsDead()) return RefuseExplosionMessage("it names no living actor", type);
  // A repeated hit counts as applied but pushes him only once. The mark stays until
  // FreeExplosionWave takes it off.
  if (a->HasBlastId(wave->ID)) return true;
  a->AddBlastId(wave->ID);
  // The server runs its own OnBlast under this same seed, so the random draws agree. The scope has
  // to last until OnBlast returns.
  SeededRandomScope seeded(std::uint32_t(h.seed));
  a->OnBlast(*wave, force);
  return true;
}

bool ReceiveBlastHitObject(const std::uint8_t* data, std::size_t size, bool fromServer) {
  const GameMessageKind type = GameMessageKind::kBlastHitObject;
  BlastHit h;
  ExplosionWave* wave = nullptr;
  float force = 0;
  if (!ReadLiveHit(data, size, fromServer, type, h, wave, force)) return false;
  SceneObject* o = FindSceneObject(h.target);
  if (!o || o->m_Removed) return RefuseExplosionMessage("it names no scene object", type);
  if (o->HasBlastId(wave->ID)) return true;
  SeededRandomScope seeded(std::uint32_t(h.seed));
  // From 1000000 up the answer means the blast destroyed the object, so it is marked only below
  // that, as in BlastShell.
  if (o->OnBlast(*wave, force) < 1000000.0f) o->AddBlastId(wave->ID);
  return true;
}

bool ReceiveLightBroken(const std::uint8_t* data, std::size_t size, bool fromServer) {
  const GameMessageKind type = GameMessageKind::kLightBroken;
  if (!fromServer) return RefuseExplosionMessage("it did not come from the server", type);
  std::int32_t index = -1;
  if (!ReadLightBroken(data, size, index)) return RefuseExplosionMessage("its size is wrong", type);
  World* world = CurrentWorld();
  // The index is the light's position in the server's list, so both machines must hold the lights
  // in the same order. A slot may also be empty.
  if (!world || !gLightManager || index < 0 || index >= world->m_Lights.Count() || !world->m_Lights.At(index))
    return RefuseExplosionMessage("it names no level light", type);
  gLightManager->RemoveLight(world->m_Lights.At(index), true);
  return true;
}

bool RouteBlastHitActor(const GameMessage& m) {
  ReceiveBlastHitActor(m.payload.data(), m.payload.size(), FromServerOf(m));
  return true;
}

bool RouteBlastHitObject(const GameMessage& m) {
  ReceiveBlastHitObject(m.payload.data(), m.payload.size(), FromServerOf(m));
  return true;
}

bool RouteLightBroken(const GameMessage& m) {
  ReceiveLightBroken(m.payload.data(), m.payload.size(), FromServerOf(m));
  return true;
}

// ---- the actor's place ----

void WriteActorPlace(const ActorPlace& p, std::vector<std::uint8_t>& out) {
  ByteSink w(out);
  w.I32(p.gumid);
  w.V3(p.position);
  w.V3(p.angles);
}

bool ReadActorPlace(const std::uint8_t* data, std::size_t size, ActorPlace& out) {
  ByteCursor c(data, size);
  ActorPlace p;
  p.gumid = c.I32();
  p.position = c.V3();
  p.angles = c.V3();
  if (c.Failed() || c.Left() != 0) return false;
  out = p;
  return true;
}

bool ReceiveActorPlace(const std::uint8_t* data, std::size_t size, bool fromServer) {
  const GameMessageKind type = GameMessageKind::kActorPlace;
  if (!fromServer) return RefuseExplosionMessage("it did not come from the server", type);
  ActorPlace p;
  if (!ReadActorPlace(data, size, p)) return RefuseExplosionMessage("its size is wrong", type);
  // Checked before the actor is moved, so a position that is not finite never reaches him.
  if (!InsideLevel(p.position)) return RefuseExplosionMessage("the place lies outside the level", type);
  ZMonster* a = FindMonsterByGUMID(p.gumid, true);
  if (!a) return RefuseExplosionMessage("it names no actor", type);
  // Translate takes a shift, not a place: from x 10 to a sent x of 12.5 he moves by 2.5.
  const Vec3 d = p.position - a->m_Position;
  a->Translate(d, d, d);
  return true;
}

bool RouteActorPlace(const GameMessage& m) {
  ReceiveActorPlace(m.payload.data(), m.payload.size(), FromServerOf(m));
  return true;
}

// Takes his place as it is at the call, so BlastShell calls it before OnBlast.
void SendActorPlace(const ZMonster* actor) {
  if (!actor) return;
  ActorPlace p;
  p.gumid = actor->GUMID;
  p.position = actor->m_Position;
  p.angles = actor->m_Angles;
  std::vector<std::uint8_t> payload;
  WriteActorPlace(p, payload);
  SendEffectMessage(GameMessageKind::kActorPlace, payload);
}
