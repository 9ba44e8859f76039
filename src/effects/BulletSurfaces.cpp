// What a bullet does where it strikes: the material's sound, sparks, a hole
// or broken glass, a lamp put out, and the weaker bullet that glances off
// (ricochet) or goes on through (pass-through).
#include <algorithm>
#include <cmath>

#include "Monster/actors/BodyModels.h"
#include "Monster/actors/ZMonster.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollideTri.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "effects/Decals.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "effects/ShootData.h"
#include "effects/Sparks.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "models/MeshObject.h"
#include "models/ModelRef.h"
#include "models/SceneModel.h"
#include "objects/WorldObject.h"
#include "world/Fragile.h"
#include "world/LightManager.h"
#include "world/Materials.h"
#include "world/World.h"

namespace {

constexpr std::uint32_t kRicochetTrace = 7999, kPassTrace = 5951;
constexpr std::uint32_t kActorsAndObjects = 3, kObjectsOnly = 2;
constexpr float kReach = 300.0f, kMissDistance = 150.0f;
constexpr int kWindow = 9;

// The point reached after flightTime: speed 400 for 0.1 seconds is 40 units along the direction.
Vec3 ArrivalPoint(const ShootData& b) { return b.start + b.direction * (b.speed * b.flightTime); }

// A number outside the table falls back to entry 0.
const MaterialDesc& Desc(int m) { return gMaterialDescs[m >= 0 && m < kMaterialCount ? m : 0]; }

// Picks in proportion to weight. With weights 1 and 3 a draw of 0.5 gives r = 2; the first entry
// leaves 1, the second takes it below zero and is chosen. Negative weights count as 0, and if all
// are 0 the first entry wins. An empty list takes no draw.
const std::string* PickSound(const std::vector<SoundChoice>& list) {
  float total = 0;
  for (const SoundChoice& c : list) total += std::max(0.0f, c.weight);
  if (list.empty()) return nullptr;
  float r = RandomFloat() * total;
  for (const SoundChoice& c : list) {
    r -= std::max(0.0f, c.weight);
    if (r <= 0) return &c.file;
  }
  // Reached only when rounding leaves r slightly above zero after the last entry.
  return &list.back().file;
}

void PlayFrom(const std::vector<SoundChoice>& list, const Vec3& at, float nearDistance) {
  if (const std::string* s = PickSound(list); s && !s->empty())
    GetEffectsHooks().PlaySoundAt(s->c_str(), at, nearDistance, 200.0f);
}

}  // namespace

// Searches the members of each side for the actor whose scene model is this very object; null when
// there is none or no multiplayer manager exists.
ZMonster* ActorOwning(const CollisionObject* model) {
  if (!model || !gMultiPlayer) return nullptr;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    GameSide* side = gMultiPlayer->Side(s);
    if (!side) continue;
    for (SafeListIter it(side->m_Members); it.Next();)
      if (auto* a = it.As<ZMonster>();
          a && a->m_Model && static_cast<const CollisionObject*>(SceneOf(a->m_Model)) == model)
        return a;
  }
  return nullptr;
}

