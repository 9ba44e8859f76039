/*
 * Flies bullets from the muzzle to the end their trace found, draws their streaks and applies the
 * hit on arrival. CreateBullet checks the template and fills a ShootData, which
 * CreateShootDataItem moves into the pool and links as an effect item. StepShootData then moves
 * it, feeds the tracer and muzzle light, and starts the arrival when the flight time is used up;
 * DecideArrival runs it on a seed that other machines can repeat. FreeShootData releases what the
 * bullet holds and may leave a copy of its streak in gEndedStreaks for one more draw.
 */
#include "effects/ShootData.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/Hits.h"
#include "Monster/actors/ActorNetwork.h"
#include "Monster/actors/SkillInfo.h"
#include "Monster/actors/StatsInfo.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "MultiPlayer/Manager.h"
#include "collision/CollisionWorld.h"
#include "core/Log.h"
#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "core/SmallBlockPool.h"
#include "effects/Blood.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemTables.h"
#include "objects/WorldObject.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"
#include "world/LightManager.h"
#include "world/LightSource.h"

namespace {

constexpr const char* kTracerTexture = "bmp\\bullets\\NewTrailNarrow.tga";
constexpr int kExperienceSkill = 12;

bool Hostile(const ZMonster* from, const ZMonster* to) {
  return gMultiPlayer && gMultiPlayer->Attitude(from->SideIndex, to->SideIndex) == atHostile;
}

// The shooter's kill: experience for it and, less, for every member of the
// sides allied to its side.
void ExerciseKill(ZMonster* shooter) {
  shooter->SkillInfo.Exercise(kExperienceSkill, 4.0f);
  if (!gMultiPlayer) return;
  for (int s = 0; s < gMultiPlayer->SideCount(); ++s) {
    if (gMultiPlayer->Attitude(shooter->SideIndex, s) != atAllied) continue;
    senses::ForEachSideActor(gMultiPlayer->Side(s), [](ZMonster* a) { a->SkillInfo.Exercise(kExperienceSkill, 1.0f); });
  }
}

}  // namespace

// ---- the tracer ----

bool TracerSpan(float d, float maximum, float segment, float minimum, float* head, float* tail) {
  // The negated test also turns away a distance that is not a number. With minimum 0.3, segment 10
  // and a maximum of 69.8, d = 6 gives head 6 and tail 0.3, and d = 25 gives 25 and 15.
  if (!(d >= minimum)) return false;
  if (d >= maximum) {
    *head = maximum;
    *tail = std::max(minimum, std::min(maximum - segment, maximum));
  } else {
    *head = d;
    *tail = std::max(minimum, d - segment);
  }
  return true;
}

void BulletTracer::Init(ShootData* b) {
  // Speed and flight time must already be set, and the bullet must be at its final address, which
  // is kept here. Speed 700 and a flight of 0.1 s give a segment of 10 and a reach of 69.8.
  bullet = b;
  texture = LoadTexture(kTracerTexture, {}, true, -1);
  width = b->pellet ? 0.008f : 0.02f;
  segment = b->speed * 0.014285714f;
  maxDistance = b->speed * b->flightTime - 0.2f;
  alive = true;
  done = false;
}

void BulletTracer::Update() {
  shows = false;
  if (!bullet || done) return;
  const ShootData& b = *bullet;
  const float d = Vec3Distance(b.start, b.position);
  float head = 0, tail = 0;
  if (!TracerSpan(d, maxDistance, segment, minDistance, &head, &tail)) return;
  // The bullet moves on after its arrival, so d can pass the reach by a whole segment. The first
  // step beyond that still shows the streak and clears alive; the next one sets done.
  if (d > segment + maxDistance) {
    if (!alive) {
      done = true;
      return;
    }
    alive = false;
  }
  headPoint = b.start + b.direction * head;
  tailPoint = b.start + b.direction * tail;
  along = b.direction;
  shows = true;
}

void BulletTracer::Draw() const {
  if (!shows) return;
  const Vec3 mid = (headPoint + tailPoint) * 0.5f;
  const float length = Vec3Distance(headPoint, tailPoint);
  const Vec3 camera = gRender.cameraPosition;
  const float cameraDistance = Vec3Distance(camera, mid);
  // From 5 units on the width grows with the distance, which keeps it steady on screen: 0.02
  // becomes 0.06 at 20 units.
  const float w = cameraDistance >= 5.0f ? cameraDistance * width * 0.15f : width;
  const Vec3 across = Cross(camera - mid, along);
  // The camera on the bullet's line sees no streak.
  if (!(Vec3LengthSq(across) > 1e-12f) || !texture) return;
  const Vec3 side = Vec3Normalize(across);
  if (!Finite(side) || !Finite(mid) || !std::isfinite(length) || !std::isfinite(w)) return;
  WorldQuadQueue::AddSpanned(texture, mid, along, side, length, w, false);
}

