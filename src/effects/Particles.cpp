/*
 * Steps emitters and the particles they release, each running as an effect item of its own. An
 * emitter's step works out how many particles are due, sets lerpEmitter for each and calls the
 * spawn callback, which builds one through SpawnParticle and gives it a direction and speed. The
 * particle then moves, advances its frames and runs its own step callback until the frames end. It
 * holds a copy of the emitter's sprite, so it can outlive the emitter.
 */
#include "effects/Particles.h"

#include <algorithm>
#include <cmath>

#include "core/Maths.h"
#include "core/Random.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/EffectsHooks.h"
#include "objects/ObjectLists.h"
#include "objects/WorldObject.h"
#include "render/RenderBatch.h"
#include "render/RenderContext.h"
#include "render/Texture.h"

namespace {

constexpr int kFireFrames = 20;
constexpr float kTwistStep = 0.05235988f;

Vec3 Turned(float yaw, float roll) {
  // (1, 0, 0) rolled about z, then turned about the vertical.
  const Vec3 rolled(std::cos(roll), std::sin(roll), 0);
  // Both turns keep the length at 1, so the particle's speed alone sets its pace; yaw 0 with a
  // quarter turn of roll gives (0, 1, 0).
  return Vec3(rolled.x * std::cos(yaw), rolled.y, -rolled.x * std::sin(yaw));
}

float TwistSign(int id) { return id % 2 == 0 ? 1.0f : -1.0f; }

// The twist's age ratio; guarded for life spans of half a second or less.
float AgeRatio(float age, float lifeSpan, float scale) {
  // For debris (life 1 s, scale 2) the ratio is 3 at birth, 1 at 0.5 s, 0 at 0.75 s and -1 at the
  // end, so its turn reverses late in life.
  const float span = lifeSpan - 0.5f;
  if (!(span > 1e-3f)) return 0;
  return 1 - (age - 0.5f) * scale / span;
}

Texture* FrameOf(const SpriteEffect& s) {
  if (!s.textures || s.frameCount <= 0) return nullptr;
  return s.textures[std::clamp(s.frame, 0, s.frameCount - 1)];
}

void FreeEmitter(void* p, int) {
  auto* e = static_cast<ParticleSystem*>(p);
  if (e->loopSound >= 0) GetEffectsHooks().StopLoopSound(e->loopSound);
  delete e;
}
void FreeParticle(void* p, int) { delete static_cast<Particle*>(p); }

}  // namespace

void StopTrailSound(EffItem* trail) {
  if (!trail || trail->type != etParticleSystem || !trail->data || !gEffectManager || !gEffectManager->Contains(trail))
    return;
  auto* e = static_cast<ParticleSystem*>(trail->data);
  if (e->loopSound >= 0) GetEffectsHooks().StopLoopSound(e->loopSound);
  // FreeEmitter and FollowTrail skip a negative handle, so the stopped sound is not touched again.
  e->loopSound = -1;
}

namespace {

// A particle's sprite facing the camera, turned by its twist, its colour
// and alpha from the sprite; nothing while its frame is missing.
void DrawTwisted(const Particle& p, int sourceBlend, bool noDepthTest) {
  const SpriteEffect& s = p.sprite;
  Texture* t = FrameOf(s);
  if (!t) return;
  const Matrix4& v = gRender.view;
  // Columns of the view's rotation are the camera's axes in world space; turning both by the twist
  // keeps the quad facing the camera.
  const Vec3 right(v.m[0][0], v.m[1][0], v.m[2][0]), up(v.m[0][1], v.m[1][1], v.m[2][1]);
  const float c = std::cos(p.twist), n = std::sin(p.twist);
  const Vec3 axis1 = right * c + up * n, axis2 = up * c - right * n;
  const auto byte = [](float f) { return std::uint32_t(std::clamp(f * 255.0f, 0.0f, 255.0f)); };
  const std::uint32_t argb = byte(s.alpha) << 24 | byte(s.red) << 16 | byte(s.green) << 8 | byte(s.blue);
  WorldQuadQueue::AddSpannedBlend(t, s.position, axis1, axis2, t->displayWidth * s.widthFactor,
                                  t->displayHeight * s.heightFactor, sourceBlend, 4, argb, noDepthTest);
}

}  // namespace

Texture** FireFrames() {
  static Texture* frames[kFireFrames] = {};
  static unsigned generation = 0;  // the cache's life the frames came from
  // Sprites point at this one static array, so a reload refills it in place for those already
  // running.
  if (generation != TextureCache::Generation()) {
    generation = TextureCache::Generation();
    LoadTextureSequence(frames, "bmp\\Explode\\fx_", ".tga", kFireFrames);
  }
  return frames;
}