namespace {

struct Trace {
  bool hit = false;
  Vec3 point, normal;
  CollideTri* triangle = nullptr;
  ZMonster* actor = nullptr;
  float distance = kMissDistance;
};

Trace Cast(const Vec3& from, const Vec3& direction, std::uint32_t flags, std::uint32_t classes) {
  Trace t;
  CollisionWorld* w = CurrentCollisionWorld();
  if (!w || !Finite(from) || !Finite(direction)) return t;
  Vec3 a = from, b = from + direction * kReach;
  SegmentHit hit;
  if (!w->TestSegment(a, b, flags, classes, hit)) return t;
  t.hit = true;
  t.point = hit.m_Point;
  t.normal = hit.m_Normal;
  // A hit on a model reports no triangle, so MakeFollower does not count it as an object hit; the
  // actor is looked up from the model instead.
  t.triangle = hit.m_Model ? nullptr : hit.m_Tri;
  t.actor = ActorOwning(hit.m_Model);
  t.distance = Vec3Distance(from, hit.m_Point);
  return t;
}

// Numbers are used up only on the server of a running network match or while recording; otherwise
// the bullet gets -1.
int NextNetworkId() {
  EffectManager* m = gEffectManager;
  if (!m || !((IsNetworkSession() && IsServerOfRunningMatch()) || IsRecording())) return -1;
  return m->NextID++;
}

// The old bullet's round goes on in the new bullet, marked by what it met;
// the old bullet keeps a fresh round of the same kind.
void HandOverRound(ShootData& from, ShootData& to, bool passThrough) {
  Item* round = from.bulletItem.get();
  if (!round) return;
  const AmmoInfo* ammo = round->This ? round->This->Ammo() : nullptr;
  // With d = 0.2, the first factor is multiplied by 0.8, the second by 1.1, and the third by 0.8
  // on a pass-through or set to 0 on a ricochet. Without ammo data d is 0.
  const float d = ammo ? ammo->DamageFactors[3] : 0.0f;
  if (AmmoData* a = round->Ammo()) {
    a->Deformation[0] *= 1 - d;
    a->Deformation[1] *= d * 0.5f + 1;
    a->Deformation[2] = passThrough ? a->Deformation[2] * (1 - d) : 0.0f;
  }
  to.bulletItem = std::move(from.bulletItem);
  // round still points at the item, which `to` now owns, so its kind can be read after the move.
  from.bulletItem = MakeItem(round->This);
}

// Builds the next bullet from what the trace met; a miss flies 150 units to nothing. The round
// changes hands only after the bullet exists, so a failed creation leaves b with its own.
EffItem* MakeFollower(ShootData& b, const Vec3& start, const Trace& t, const Vec3& direction, int id,
                      bool passThrough) {
  BulletTemplate tmpl;
  tmpl.speedFactor = b.speedFactor;
  tmpl.ammo = b.bulletItem ? b.bulletItem->This : nullptr;
  tmpl.start = start;
  tmpl.distance = t.hit ? t.distance : kMissDistance;
  tmpl.end = start + direction * tmpl.distance;
  tmpl.objectHit = t.hit && t.triangle;
  tmpl.hitNormal = t.normal;
  tmpl.targetObject = t.triangle;
  tmpl.actorHit = t.actor;
  tmpl.bodyPart = t.actor ? t.actor->GetBodyPartAt(&t.point) : 0;
  tmpl.damageKind = b.damageKind;
  EffItem* item = CreateBullet(tmpl, b.shooter, &b);
  if (!item) return nullptr;
  item->SetID(id);
  HandOverRound(b, *static_cast<ShootData*>(item->data), passThrough);
  return item;
}

}  // namespace

int MaterialOfTriangle(const CollideTri* t) {
  if (!t || t->material == -1) return 0;
  // The top four bits are not part of the material number: 0x30000005 gives 5. Numbers past the
  // table, like -1, become 0.
  const int m = int(std::uint32_t(t->material) & 0x0FFFFFFFu);
  return m < kMaterialCount ? m : 0;
}

bool DecideRicochet(const ShootData& b, float ricochetAngle, float probability, float draw) {
  if (b.energy <= 0.3f) return false;
  float c = Dot(b.direction, b.hitNormal);
  // An even passCount means the bullet comes from outside, against the normal, so the sign is
  // turned. The angle is then 0 for a head-on hit and near a right angle for a grazing one.
  if (b.passCount % 2 == 0) c = -c;
  const float angle = std::acos(std::clamp(c, -1.0f, 1.0f));
  if (std::fabs(angle) < ricochetAngle) return false;
  // Surfaces tilted less than 60 degrees from level ground never ricochet.
  if (b.hitNormal.y > 0.5f) return false;
  return !(draw > probability);
}

// Blends the mirrored direction (r = 1) with the normal (r = 0). Direction (0.6, -0.8, 0) on
// normal (0, 1, 0) mirrors to (0.6, 0.8, 0); r = 0.5 without jitter gives (0.3, 0.9, 0) before
// normalizing. A zero sum falls back to the normal.
Vec3 RicochetDirection(const Vec3& direction, const Vec3& normal, float r, const Vec3& jitter) {
  const Vec3 mirror = direction - normal * (2 * Dot(direction, normal));
  Vec3 d = mirror * r + normal * (1 - r) + jitter;
  return Vec3LengthSq(d) > 0 ? Vec3Normalize(d) : normal;
}

