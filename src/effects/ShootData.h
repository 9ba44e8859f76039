// Bullets in flight: every bullet of a shot is a ShootData item (type 6) that
// flies from the muzzle to the point its trace found, drawn as a tracer
// streak, and arrives once when its flight time has run out. The arrival is
// decided on one machine (single player, the server, the recording machine)
// from one random seed that the other machines repeat.
#pragma once
#include <cstdint>
#include <memory>

#include "core/MathTypes.h"
#include "items/Item.h"
#include "objects/WorldObject.h"
#include "world/LightSource.h"

struct EffItem;
class Item;
class ItemDef;
struct AmmoInfo;
class Texture;
class WorldObject;
class ZMonster;
struct CollideTri;
class CollisionObject;
struct ShootData;

// The streak behind a bullet.
struct BulletTracer {
  ShootData* bullet = nullptr;
  Texture* texture = nullptr;
  float width = 0;
  float segment = 0;
  bool alive = false;
  bool done = false;
  float minDistance = 0.3f;
  float maxDistance = 0;
  // What the last step left to draw: the streak between two points.
  bool shows = false;
  Vec3 headPoint, tailPoint, along;

  // Texture, width (narrow for pellets), segment (speed / 70), reach.
  void Init(ShootData* b);
  // Advances the streak to the bullet.
  void Update();
  // Queues the streak as the last step left it, turned to the camera.
  void Draw() const;
};

// Where the streak's head and tail lie, as distances from the muzzle, when
// the bullet is `d` from it; false when nothing is drawn (under the minimum).
bool TracerSpan(float d, float maximum, float segment, float minimum, float* head, float* tail);

struct ShootData {
  std::int32_t id = -1;
  std::unique_ptr<LightSource> light;  // the muzzle light, or none
  Vec3 start;
  Vec3 direction;
  float lightColour[4] = {1.0f, 0.8f, 0.5f, 1.0f};
  float timeLeft = 0;
  float flightTime = 0;
  float lightTime = 0;
  float speed = 0;
  float life = 0;
  bool freed = false;
  bool gravity = false;
  std::int32_t damageKind = 0;
  Vec3 position;
  bool stopped = false;
  BulletTracer tracer;
  std::unique_ptr<WorldObject> model;
  bool spent = false;
  CollideTri* targetObject = nullptr;
  float energy = 1.0f;
  bool hitPending = false;
  Vec3 hitNormal;
  std::int32_t passCount = 0;
  float speedFactor = 1.0f;
  ZMonster* shooter = nullptr;
  ZMonster* targetActor = nullptr;
  // The round in flight, freed with the shot.
  std::unique_ptr<Item> bulletItem;
  std::int32_t bodyPart = 0;
  bool arrivalPending = false;
  // Its target left the grid: it arrives as a miss at its old point.
  bool retrace = false;
  std::int32_t retraceCount = 0;
  // Shotgun pellets (more than one projectile a shot) draw a narrow streak.
  bool pellet = false;
};

// Filled by the arrival and carried by the bullet-arrived message.
struct ArrivalRecord {
  std::int32_t seed = 0;
  std::uint8_t stopped = 0;
  std::uint8_t ricochet = 0;
  std::uint8_t continuationHit = 0;
  std::int32_t continuingId = -1;
  std::int32_t continuationObjectId = -1;
  ZMonster* continuationActor = nullptr;
};

// One bullet of a shot as the shot code (or a ricochet) describes it.
struct BulletTemplate {
  float speedFactor = 1.0f;
  const ItemDef* ammo = nullptr;
  Vec3 start, end;
  float distance = 0;
  bool objectHit = false;
  Vec3 hitNormal;
  ZMonster* actorHit = nullptr;
  std::int32_t bodyPart = 0;
  CollideTri* targetObject = nullptr;
  std::int32_t damageKind = 0;
  float lightTime = 0;
};

// Moves the template bullet (and its round) into a new item of type 6 in the
// running list (the caller makes it pausable and game-timed). Null without a
// manager; the template then keeps its round.
EffItem* CreateShootDataItem(ShootData&& bullet);
bool StepShootData(void* bullet, float dt);
// Queues a bullet's streak as its last step left it.
void DrawShootData(void* bullet);
// A bullet that ends in a frame's step still shows its last streak in that
// frame: kept here until the next step.
void ForgetEndedStreaks();
void DrawEndedStreaks();
void FreeShootData(void* bullet, int reason);
// The arrival; `record` is null only for a local bullet on a client or in
// playback. The caller runs it inside the seed's guard.
void BulletArrival(ShootData* bullet, ArrivalRecord* record);
// One bullet of a shot; `parent` is the bullet it ricochets or continues from.
EffItem* CreateBullet(const BulletTemplate& t, ZMonster* shooter, const ShootData* parent);

// ---- where bullets strike ----
// The actor whose body model a trace met, or null.
ZMonster* ActorOwning(const CollisionObject* model);
// The material number of a collision triangle (0 for none or unknown).
int MaterialOfTriangle(const CollideTri* triangle);
// The ricochet rules with the draw given: energy above 0.3, an angle to the
// normal at least the material's, not a floor, the draw within the
// ammunition's probability.
bool DecideRicochet(const ShootData& b, float ricochetAngle, float probability, float draw);
// The new flight: the mirrored direction blended towards the normal by r,
// each axis jittered.
Vec3 RicochetDirection(const Vec3& direction, const Vec3& normal, float r, const Vec3& jitter);
// A weaker bullet glancing off; true when it did (the record carries the
// decision to the other machines).
bool RicochetBullet(ShootData* b, ArrivalRecord* record);
// A weaker bullet going on through; null when it stops.
EffItem* ContinueBullet(ShootData* b, ArrivalRecord* record, bool brokenGlass);
// Sound, sparks, hole or broken glass, a lamp put out, ricochet or
// pass-through, for a bullet whose trace met a triangle.
void ArriveAtSurface(ShootData* b, ArrivalRecord* record);

// Where the bullet's flight ends.
Vec3 ArrivalPointOf(const ShootData& b);
// The bullet model of the ammunition (none for "None"), along the flight.
std::unique_ptr<WorldObject> MakeBulletModel(const AmmoInfo& ammo, const Vec3& start, const Vec3& end);