namespace {
// Copies, because the shots they came from are already back in the pool. Draw uses only the
// tracer's own fields, so their null bullet does not matter.
std::vector<BulletTracer> gEndedStreaks;
}  // namespace

void ForgetEndedStreaks() { gEndedStreaks.clear(); }

void DrawEndedStreaks() {
  for (const BulletTracer& t : gEndedStreaks) t.Draw();
}

void DrawShootData(void* p) { static_cast<const ShootData*>(p)->tracer.Draw(); }

// ---- bullets ----

EffItem* CreateShootDataItem(ShootData&& tmpl) {
  if (!gEffectManager) return nullptr;
  auto* b = PoolNew<ShootData>(std::move(tmpl));
  // The tracer came across with the move and has to point at the pooled bullet, not at the
  // template.
  b->tracer.bullet = b;
  b->freed = false;
  b->arrivalPending = true;
  // The extra 0.01 s makes the life outlast timeLeft, so that a single-player streak is not cut
  // off before the arrival.
  b->life = b->timeLeft + 0.01f;
  if (!IsNetworkSession() && !IsPlayback()) GetEffectsHooks().RequestBulletTime(b->life);
  if (b->shooter) {
    // A negative leftover is put right first, so this bullet counts as one. FreeShootData takes it
    // off again.
    if (b->shooter->m_Aim.BulletsInFlight < 0) b->shooter->m_Aim.BulletsInFlight = 0;
    ++b->shooter->m_Aim.BulletsInFlight;
  }
  auto* item = new EffItem(etShootData, b);
  item->ID = b->id;
  item->onFree = &FreeShootData;
  item->onStep = &StepShootData;
  item->onDraw = &DrawShootData;
  item->LinkInto(0);
  return item;
}

namespace {

void ReleaseMuzzleLight(ShootData& b) {
  if (!b.light) return;
  // The light leaves the manager before it is deleted, or the manager would be left with a
  // dangling pointer.
  if (gLightManager) gLightManager->RemoveDynamicLight(b.light.get());
  b.light.reset();
}

// The muzzle burns while the light time lasts, shrinking as it fades.
void StepLight(ShootData& b, float dt) {
  if (!(b.lightTime > 0)) return;
  b.lightTime -= dt;
  // A light whose time fits into its first step is never created. The time is set to 0 because
  // StepShootData keeps the item while it is positive.
  if (b.lightTime <= 0 || !gLightManager) {
    b.lightTime = 0;
    ReleaseMuzzleLight(b);
    return;
  }
  LightSource* light = b.light.get();
  if (!light) {
    b.light = std::make_unique<LightSource>();
    light = b.light.get();
    light->Init(&b.start, b.lightColour[0], b.lightColour[1], b.lightColour[2], b.lightColour[3], 8 * b.lightTime);
    gLightManager->AddLight(light);
    return;
  }
  light->Init(&b.start, b.lightColour[0], b.lightColour[1], b.lightColour[2], b.lightColour[3], 8 * b.lightTime);
  light->OnChanged();
}

}  // namespace

void FreeShootData(void* p, int reason) {
  auto* b = static_cast<ShootData*>(p);
  if (reason == kFreeEnded && b->tracer.shows) {
    gEndedStreaks.push_back(b->tracer);
    gEndedStreaks.back().bullet = nullptr;
  }
  b->spent = true;
  b->model.reset();
  ReleaseMuzzleLight(*b);
  b->bulletItem.reset();
  if (b->shooter && --b->shooter->m_Aim.BulletsInFlight < 0) b->shooter->m_Aim.BulletsInFlight = 0;
  PoolDelete(b);
}

