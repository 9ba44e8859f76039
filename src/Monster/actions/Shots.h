// Firing: the fire order's chain and each round's shot.
#pragma once
#include "core/MathTypes.h"

class ItemDef;
class ZMonster;
struct CollideTri;

// One round as it was fired: where it started and ended, what it met, the
// plan (hit or miss) and its chance.
struct RoundRecord {
  enum Plan { kNone, kHit, kMiss };
  Vec3 start, end, normal;
  float distance = 0;
  float speedFactor = 1;
  float chance = 0;
  const ItemDef* ammo = nullptr;
  int damageKind = 0;
  int bodyPart = 0;
  ZMonster* actor = nullptr;
  CollideTri* triangle = nullptr;
  bool objectHit = false;
  bool misfire = false;
  Plan planned = kNone;
};

// Kills of enemies still favoured by the easy start: while positive, the
// local side's rounds hit twice as often and the enemy's rounds at it seldom.
// Set by a new game from its difficulty; not saved.
extern int GraceKillsLeft;

// The rounds of one pull of the trigger by fire mode (0 single, 1 cut-off,
// 2 short burst, 3 automatic), at most the rounds left.
int CountRounds(const ZMonster& actor, int fireMode, int rounds, bool rifleGrenade);
// Decides one round aimed at the point (at the target, when one is given):
// misfire, speed, hit or miss, facing, the trace. False: no shot.
bool ComputeRound(ZMonster& actor, ZMonster* target, const Vec3& point, int flags, RoundRecord& out);
// Fires one round: the shot's sound, the bullets, the round used up.
bool ExecuteShot(ZMonster& actor, const Vec3& point, ZMonster* target, int flags);
// The last round fired in this run (for the console).
const RoundRecord& LastRound();
// The dispatcher's handlers of holding an aim, aiming, raising and firing.
void InstallFireHandlers();
