/*
 * Writes particles and emitters as keyed text records and turns such records back into running
 * effect items. A loader reads its keys in the order the matching writer puts them, so the two
 * must change together. Callbacks and pictures are not written: the loader rebuilds them from the
 * kind number once the values have passed its checks. A particle's animation and fade are then
 * wound forward to its saved age, while an emitter's followed object is filled in later.
 */
#include "effects/ParticleSaves.h"

#include <algorithm>
#include <cmath>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "effects/EffectManager.h"
#include "effects/Particles.h"
#include "objects/ObjectServices.h"
#include "objects/WorldObject.h"

namespace {

bool Key(TextReader& r, const char* key) { return !r.Failed() && r.IsKeyword(key, true); }

// Must be asked before TemplateOf and StepOf, which treat a kind they don't know as debris.
bool Restorable(int kind) { return kind == pkTrail || kind == pkSmoke || kind == pkDebris; }

// Only a trail uses `size`; the other two templates roll a width and height anew, so a restored
// piece can differ in size from the saved one.
SpriteEffect TemplateOf(int kind, const Vec3& at, float size) {
  if (kind == pkTrail) return MakeTrailTemplate(at, size);
  return kind == pkSmoke ? MakePuffTemplate(at) : MakeFireballTemplate(at);
}

// Puffs share the debris step, as in SpawnSmokePuff; DrawParticle also picks its blend by this
// pointer.
void (*StepOf(int kind))(Particle&, float) { return kind == pkTrail ? &StepTrail : &StepDebris; }

// A loaded particle takes up its frames and fading where its age left them,
// so that it ends when it would have.
void ResumeAt(Particle& p) {
  // The fade below is the sum of StepDebris's small losses: 2 * age / life added up over time
  // gives age * age / life, so a 1 s piece aged 0.5 s resumes at alpha 0.75. Trails need none of
  // this, since StepTrail works out alpha from the age at each step.
  SpriteEffect& s = p.sprite;
  if (p.systemType == pkDebris) s.alphaOp = 4;
  if (p.age > 0 && s.frameTime > 0 && s.frameCount > 0) {
    // A trail aged 0.5 s with 0.06 s frames has passed 8 whole frames, so it resumes on frame 8
    // with about 0.02 s on the clock.
    const float frames = std::floor(p.age / s.frameTime);
    // The cap comes before the cast, as a huge saved age would not fit an int.
    s.frame = int(std::min(frames, float(s.frameCount - 1)));
    s.frameClock = std::clamp(p.age - frames * s.frameTime, 0.0f, s.frameTime);
  }
  // Debris and puffs lose alpha at twice their age ratio a second.
  if (p.systemType != pkTrail && p.lifeSpan > 0) s.alpha = std::max(0.0f, 1 - p.age * p.age / p.lifeSpan);
}

void LinkLoaded(EffItem* item) {
  item->pausable = true;
  item->realTime = false;
  item->LinkInto(0);
}

}  // namespace

void SaveParticle(TextWriter& w, const void* data) {
  const auto& p = *static_cast<const Particle*>(data);
  w.WriteKey("Id");
  w.WriteInt(p.id);
  w.WriteKey("SystemType");
  w.WriteInt(p.systemType);
  w.WriteKey("Age");
  w.WriteFloat(p.age);
  w.WriteKey("LifeSpan");
  w.WriteFloat(p.lifeSpan);
  w.WriteKey("OriginalSize");
  w.WriteFloat(p.baseSize);
  w.WriteKey("Twist");
  w.WriteFloat(p.twist);
  w.WriteKey("Direction");
  w.WriteVector(p.direction);
  w.WriteKey("Speed");
  w.WriteFloat(p.speed);
  // After the record, so that readers of the older form still read it.
  w.WriteKey("Pos");
  w.WriteVector(p.sprite.position);
}

