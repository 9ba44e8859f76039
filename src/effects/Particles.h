// A small particle system: an emitter (type 2) releases particles (type 1)
// from a point, or along the path of an object it follows; each particle
// carries a copy of the emitter's fire frames, moves, turns, fades and is
// drawn as a camera-facing quad. Kind 3 is an explosion's burning debris,
// kind 1 the fire trail behind a flying shell, kind 2 a smoke grenade's puffs.
#pragma once
#include <cstdint>

#include "core/MathTypes.h"
#include "effects/SpriteEffect.h"

struct EffItem;
struct Particle;
struct ParticleSystem;
class WorldObject;

enum ParticleKind : int { pkTrail = 1, pkSmoke = 2, pkDebris = 3 };

struct ParticleSystem {
  int systemType = pkDebris;
  float lastId = -1;
  Vec3 start, prevEmitter, emitter, lerpEmitter;
  WorldObject* owner = nullptr;
  int particlesLeft = -1;  // -1 unlimited
  float timeToNewEntity = 0;
  float rate = 0;  // per unit of the owner's travel, or seconds per particle
  float particleSize = 0;
  SpriteEffect sprite;  // the template each particle copies
  void (*spawn)(ParticleSystem&) = nullptr;
  void (*follow)(ParticleSystem&) = nullptr;
  int loopSound = -1;  // a trail's shell in flight, heard where it is
};

struct Particle {
  int id = 0;
  int systemType = pkDebris;
  SpriteEffect sprite;
  float age = 0, lifeSpan = 0, baseSize = 0, twist = 0;
  Vec3 direction;
  float speed = 0;
  void (*step)(Particle&, float dt) = nullptr;
};

// The 20 fire frames ("bmp\Explode\fx_0000.tga" on), loaded on first use.
Texture** FireFrames();
// Templates: debris, a fireball 2..5 times 0.005625 wide; a trail's 0.0015.
SpriteEffect MakeFireballTemplate(const Vec3& position);
SpriteEffect MakeTrailTemplate(const Vec3& position, float size);

EffItem* CreateParticleSystem(int kind, const Vec3& start, int particlesLeft, float particleSize, float rate,
                              const SpriteEffect& sprite, void (*spawn)(ParticleSystem&));
Particle* SpawnParticle(ParticleSystem& emitter, void (*step)(Particle&, float));
bool StepParticleSystem(void* emitter, float dt);
bool StepParticle(void* particle, float dt);
// Queues a particle as its last step left it (debris and trails turn to the camera).
void DrawParticle(void* particle);

// An explosion's debris: 20 burning pieces released over about 0.3 s.
EffItem* SpawnExplosionDebris(const Vec3& centre);
void SpawnDebris(ParticleSystem& emitter);
void StepDebris(Particle& p, float dt);
// A trail behind a flying projectile (it lives as long as its owner's state).
EffItem* StartProjectileTrail(WorldObject* projectile);
void SpawnTrail(ParticleSystem& emitter);
void StepTrail(Particle& p, float dt);
void FollowTrail(ParticleSystem& emitter);
// A smoke grenade's puffs (kind 2; only a save brings their emitters back):
// grey fire frames 2..5 times 0.005625 wide, drifting at 0.2 a second and
// drawn as debris; the emitter rides the object it follows.
SpriteEffect MakePuffTemplate(const Vec3& position);
void SpawnSmokePuff(ParticleSystem& emitter);
void FollowSmokePuffs(ParticleSystem& emitter);
