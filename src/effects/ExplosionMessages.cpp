#include "effects/ExplosionMessages.h"

#include <cmath>

#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/GameMessage.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "effects/Explosions.h"
#include "effects/ShotPayload.h"

namespace {

bool Refused(const char* why) {
  LogMessage(4, "Game message %d refused: %s", kMsgExplosion, why);
  return false;
}

bool InsideLevel(const Vec3& p) {
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z)) return false;
  const CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !(w->m_Extent > 0)) return std::fabs(p.x) < 1e6f && std::fabs(p.y) < 1e6f && std::fabs(p.z) < 1e6f;
  const float reach = w->m_Extent + 100;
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
  if (c.Failed() || !c.Has(std::size_t(n) * 6) || c.Left() != std::size_t(n) * 6) return Refused("its size is wrong");
  if (!InsideLevel(r.position)) return Refused("its centre lies outside the level");
  r.hits.resize(std::size_t(n));
  for (auto& h : r.hits) h.fragment = c.U8();
  for (auto& h : r.hits) h.gumid = c.I32();
  for (auto& h : r.hits) h.part = c.U8();
  for (std::size_t i = 0; i < r.hits.size(); ++i) {
    if (i > 0 && r.hits[i].fragment <= r.hits[i - 1].fragment) return Refused("its hits are out of order");
    if (r.hits[i].part < 0 || r.hits[i].part >= kBodyPartCount) return Refused("a body part is out of range");
    if (!FindMonsterByGUMID(r.hits[i].gumid, true)) return Refused("a GUMID names nobody");
  }
  out = std::move(r);
  return true;
}

bool ReceiveExplosion(const std::uint8_t* data, std::size_t size, bool fromServer) {
  if (!fromServer) return Refused("it did not come from the server");
  ExplosionRecord r;
  if (!ReadExplosionPayload(data, size, r)) return false;
  Explode(r);
  return true;
}

bool RouteExplosion(const GameMessage& m) {
  const bool fromServer = m.player < 0 || !gMultiPlayer || gMultiPlayer->NetworkMode() != nmServer;
  ReceiveExplosion(m.payload.data(), m.payload.size(), fromServer);
  return true;
}

void SendExplosionMessage(const ExplosionRecord& r) {
  if (!gMultiPlayer) return;
  std::vector<std::uint8_t> payload;
  WriteExplosionPayload(r, payload);
  if (gMultiPlayer->NetworkMode() == nmServer) {
    GameMessage* m = MakeGameMessage(kMsgExplosion, gMultiPlayer->LocalSideIndex());
    m->payload = payload;
    gMultiPlayer->Send(m, true, false);
  }
  if (gMultiPlayer->Hooks().IsRecording()) {
    GameMessage m;
    m.type = kMsgExplosion;
    m.side = gMultiPlayer->LocalSideIndex();
    m.payload = payload;
    gMultiPlayer->Hooks().RecordOutgoing(m);
  }
}