namespace {

// The deciding machine's arrival: one seed drawn, the arrival run on it, the
// peers (and the recording) told.
void DecideArrival(ShootData* b) {
  ArrivalRecord record;
  // The seed comes from the ordinary generator, while the arrival's own draws come from the seeded
  // scope, which closes before the record is sent.
  record.seed = RandomNext();
  {
    SeededRandomScope seeded(std::uint32_t(record.seed));
    BulletArrival(b, &record);
  }
  if (b->id == -1) return;
  if (IsNetworkSession() || IsRecording()) GetEffectsHooks().SendBulletArrived(b, record);
  // Its end tells nobody: the arrival message did.
  if (EffectManager* m = gEffectManager)
    if (EffItem* item = m->FindByData(b)) item->SetID(-1);
  b->id = -1;
}

}  // namespace

// Arrival and removal are separate: the item stays while its model, streak or light has something
// left, or while a networked bullet on a remote machine still has its id. The position moves on
// after timeLeft reaches 0, since the tracer needs that distance to finish.
bool StepShootData(void* p, float dt) {
  auto* b = static_cast<ShootData*>(p);
  const bool remote = IsNetworkClient() || IsPlayback();
  b->timeLeft = std::max(0.0f, b->timeLeft - dt);
  b->position = b->position + b->direction * (b->speed * dt);
  if (b->gravity) b->direction.y -= 9.81f * dt;
  if (WorldObject* m = b->model.get()) {
    m->m_Position = b->position;
    m->UpdateTransform(true);
    // Out of the level's square: the model goes, the streak still fades.
    const CollisionWorld* w = CurrentCollisionWorld();
    const float e = w ? w->m_Extent : 0.0f;
    if ((!remote || b->id == -1) && e > 0 && (std::fabs(b->position.x) > e || std::fabs(b->position.z) > e)) {
      b->position.x = std::clamp(b->position.x, -e, e);
      b->position.z = std::clamp(b->position.z, -e, e);
      b->model.reset();
    }
  }
  b->tracer.Update();
  b->life -= dt;
  if (!IsNetworkSession() && !IsPlayback() && b->life <= 0) b->tracer.done = true;
  StepLight(*b, dt);
  // timeLeft stays at 0 on later steps, so arrivalPending is what keeps the arrival from running
  // again.
  if (b->timeLeft <= 0 && b->arrivalPending) {
    if (!remote)
      DecideArrival(b);
    else if (b->id == -1)
      BulletArrival(b, nullptr);  // a local bullet; the networked ones wait for the message
  }
  // A blast's light rides on its first fragment, whose streak is over long
  // before the light has burnt its time.
  return (b->id != -1 && remote) || b->model || !b->tracer.done || b->lightTime > 0;
}

void BulletArrival(ShootData* b, ArrivalRecord* record) {
  if (!b) return;
  // Other machines replay this from the same seed. Moving a random draw, or making one depend on
  // something local to a machine, would change the draws after it and put them out of step.
  EffectsHooks& h = GetEffectsHooks();
  const bool remote = IsNetworkClient() || IsPlayback();
  b->arrivalPending = false;
  if (b->id != -1 && record) {
    if (remote)
      b->stopped = record->stopped != 0;
    else
      record->stopped = b->stopped;
  }
  // A bullet that was stopped or has no surface to strike skips ArriveAtSurface, and its record
  // must then report no continuation.
  if (b->hitPending && !b->stopped)
    ArriveAtSurface(b, record);
  else if (record)
    record->continuationHit = 0;
  b->hitPending = false;

  if (ZMonster* target = b->targetActor) {
    // The bullet ends on the actor: its centre stands for the point of arrival.
    Vec3 centre;
    target->GetCentrePosition(centre);
    // The hit comes first: the damage it returns sets the blood, and IsDead below is asked after
    // it.
    const float damage = TakeBulletHit(*target, b->shooter, b->damageKind, b->speedFactor, b->bulletItem.get(),
                                       b->bodyPart, b->start, centre);
    SpawnBlood(damage, ArrivalPointOf(*b), b->direction, target);
    if (ZMonster* shooter = b->shooter) {
      const bool hostile = Hostile(shooter, target);
      // The draw is made whatever the target's voice: its remark queue is
      // kept only where it is on the local side, and every machine's
      // generator must stay in step through the arrival.
      const bool remark = RandomFloat() < 0.3f;
      if (remark && hostile && !h.IsVoiceBusy(target)) h.SayPhrase(shooter, "PC hits target ");
      if (!b->gravity && shooter->StatsInfo) shooter->StatsInfo->RecordHit(target);
      if (hostile) {
        if (target->IsDead()) {
          if (gMultiPlayer && shooter->SideIndex == gMultiPlayer->LocalSideIndex()) h.PostKilledEnemy(shooter, target);
          ExerciseKill(shooter);
        } else {
          h.TellAttacked(target, shooter);
        }
      }
    }
    b->targetActor = nullptr;
  }
  b->model.reset();
  if (remote && b->id != -1)
    if (EffectManager* m = gEffectManager)
      if (EffItem* item = m->FindByID(b->id)) item->SetID(-1);
}