SpriteEffect MakeFireballTemplate(const Vec3& position) {
  SpriteEffect s;
  s.position = position;
  s.visible = false;
  s.textures = FireFrames();
  s.frameCount = kFireFrames;
  s.frameTime = 0.05f;
  s.frameMode = sfEnd;
  // Rolled once per template, so the pieces of one emitter start at the same size.
  s.widthFactor = 0.005625f * float(2 + LooksRandomInt(4));
  s.heightFactor = 0.005625f * float(2 + LooksRandomInt(4));
  s.red = s.green = s.blue = s.alpha = 1;
  return s;
}

SpriteEffect MakeTrailTemplate(const Vec3& position, float size) {
  SpriteEffect s;
  s.position = position;
  s.visible = false;
  s.textures = FireFrames();
  s.frameCount = kFireFrames;
  s.frameTime = 0.06f;
  s.frameMode = sfEnd;
  s.widthFactor = s.heightFactor = size;
  s.red = s.green = s.blue = 0.57f;
  s.alpha = 1;
  return s;
}

EffItem* CreateParticleSystem(int kind, const Vec3& start, int particlesLeft, float particleSize, float rate,
                              const SpriteEffect& sprite, void (*spawn)(ParticleSystem&)) {
  if (!gEffectManager) return nullptr;
  auto* e = new ParticleSystem;
  e->systemType = kind;
  e->start = e->prevEmitter = e->emitter = e->lerpEmitter = start;
  e->particlesLeft = particlesLeft;
  e->particleSize = particleSize;
  e->rate = rate;
  e->sprite = sprite;
  e->spawn = spawn;
  auto* item = new EffItem(etParticleSystem, e);
  item->pausable = true;
  item->realTime = false;
  item->onStep = &StepParticleSystem;
  item->onFree = &FreeEmitter;
  item->LinkInto(0);
  return item;
}

Particle* SpawnParticle(ParticleSystem& e, void (*step)(Particle&, float)) {
  if (!gEffectManager) return nullptr;
  auto* p = new Particle;
  e.lastId += 1;
  p->id = int(e.lastId);
  p->systemType = e.systemType;
  // Equal to the time the frames take, 20 * 0.05 = 1 s for debris and 20 * 0.06 = 1.2 s for
  // trails, so the age ratio reaches 1 as the animation ends.
  p->lifeSpan = float(e.sprite.frameCount) * e.sprite.frameTime;
  p->baseSize = e.particleSize;
  p->sprite = e.sprite;
  p->sprite.drawingMode = 0;
  p->sprite.visible = false;  // the particle draws it
  p->sprite.position = e.lerpEmitter;
  p->step = step;
  auto* item = new EffItem(etParticle, p);
  item->pausable = true;
  item->realTime = false;
  item->onStep = &StepParticle;
  item->onDraw = &DrawParticle;
  item->onFree = &FreeParticle;
  item->LinkInto(0);
  return p;
}

bool StepParticleSystem(void* p, float dt) {
  auto* e = static_cast<ParticleSystem*>(p);
  // The followed object went (spent, picked up): the trail ends with it.
  if (e->owner && (!LevelLists().ground || !LevelLists().ground->Contains(e->owner))) return false;
  // A trail whose shell was never found again after a load ends too.
  if (e->follow && !e->owner) return false;
  // The field counts two ways: up since the last release with an owner, down to the next release
  // without one.
  if (e->owner)
    e->timeToNewEntity += dt;
  else
    e->timeToNewEntity -= dt;
  if (e->follow) {
    // Has to be kept before follow moves the emitter, or the path between the two would shrink to
    // a point.
    e->prevEmitter = e->emitter;
    e->follow(*e);
  } else {
    e->emitter = e->start;
  }
  int n = 0;
  if (e->owner) {
    // At speed 10 and rate 3.8, 0.02 s gives 0.76 and releases nothing; the clock runs on, and at
    // 0.04 s the 1.52 releases one and resets it.
    const float travel = Vec3Length(e->owner->m_Velocity) * e->rate * e->timeToNewEntity;
    n = std::isfinite(travel) ? int(std::min(travel, 1000.0f)) : 0;
    if (n > 0) e->timeToNewEntity = 0;
  } else if (e->rate > 0) {
    // With 0.015 s per piece, a 0.033 s step takes the clock from -0.033 to -0.018, -0.003 and
    // 0.012, so three are released. A rate of 0 would never bring it above zero.
    while (e->timeToNewEntity <= 0 && n < 1000) {
      e->timeToNewEntity += e->rate;
      ++n;
    }
  }
  for (int i = 0; i < n; ++i) {
    // With n = 4 the particles start at 0, 1/4, 1/2 and 3/4 of the path; its end is where the next
    // step begins.
    e->lerpEmitter = e->follow ? e->prevEmitter + (e->emitter - e->prevEmitter) * (float(i) / float(n)) : e->emitter;
    if (e->spawn) e->spawn(*e);
    if (e->particlesLeft >= 1 && --e->particlesLeft == 0) return false;
  }
  return true;
}

bool StepParticle(void* p, float dt) {
  auto* q = static_cast<Particle*>(p);
  q->age += dt;
  q->sprite.position = q->sprite.position + q->direction * (dt * q->speed);
  if (!AdvanceSpriteFrames(q->sprite, dt)) return false;
  if (q->step) q->step(*q, dt);
  return true;
}

