/*
 * Turns the bullets of one shot into bytes and back, and hands single bullets on as templates.
 * Write and Read must keep the same field order, because the form has no tags and some fields
 * appear only when an earlier value calls for them. GetBullet works later, on a filled payload,
 * and looks its ids up in the running game.
 */
#include "effects/ShotPayload.h"

#include <cmath>

#include "Monster/actors/ActorRegistry.h"
#include "Monster/actors/ZMonster.h"
#include "core/ByteCursor.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "effects/ShootData.h"
#include "items/ItemDefs.h"
#include "world/World.h"

void ShotPayload::Write(std::vector<std::uint8_t>& out) const {
  ByteSink w(out);
  // The count travels in one byte, so 300 bullets are written as the first 255; uncut, the count
  // would wrap to 44.
  const std::size_t n = bullets.size() > 255 ? 255 : bullets.size();
  w.U8(std::uint8_t(n));
  w.F32(speedFactor);
  w.U16(ammoDef);
  w.I32(shot);
  w.I32(damageKind);
  for (std::size_t i = 0; i < n; ++i) {
    const Bullet& b = bullets[i];
    w.I32(b.actorGumid);
    if (b.actorGumid != -1) w.U8(b.bodyPart);
    w.V3(b.start);
    w.V3(b.end);
    w.F32(b.distance);
    w.U8(b.objectHit ? 1 : 0);
    if (b.objectHit) {
      w.V3(b.normal);
      w.I32(b.objectId);
    }
  }
}

bool ShotPayload::Read(const std::uint8_t* data, std::size_t size, std::size_t* used) {
  ByteCursor r(data, size);
  // Filled apart from this object and moved in at the end, so a refused payload leaves the old
  // bullets and `used` as they were.
  ShotPayload p;
  const int n = r.U8();
  p.speedFactor = r.F32();
  p.ammoDef = r.U16();
  p.shot = r.I32();
  p.damageKind = r.I32();
  const char* why = r.Failed() ? "it is cut short" : !std::isfinite(p.speedFactor) ? "its speed factor" : nullptr;
  for (int i = 0; i < n && !why; ++i) {
    Bullet b;
    b.actorGumid = r.I32();
    if (b.actorGumid != -1) b.bodyPart = r.U8();
    b.start = r.V3();
    b.end = r.V3();
    b.distance = r.F32();
    const std::uint8_t flag = r.U8();
    b.objectHit = flag != 0;
    if (b.objectHit) {
      b.normal = r.V3();
      b.objectId = r.I32();
    }
    if (r.Failed())
      why = "it is cut short";
    else if (flag > 1)
      why = "an object flag is neither 0 nor 1";
    else if (b.bodyPart >= kBodyPartCount)
      why = "a body part is out of range";
    else if (!Finite(b.start) || !Finite(b.end) || !std::isfinite(b.distance) || !Finite(b.normal))
      why = "a point is not a number";
    else
      p.bullets.push_back(b);
  }
  if (why) {
    LogMessage(5, "Shot record refused: %s", why);
    return false;
  }
  if (used) *used = r.Pos();
  *this = std::move(p);
  return true;
}

bool ShotPayload::GetBullet(int index, BulletTemplate& t) const {
  if (index < 0 || std::size_t(index) >= bullets.size()) return false;
  const ItemDef* def = GetItemDef(ammoDef);
  if (!def || !def->Ammo()) {
    LogMessage(5, "Shot record: definition %d is no ammunition", int(ammoDef));
    return false;
  }
  const Bullet& b = bullets[std::size_t(index)];
  // Reset after the checks, so a false return leaves the caller's template untouched.
  t = BulletTemplate{};
  t.speedFactor = speedFactor;
  t.ammo = def;
  t.start = b.start;
  t.end = b.end;
  t.distance = b.distance;
  t.objectHit = b.objectHit;
  t.hitNormal = b.normal;
  t.actorHit = b.actorGumid != -1 ? FindMonsterByGUMID(b.actorGumid, true) : nullptr;
  t.bodyPart = b.bodyPart;
  // The lookups do not decide the result: without a world targetObject is null and the bullet
  // still counts.
  World* w = b.objectHit && b.objectId != -1 ? CurrentWorld() : nullptr;
  t.targetObject = w ? w->FindTriangleByUID(b.objectId) : nullptr;
  t.damageKind = damageKind;
  return true;
}