// Worked out from the start because position overshoots: at speed 700 and a 0.1 s flight the point
// is 70 away, while steps of 0.03 s carry position to 84.
Vec3 ArrivalPointOf(const ShootData& b) { return b.start + b.direction * (b.speed * b.flightTime); }

std::unique_ptr<WorldObject> MakeBulletModel(const AmmoInfo& ammo, const Vec3& start, const Vec3& end) {
  const std::string& name = ammo.ExtraModel2;
  if (name.empty() || name == "None" || name == "NONE" || name == "none") return nullptr;
  const std::string path = name.find('\\') == std::string::npos ? "Items\\" + name : name;
  auto o = std::make_unique<WorldObject>(-1, start, path.c_str(), false, 0, false);
  if (!o->m_Model) return nullptr;
  o->SetVisible(true);
  // Along the flight line.
  Vec3 forward = start - end;
  forward = Vec3LengthSq(forward) > 0 ? Vec3Normalize(forward) : Vec3(1, 0, 0);
  Vec3 up = forward.x == 0 && forward.z == 0 ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
  // Takes out the part of up that lies along forward, so the two meet at a right angle. Forward
  // (0.6, 0.8, 0) leaves (-0.48, 0.36, 0), which normalises to (-0.8, 0.6, 0).
  up = up - forward * Dot(up, forward);
  up = Vec3LengthSq(up) > 0 ? Vec3Normalize(up) : Vec3(0, 0, 1);
  o->m_Orientation[0] = forward;
  o->m_Orientation[1] = up;
  o->m_Orientation[2] = Cross(forward, up);
  o->UpdateTransform(true);
  return o;
}

EffItem* CreateBullet(const BulletTemplate& t, ZMonster* shooter, const ShootData* parent) {
  const AmmoInfo* ammo = t.ammo ? t.ammo->Ammo() : nullptr;
  if (!ammo) {
    LogMessage(5, "A bullet without ammunition is not made");
    return nullptr;
  }
  if (!Finite(t.start) || !Finite(t.end) || !std::isfinite(t.distance) || !std::isfinite(t.speedFactor)) {
    LogMessage(5, "A bullet with a point or speed that is not a number is not made");
    return nullptr;
  }
  ShootData b;
  const Vec3 line = t.end - t.start;
  // A bullet of no length flies nowhere: no direction, no streak.
  b.direction = Vec3LengthSq(line) > 0 ? Vec3Normalize(line) : Vec3();
  b.start = b.position = t.start;
  b.hitPending = t.objectHit;
  b.hitNormal = t.hitNormal;
  b.targetObject = t.targetObject;
  b.targetActor = t.actorHit;
  b.bodyPart = t.bodyPart;
  b.damageKind = t.damageKind;
  b.lightTime = t.lightTime;
  b.energy = parent ? parent->energy : 1.0f;
  b.passCount = parent ? parent->passCount : 0;
  b.speedFactor = t.speedFactor;
  b.shooter = shooter;
  b.pellet = ammo->Pellets > 1;
  b.speed = ammo->MuzzleSpeed * t.speedFactor;
  // Muzzle speed 800, factor 0.5 and 100 units to go take 0.25 s. No speed or a negative distance
  // gives 0, and the bullet arrives on its first step.
  b.flightTime = b.speed > 0 ? std::max(0.0f, t.distance) / b.speed : 0.0f;
  b.timeLeft = b.flightTime;
  b.gravity = false;
  EffItem* item = CreateShootDataItem(std::move(b));
  if (!item) return nullptr;
  auto* made = static_cast<ShootData*>(item->data);
  // b has been moved from, so the rest goes to the pooled bullet. Waiting until now also means
  // that a failed creation builds no round or model.
  made->bulletItem = MakeItem(const_cast<ItemDef*>(t.ammo));
  made->model = MakeBulletModel(*ammo, t.start, t.end);
  made->tracer.Init(made);
  item->pausable = true;
  item->realTime = false;
  return item;
}