SavedRecord LoadParticle(TextReader& r, EffItem** made) {
  *made = nullptr;
  Particle p;
  if (!Key(r, "Id")) return SavedRecord::Broken;
  p.id = r.ReadInt();
  if (!Key(r, "SystemType")) return SavedRecord::Broken;
  p.systemType = r.ReadInt();
  if (!Key(r, "Age")) return SavedRecord::Broken;
  p.age = r.ReadFloat();
  if (!Key(r, "LifeSpan")) return SavedRecord::Broken;
  p.lifeSpan = r.ReadFloat();
  if (!Key(r, "OriginalSize")) return SavedRecord::Broken;
  p.baseSize = r.ReadFloat();
  if (!Key(r, "Twist")) return SavedRecord::Broken;
  p.twist = r.ReadFloat();
  if (!Key(r, "Direction")) return SavedRecord::Broken;
  r.ReadVector(&p.direction);
  if (!Key(r, "Speed")) return SavedRecord::Broken;
  p.speed = r.ReadFloat();
  // Older saves have no place: such a particle runs out unseen.
  const bool placed = Key(r, "Pos");
  if (placed) r.ReadVector(&p.sprite.position);
  // Key answers false for a failed reader as well, so this tells a record without a place from a
  // cut one.
  if (r.Failed()) return SavedRecord::Broken;
  const bool finite = std::isfinite(p.age) && std::isfinite(p.lifeSpan) && std::isfinite(p.baseSize) &&
                      std::isfinite(p.twist) && std::isfinite(p.speed) && Finite(p.direction) &&
                      Finite(p.sprite.position);
  // Spawned ids start at 0, because an emitter's counter starts at -1 and is raised before use.
  if (!Restorable(p.systemType) || !finite || p.id < 0) {
    LogMessage(4, "Effects: a saved particle of kind %d is not restored", p.systemType);
    return SavedRecord::Dropped;
  }
  if (!gEffectManager) return SavedRecord::Dropped;
  auto* q = new Particle(p);
  // Replaces the whole sprite, so ResumeAt, which sets its frame and alpha, has to come after it.
  q->sprite = TemplateOf(p.systemType, p.sprite.position, p.baseSize);
  q->sprite.drawingMode = 0;
  q->sprite.visible = false;
  // Without a step the particle still ages and runs through its frames in StepParticle, but
  // DrawParticle finds no blend for it and draws nothing.
  q->step = placed ? StepOf(p.systemType) : nullptr;
  ResumeAt(*q);
  auto* item = new EffItem(etParticle, q);
  item->onStep = &StepParticle;
  item->onDraw = &DrawParticle;
  item->onFree = [](void* d, int) { delete static_cast<Particle*>(d); };
  LinkLoaded(item);
  *made = item;
  return SavedRecord::Made;
}

void SaveParticleSystem(TextWriter& w, const void* data) {
  const auto& e = *static_cast<const ParticleSystem*>(data);
  w.WriteKey("SystemType");
  w.WriteInt(e.systemType);
  w.WriteKey("LastID");
  w.WriteFloat(e.lastId);
  w.WriteKey("Start");
  w.WriteVector(e.start);
  w.WriteKey("PrevEmitter");
  w.WriteVector(e.prevEmitter);
  w.WriteKey("Emitter");
  w.WriteVector(e.emitter);
  w.WriteKey("LerpEmitter");
  w.WriteVector(e.lerpEmitter);
  // The key is left out for an unowned emitter, and the loader takes its absence to mean just
  // that.
  if (e.owner) {
    w.WriteKey("Owner");
    w.WriteInt(e.owner->m_Id);
  }
  w.WriteKey("ParticlesLeft");
  w.WriteInt(e.particlesLeft);
  w.WriteKey("TimeToNewEntity");
  w.WriteFloat(e.timeToNewEntity);
  w.WriteKey("DistRate");
  w.WriteFloat(e.rate);
  w.WriteKey("ParticleSize");
  w.WriteFloat(e.particleSize);
}

