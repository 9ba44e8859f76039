// The numbers behind every shot: hit chance by aim kind, target and
// distance, the aiming time, the chance by body part, the scatter of a miss,
// throw chances, a weapon's balance, readiness and fire-time factors, the
// range table and the class comparison levels of the information window.
// Pure calculations over the item tables, the item and what ShooterFacts
// tells of the actors; every result is finite.
#pragma once
#include "core/MathTypes.h"

class Item;
class ShooterFacts;
struct WeaponInfo;

// Aim kinds: 1 snap, 2 rough, 3 aimed, 4 optic, 5 launcher.
inline constexpr float kNoAimTime = 1000000.0f;

// ---- Shared curves ----
float Falloff(float x, float k, float lo, float hi, float s0, float s1);
float Bell(float x, float c, float w, float below);
float ScaledBell(float x, float add, float mul, float c, float w, float below);
float WeightFactor(float weight);
float PoseSteadiness(int pose, bool bipod);
void PoseAdjust(const ShooterFacts& actor, float weight, int pose, float& value, float x);
float Fitness(const ShooterFacts& actor);
// The weapon's range curve at a distance (1 up to the effective range).
float WeaponFalloff(const WeaponInfo& w, float distance);

// ---- Hit chance ----
// 0.04..1, or 0 for no chance; `light` (0..1) is used without a target.
float GetHitChance(const ShooterFacts& actor, Item* item, int aimKind, const ShooterFacts* target, float distance,
                   float light, float& aimTime);
// The same with the actor's adrenaline taken as 0.
float GetHitChanceIdle(const ShooterFacts& actor, Item* item, int aimKind, const ShooterFacts* target, float distance,
                       float light, float& aimTime);
float ComputeHitChance(const ShooterFacts& actor, Item* item, int aimKind, const ShooterFacts* target, float distance,
                       float light, float& aimTime);
// The square of the weapon's range curve (0 for a non-weapon).
float GetRangeFactor(const ShooterFacts& actor, Item* item, float distance);
// Body-part classes: 0 body, 1 head, 2..4 limbs; pose -1 is the target's.
void AdjustHitChance(float& chance, const ShooterFacts& target, int bodyPartClass, int pose,
                     const ShooterFacts& shooter);
float ThrowHitChance(const ShooterFacts& thrower, int kind, float distance, float light);
float ActorThrowHitChance(const ShooterFacts& thrower, const ShooterFacts& target, int kind);

// ---- Shot direction ----
void ScatterShotDirection(Point2& offset, float chance, float distance, bool upOnly);
void ComputeShotDirection(Vec3& dir, const Vec3& muzzle, Vec3& target, const Point2& offset);

// ---- Burst scatter ----
// How much wider each further round at one point scatters, by the shooting
// skill (the widening stops at 1.5).
float BurstSpreadStep(int shootingSkill);
// The offsets a burst's scatter remembers; one for each burst.
struct BurstScatterMemory {
  Point2 recent[3];
  bool drawn = false;
};
// The scatter of a burst's next round: its own draw averaged with the three
// offsets before it, so that the rounds of a burst land in one cloud.
Point2 BurstScatter(BurstScatterMemory& memory, float chance, float distance, bool upOnly);

// ---- Handling ----
float GetWeaponReadyTime(const ShooterFacts& actor, Item* item, int aimKind);
float GetPostureFactor(const WeaponInfo& weapon, const ShooterFacts& actor);
float GetFireTimeFactor(const ShooterFacts& actor, float time, int shotIndex);
inline float GetBurstRoundHitChance(const ShooterFacts& actor, float time, int shotIndex) {
  return GetFireTimeFactor(actor, time, shotIndex);
}
float WeaponClassCurve(int weaponClass, float weight);
// 0..1; 0.5 for anything but a weapon.
float GetBalance(Item* weapon, bool withLoad);

// ---- Information window ----
inline constexpr int kRangeTableSize = 200;
void GetWeaponRanges(const ShooterFacts& actor, Item* item, int aimKind, float table[kRangeTableSize],
                     float& nearEnergy, float& maxEnergy, int& rangeValue);
// Level 0..5 of a figure against the weapons of the same class: 0 Resource,
// 1 DirtResource, 2 SingleFireTime, 3 BurstFireTime, 4 PrepareTime,
// 5 Balance, 6 grenade reach, 7 grenade blast.
int WeaponStatLevel(const WeaponInfo& weapon, int stat, bool flag);
inline int RateWeaponFigure(const WeaponInfo& weapon, int stat, bool flag) {
  return WeaponStatLevel(weapon, stat, flag);
}
int GetWeaponClass(const WeaponInfo& weapon);
