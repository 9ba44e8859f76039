// Firing: the fire order's chain and each round's shot.
#pragma once
#include <optional>
#include <vector>
#include "core/MathTypes.h"
#include "game/WeaponAim.h"

class CollisionObject;
class Item;
class ItemDef;
class ZMonster;
struct CollideTri;
struct QueuedAction;

// One round as it was fired: where it started and ended, what it met, the
// plan (hit or miss) and its chance.
// One projectile of a round (a bullet, or one pellet of a shotgun load).
struct PelletTrace {
  Vec3 start, end, normal;
  float distance = 0;
  ZMonster* actor = nullptr;
  int bodyPart = 0;
  CollideTri* triangle = nullptr;
  bool objectHit = false;
};

struct RoundRecord {
  enum Plan { kNone, kHit, kMiss };
  // Every projectile; the fields below repeat the first one's.
  std::vector<PelletTrace> pellets;
  void TakePellet(const PelletTrace& p);
  // Projectile i; past the list (a record filled by hand), the record's own line.
  PelletTrace Pellet(int i) const;
  Vec3 start, end, normal;
  float distance = 0;
  float speedFactor = 1;
  float chance = 0;
  // The round's surprise in halvings (a misfire dodged, the target hit
  // against the odds); added to the shooter's luck when it is fired.
  float luck = 0;
  const ItemDef* ammo = nullptr;
  int damageKind = 0;
  int bodyPart = 0;
  ZMonster* actor = nullptr;
  CollideTri* triangle = nullptr;
  bool objectHit = false;
  bool misfire = false;
  Plan planned = kNone;
  // How it was fired: the report asked, a rifle grenade, the order's target.
  bool report = false, grenade = false;
  ZMonster* target = nullptr;
};

// What a line of fire met first: a body, or the level (objectHit).
struct LineHit {
  bool hit = false;
  bool objectHit = false;
  Vec3 point, normal;
  float distance = 0;
  ZMonster* actor = nullptr;
  CollideTri* triangle = nullptr;
};
// The actor behind a model a trace met (nullptr: the level's own).
ZMonster* ActorOfModel(CollisionObject* model);
// The shot trace: the level and every body but the shooter's own; false
// when the line meets nothing.
bool LineOfFireTrace(ZMonster& shooter, const Vec3& from, const Vec3& to, LineHit& out);

// Kills of enemies still favoured by the easy start: while positive, the
// local side's rounds hit twice as often and the enemy's rounds at it seldom.
// Set by a new game from its difficulty; not saved.
extern int GraceKillsLeft;

// The rounds of one pull of the trigger by fire mode (0 single, 1 cut-off,
// 2 short burst, 3 automatic), at most the rounds left.
int CountRounds(const ZMonster& actor, int fireMode, int rounds, bool rifleGrenade);
// The chance that the weapon misfires (worn weapons only; its magazine's
// wear adds a little).
float MisfireChance(const Item& weapon);
// The factor on the round's speed: the weapon's own, a silencer, the heat.
float ShotSpeedFactor(const Item& weapon);
// Decides one round flying at the point its plan gave (flags: 0x8 led past
// bodies, 0x10 a sure hit on the target): misfire, speed, facing, the
// trace. False: no shot.
bool ComputeRound(ZMonster& actor, ZMonster* target, const Vec3& point, int flags, RoundRecord& out);
// Turns the actor about the vertical to face the point; a point straight
// above or below him leaves his heading.
void FaceToward(ZMonster& actor, const Vec3& point);
// Fires one round: the shot's sound, the bullets, the round used up.
bool ExecuteShot(ZMonster& actor, const Vec3& point, ZMonster* target, int flags);
// The last round fired in this level (for the console).
const RoundRecord& LastRound();
// The record names actors and triangles of its level: it is forgotten when
// the level goes and when a new game starts.
void ForgetLastRound();
// The dispatcher's handlers of holding an aim, aiming, raising and firing.
void InstallFireHandlers();
// The actor's queue aims (6) or fires (8) at the target.
bool QueueTargetsActor(const ZMonster& actor, const ZMonster& target);
// The aim kind a kind-6 node's payload names; none: the actor's current one.
std::optional<WeaponAim> AimKindOfPayload(const QueuedAction* action);
// The easy-start counter drops by one while above 0 (a kill of an enemy of the local side).
void DecrementEasyStart();