bool RicochetBullet(ShootData* b, ArrivalRecord* record) {
  if (!b) return false;
  // The deciding machine writes its outcome into the record and the others follow it. Without a
  // record there is nothing to follow, so this machine decides; past this point a non-deciding
  // machine has a record.
  const bool deciding = DecidesOutcomes() || !record;
  bool ricochet;
  const AmmoInfo* ammo = b->bulletItem && b->bulletItem->This ? b->bulletItem->This->Ammo() : nullptr;
  const float probability = ammo ? ammo->AmmoParamA : 0.0f;
  // The draw is taken only when the other rules allow a ricochet; the other
  // machines take it too (and ignore it), so the seeded draws after it, the
  // new direction's, stay the same everywhere.
  const bool allowed = DecideRicochet(*b, Desc(MaterialOfTriangle(b->targetObject)).ricochetAngle, probability, 0.0f);
  const bool drawn = allowed && !(RandomFloat() > probability);
  if (deciding) {
    ricochet = drawn;
    if (record) record->ricochet = ricochet;
  } else {
    ricochet = record->ricochet != 0;
  }
  if (!ricochet) return false;
  // Halved before MakeFollower, which creates the new bullet from b.
  b->energy *= 0.5f;
  const Vec3 p = ArrivalPoint(*b);
  // Stepping back keeps the new trace from starting on or behind the surface just struck.
  const Vec3 start = p - b->direction * 0.05f;
  const float r = RandomFloat();
  const Vec3 jitter(RandomFloat() - 0.5f, RandomFloat() - 0.5f, RandomFloat() - 0.5f);
  const Vec3 direction = RicochetDirection(b->direction, b->hitNormal, r, jitter);
  Trace t;
  int id = -1;
  if (deciding) {
    t = Cast(start, direction, kRicochetTrace, kActorsAndObjects);
    id = NextNetworkId();
    if (record) {
      record->continuationActor = t.actor;
      record->continuingId = id;
    }
  } else {
    // Actors are left out here because the one that was hit comes from the record.
    t = Cast(start, direction, kPassTrace, kObjectsOnly);
    if (record->continuationActor) t.actor = record->continuationActor;
    id = record->continuingId;
  }
  MakeFollower(*b, start, t, direction, id, false);
  return true;
}

// Sends the bullet on in the same direction, or returns null when it meets nothing more or is too
// weak. A deciding machine records either answer.
EffItem* ContinueBullet(ShootData* b, ArrivalRecord* record, bool brokenGlass) {
  if (!b) return nullptr;
  const bool deciding = DecidesOutcomes() || !record;
  if (!deciding && record->continuingId == -1) return nullptr;
  // Broken glass has lost its targetObject by now, so its material cannot be read from the
  // triangle.
  const int entry = brokenGlass ? kWindow : MaterialOfTriangle(b->targetObject);
  const Vec3 p = ArrivalPoint(*b);
  // A small step forward keeps the trace from finding the struck surface again.
  const Vec3 start = p + b->direction * 0.01f;
  Trace t = Cast(start, b->direction, kPassTrace, kActorsAndObjects);
  if (!deciding) {
    // The deciding machine's word on what the continuation met.
    t.hit = t.hit && record->continuationHit;
    if (record->continuationActor) t.actor = record->continuationActor;
  }
  auto none = [&]() -> EffItem* {
    if (record && deciding) {
      record->continuingId = -1;
      record->continuationHit = 0;
    }
    return nullptr;
  };
  if (!t.hit) return none();
  // decCoeff is the share of energy lost in the material: 0.8 with a coefficient of 0.25 leaves
  // 0.6.
  if (!b->stopped) b->energy *= 1 - Desc(entry).decCoeff;
  // The bullet has just entered an object and the next triangle belongs to the same owner, so that
  // triangle is its far side.
  const bool leaving = b->passCount % 2 == 0 && t.triangle && b->targetObject &&
                       t.triangle->owner == b->targetObject->owner && t.triangle->owner;
  if (leaving) {
    // Looks ahead to whether the bullet would get out again, without changing its energy. Energy
    // 0.6 over 30 units falls to 0.54, and an exit coefficient of 0.5 leaves 0.27, below 0.3, so
    // it stays inside.
    const float h = b->energy * (1 - t.distance * 0.0033333334f);
    if (h - h * Desc(MaterialOfTriangle(t.triangle)).decCoeff < 0.3f) return none();
  } else if (b->energy < 0.3f) {
    return none();
  }
  // The parity tells inside from outside for the next surface, so it must change before the
  // follower is made from b.
  ++b->passCount;
  int id = -1;
  if (deciding) {
    id = NextNetworkId();
    if (record) {
      record->continuingId = id;
      record->continuationHit = 1;
      record->continuationObjectId = t.triangle ? t.triangle->uid : -1;
      record->continuationActor = t.actor;
    }
  } else {
    id = record->continuingId;
  }
  return MakeFollower(*b, start, t, b->direction, id, true);
}