// ---- debris ----

EffItem* SpawnExplosionDebris(const Vec3& centre) {
  // 20 pieces, one each 0.015 s.
  return CreateParticleSystem(pkDebris, centre, 20, 0, 0.015f, MakeFireballTemplate(centre), &SpawnDebris);
}

void SpawnDebris(ParticleSystem& e) {
  Particle* p = SpawnParticle(e, &StepDebris);
  if (!p) return;
  p->sprite.noDepthTest = false;
  p->sprite.alphaOp = 4;
  p->direction = Turned(LooksRandomFloat() * kTwoPi, LooksRandomFloat() * kTwoPi);
  p->speed = 1;
}

void StepDebris(Particle& p, float dt) {
  SpriteEffect& s = p.sprite;
  const float a = p.lifeSpan > 0 ? p.age / p.lifeSpan : 1;
  s.alpha = std::max(0.0f, s.alpha - 2 * a * dt);
  s.heightFactor -= dt * a * s.heightFactor * 0.01f;
  s.widthFactor = s.heightFactor;
  // The id picks the turn: multiples of 3 don't twist, other even ids turn against the odd ones,
  // and the remainder scales the rate.
  p.twist += dt * AgeRatio(p.age, p.lifeSpan, 2) * TwistSign(p.id) * float(p.id % 3) * kTwistStep;
  // Falls from 7 to about 2.6 over 1 s and takes effect at the next move; the speed of 1 from
  // SpawnDebris covers just the first.
  p.speed = 7 * std::exp(-p.age);
}

// ---- trails ----

EffItem* StartProjectileTrail(WorldObject* projectile) {
  if (!projectile) return nullptr;
  // No count limit: the trail ends when the shell leaves the ground list. The rate is per unit
  // travelled, so 10 units leave about 38 particles.
  EffItem* item = CreateParticleSystem(pkTrail, projectile->m_Position, -1, 0.0015f, 3.8f,
                                       MakeTrailTemplate(projectile->m_Position, 0.0015f), &SpawnTrail);
  if (item) {
    auto* e = static_cast<ParticleSystem*>(item->data);
    e->owner = projectile;
    e->follow = &FollowTrail;
    e->loopSound = GetEffectsHooks().StartLoopSound("RPG", projectile->m_Position, 10.0f, 2000.0f);
  }
  return item;
}

void SpawnTrail(ParticleSystem& e) {
  Particle* p = SpawnParticle(e, &StepTrail);
  if (!p) return;
  // For random values from 0 to 1 the roll stays within a quarter turn, so y is not negative and
  // the fire drifts level or upward.
  p->direction = Turned(LooksRandomFloat() * kTwoPi, LooksRandomFloat() * kTwoPi * 0.25f);
  p->speed = LooksRandomFloat() * 0.4f;
}

void StepTrail(Particle& p, float dt) {
  SpriteEffect& s = p.sprite;
  const float life = p.lifeSpan > 0 ? 1 - p.age / p.lifeSpan : 0;
  // With a 1.2 s life, alpha is 0.2 at birth, 0 at 0.1 s, 0.5 at 0.6 s and 0 at the end.
  s.alpha = std::max(0.0f, std::fabs(p.age - 0.1f) * 10 * life * 0.2f);
  s.widthFactor = s.heightFactor = p.baseSize;
  p.twist += dt * AgeRatio(p.age, p.lifeSpan, 1) * TwistSign(p.id) * float(p.id % 3) * kTwistStep;
}

void DrawParticle(void* data) {
  const auto* q = static_cast<const Particle*>(data);
  // Debris and smoke puffs blend one way, trails another.
  if (q->step == &StepDebris)
    DrawTwisted(*q, 2, false);
  else if (q->step == &StepTrail)
    DrawTwisted(*q, 3, q->sprite.noDepthTest);
}

void FollowTrail(ParticleSystem& e) {
  if (e.owner) e.emitter = e.owner->m_Position;
  if (e.loopSound >= 0) GetEffectsHooks().MoveLoopSound(e.loopSound, e.emitter);
}

// ---- smoke puffs ----

SpriteEffect MakePuffTemplate(const Vec3& position) {
  SpriteEffect s = MakeFireballTemplate(position);
  s.red = s.green = s.blue = 0.7f;
  s.alpha = 1;
  s.colourOp = 3;
  s.alphaOp = 2;
  return s;
}

void SpawnSmokePuff(ParticleSystem& e) {
  // Sharing the debris step makes a puff fade, twist and shrink as a burning piece does.
  Particle* p = SpawnParticle(e, &StepDebris);
  if (!p) return;
  p->direction = Turned(LooksRandomFloat() * kTwoPi, LooksRandomFloat() * kTwoPi * 0.25f);
  p->speed = 0.2f;
}

void FollowSmokePuffs(ParticleSystem& e) {
  if (e.owner) e.emitter = e.owner->m_Position;
}
