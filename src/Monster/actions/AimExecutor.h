// The aim of a fire order: keeping the shooter turned to its point or
// target, noticing a lost target, and, once the aim's time is up, planning
// every round of the burst (where it goes, whether it hits and whom).
#pragma once
#include <vector>

#include "core/MathTypes.h"

class Item;
class ShooterFacts;
class ZMonster;
struct QueuedAction;

// Shot marks of a planned round (its Options1).
constexpr int kShotPlannedHit = 0x5;
constexpr int kShotPlannedMiss = 0xA;
constexpr int kShotSure = 0x10;
constexpr int kShotRifleGrenade = 0x1000000;

// True without a target, for a target within 1.5, or when the point lies
// within about 11° of the direction to the middle of the target's body.
bool IsPointTowardTarget(const ZMonster& shooter, const ZMonster* target, const Vec3& point);
// Moves the point one unit farther from the origin (along the heading
// given when it lies on the origin).
void PushPointBeyond(Vec3& point, const Vec3& origin, float heading = 0);
// Runs the aim node at the head of the actor's queue: each call turns and
// follows; `finished` (its time is up) plans the burst behind it.
void ExecuteAim(ZMonster& actor, QueuedAction& head, bool finished, bool watchTarget);

// What the burst planning drew for one round (for tools and benchmarks).
struct PlannedRound {
  bool metSomething = false;         // the line met the level or a body: the rest is drawn
  float distance = 0;                // to what it met
  float chance = 0;                  // after the burst's widening, the easy start and the clamps
  float driftSide = 0, driftUp = 0;  // the recoil drift (radians)
  Point2 offset;                     // the scatter across the line (m)
  bool hit = false, sure = false;
  ZMonster* actor = nullptr;  // whom the round is planned to meet
  Vec3 point;                 // the planned aim point
  Vec3 impact;                // where the scattered round meets what it meets
};
// While set, every round the aim plans is appended to it; null stops.
void RecordPlannedRounds(std::vector<PlannedRound>* record);

// The recoil factor k of a burst: the weapon's posture factor for the
// shooter, less on a bipod or with a launcher or bayonet fitted.
float RecoilFactor(const Item& weapon, const ShooterFacts& shooter, bool bipod);

// The recoil drift of a burst, round by round (for tests and tools).
struct BurstDrift {
  float k = 1;            // recoil factor
  float familiarity = 0;  // 0..1
  float expFactor = 0;    // (EXP + 10) / 110
  int start = 0;          // the weapon's first drifting round
  float side = 0, up = 0;
  int n = 1;
  // After a round: the drift of the next one (draws as the burst does).
  void Advance();
  float MaxSide() const { return k * 0.2617994f; }
  float MaxUp() const { return k * 0.17453294f; }
};