// The steps depend on each other: a ricochet rules out passing through, and whether the glass
// broke decides on the decal, the lamp and the material used by ContinueBullet. b must not be
// null.
void ArriveAtSurface(ShootData* b, ArrivalRecord* record) {
  CollideTri* tri = b->targetObject;
  // Its target left the grid: a miss.
  if (!tri || b->retrace) return;
  const int m = MaterialOfTriangle(tri);
  const MaterialDesc& desc = Desc(m);
  const Vec3 p = ArrivalPoint(*b);
  bool tryPass = false;
  if (b->model) {
    if (RicochetBullet(b, record)) {
      PlayFrom(desc.ricochetSounds, p, 10.0f);
    } else {
      PlayFrom(desc.hitSounds, p, 7.0f);
      tryPass = true;
    }
  }
  SpawnSparks(b->speed * b->flightTime, p, b->direction, b->hitNormal);
  bool broken = false;
  World* world = CurrentWorld();
  if (desc.fragile && world && world->Glass() && world->Glass()->HasPane(tri)) {
    GlassContact contact;
    contact.point = p;
    contact.direction = b->direction;
    contact.speed = b->speed;
    world->Glass()->Hit(tri, 1.0f, contact);
    broken = world->Glass()->IsTriangleBroken(tri);
    if (broken) {
      b->targetObject = nullptr;
      // A broken pane counts as both of its faces. With the increment in ContinueBullet, passCount
      // goes from 0 to 2, so the bullet is outside again for the next surface.
      if (tryPass) ++b->passCount;
    }
  }
  if (!broken)
    if (DecalManager* decals = Decals()) {
      ImpactRecord r;
      r.kind = 0;
      r.timeToLive = -1.0f;
      r.shotStart = b->start;
      r.triangle = tri;
      r.point = p;
      r.normal = b->hitNormal;
      r.material = m;
      decals->AddImpactDecal(r);
    }
  // A shot lamp may go out.
  if (world && gLightManager && !broken) {
    const auto* mesh = dynamic_cast<const MeshObject*>(tri->owner);
    auto it = mesh ? world->m_LightSwitchOf.find(mesh) : world->m_LightSwitchOf.end();
    if (it != world->m_LightSwitchOf.end() && it->second >= 0 &&
        std::size_t(it->second) < world->m_SwitchLights.size()) {
      auto& lights = world->m_SwitchLights[std::size_t(it->second)];
      const bool lit = std::any_of(lights.begin(), lights.end(), [](LightSource* l) { return l && l->on; });
      // The draw is taken only when a lamp of this switch is lit. One time in ten all its lit
      // lamps break together.
      if (lit && RandomFloat() < 0.1f)
        for (LightSource* l : lights)
          if (l && l->on) gLightManager->BreakLight(l, true);
    }
  }
  if (tryPass)
    ContinueBullet(b, record, broken);
  else if (record)
    record->continuationHit = 0;
}