SavedRecord LoadParticleSystem(TextReader& r, EffItem** made) {
  *made = nullptr;
  ParticleSystem e;
  if (!Key(r, "SystemType")) return SavedRecord::Broken;
  e.systemType = r.ReadInt();
  if (!Key(r, "LastID")) return SavedRecord::Broken;
  e.lastId = r.ReadFloat();
  if (!Key(r, "Start")) return SavedRecord::Broken;
  r.ReadVector(&e.start);
  if (!Key(r, "PrevEmitter")) return SavedRecord::Broken;
  r.ReadVector(&e.prevEmitter);
  if (!Key(r, "Emitter")) return SavedRecord::Broken;
  r.ReadVector(&e.emitter);
  if (!Key(r, "LerpEmitter")) return SavedRecord::Broken;
  r.ReadVector(&e.lerpEmitter);
  const bool owned = Key(r, "Owner");
  const int owner = owned ? r.ReadInt() : -1;
  if (!Key(r, "ParticlesLeft")) return SavedRecord::Broken;
  e.particlesLeft = r.ReadInt();
  if (!Key(r, "TimeToNewEntity")) return SavedRecord::Broken;
  e.timeToNewEntity = r.ReadFloat();
  if (!Key(r, "DistRate")) return SavedRecord::Broken;
  e.rate = r.ReadFloat();
  if (!Key(r, "ParticleSize")) return SavedRecord::Broken;
  e.particleSize = r.ReadFloat();
  if (r.Failed()) return SavedRecord::Broken;
  // The counter names the particles (ids and their twist), so it stays a
  // whole number a particle id can hold.
  const bool finite = std::isfinite(e.lastId) && std::isfinite(e.timeToNewEntity) && std::isfinite(e.rate) &&
                      std::isfinite(e.particleSize) && Finite(e.start) && Finite(e.prevEmitter) && Finite(e.emitter) &&
                      Finite(e.lerpEmitter);
  // An emitter that has released nothing has a counter of -1, and 1e9 still fits the int cast in
  // SpawnParticle. NaN would slip through these comparisons, hence the separate finite test.
  if (!Restorable(e.systemType) || !finite || e.lastId < -1 || e.lastId > 1e9f || e.particlesLeft < -1) {
    LogMessage(4, "Effects: a saved particle emitter of kind %d is not restored", e.systemType);
    return SavedRecord::Dropped;
  }
  if (!gEffectManager) return SavedRecord::Dropped;
  const bool trail = e.systemType == pkTrail, puffs = e.systemType == pkSmoke;
  EffItem* item = CreateParticleSystem(e.systemType, e.start, e.particlesLeft, e.particleSize, e.rate,
                                       TemplateOf(e.systemType, e.start, e.particleSize),
                                       trail   ? &SpawnTrail
                                       : puffs ? &SpawnSmokePuff
                                               : &SpawnDebris);
  if (!item) return SavedRecord::Dropped;
  auto* made_ = static_cast<ParticleSystem*>(item->data);
  // CreateParticleSystem put all four positions at the start and left the counter at -1, so the
  // saved progress is laid over them here.
  made_->lastId = e.lastId;
  made_->prevEmitter = e.prevEmitter;
  made_->emitter = e.emitter;
  made_->lerpEmitter = e.lerpEmitter;
  made_->timeToNewEntity = e.timeToNewEntity;
  // Set even for a trail saved without an owner: StepParticleSystem ends an emitter that follows
  // but has no owner.
  if (trail) made_->follow = &FollowTrail;
  // Puffs ride their object when they had one; unowned they stay put.
  if (puffs && owned) made_->follow = &FollowSmokePuffs;
  // The followed shell is found once the level's objects are all read.
  if (owned) Services().RegisterPendingRef(owner, reinterpret_cast<void**>(&made_->owner), "GroundObjects");
  *made = item;
  return SavedRecord::Made;
}
