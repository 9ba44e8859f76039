// How a computer unit attacks: the choice between a grenade, a burst at a
// cluster of enemies and single fire at the best enemy, the task types that
// carry each out (8 grenade, 9 attack one enemy, 11 burst at a group, 25
// launcher), and the helpers they share. Every order goes through the
// actor's own builders; nothing here moves or fires an actor by itself.
#pragma once

#include <cstdint>

#include "core/MathTypes.h"

class ZMonster;
struct AiTask;
struct AiTaskBehaviour;
struct AiUnit;

// Mode 2 always weighs a grenade, mode 0 when the duel looks bad, any other
// mode never. A new task (types 8, 9 or 11), the re-think's tasks, or null.
AiTask* ChooseAttack(ZMonster* actor, AiUnit* enemies, int mode);
// A type-25 task at the seen enemy with the fewest attackers, or null.
AiTask* BuildLauncherTask(ZMonster* actor, AiUnit* enemies);

// A type-12 task firing along a 4 m line across the centre (raised 0.8),
// square to the actor's view of it, or only aiming there. Null when the actor
// cannot fire (the re-think runs and may change the weapon in hands).
AiTask* BuildZoneFireTask(ZMonster* actor, const Vec3& centre, bool aimingOnly);

// Moves the point by the thrower's error. Without reuse a new seed is drawn
// (its fraction first, then its whole part); with reuse the seed gives the
// same error again.
void ScatterThrowPoint(ZMonster* actor, Vec3* point, float* seed, bool reuse);
// False when a member of the side (the thrower too) stands within 12 m of
// the point with a clear line from it.
bool IsThrowSafe(int side, const Vec3& point);
// Seconds the actor's queue would take to fire at the target (5 when it
// cannot fire). Works on a set-aside queue: the actor's queue, pose and
// cursor fields are as they were afterwards.
float EstimateFireTime(ZMonster* actor, ZMonster* target, int aimKind, int fireMode, int pose, int walkType);
// 1 when a band bound lies in (b, a], -1 when one lies in (a, b], else 0.
int CompareHitBands(float a, float b);

// The best window over angles (whole degrees, ascending, taken as a ring):
// the most records within `window` degrees, the narrower span on a tie; a
// record more than 2/3 of the window past the last one joined starts anew.
struct HitCluster {
  int start = 0, count = 0, span = 0;
};
HitCluster FindHitCluster(const int* degrees, int count, int window);

// The hit chances and times of one shooter against one target, by aim kind
// 1..5 and pose 0..2 (single and burst); an unusable entry holds 0 and
// kNoAimTime. Filled by the attack task's run; open for the tools.
struct FireOption {
  float singleHit = 0, singleTime = 1000000.0f, burstHit = 0, burstTime = 1000000.0f;
};
struct FireOptionTable {
  FireOption at[6][3];  // [aim kind][pose]; row 0 unused
};
// What the enemy could do to the actor by aim kind, single and burst.
struct ThreatEntry {
  float hit = 0, time = 1000000.0f;
};
// How the attack on one enemy is carried out.
struct FireChoice {
  int pose = 2;
  int aim = 2;
  bool burst = false;
  bool head = false;
  bool chosen = false;
};
// What the attack on one enemy weighs before its order: the poses with a
// line of fire (the lying one only from 25 m, the kneeling from 8 m), the
// option table, for a duel the enemy's threat table with the threat taken
// (time T and hit Y), and the step that chose: 1 the optic, 2 the snap shot
// at close range, 3..7 the scans (T and Y; 1.3 T; 5/6 Y; the fastest with
// 0.4; the most accurate); 0 for the unseen attack or none.
struct AttackWeighing {
  std::uint8_t poses[3] = {};
  int lines = 0;
  bool snapStance = false;
  bool unseen = false;
  FireOptionTable options;
  ThreatEntry threat[6][2];  // [aim kind][burst]; row 0 unused
  float threatTime = 0, threatHit = 0;
  int step = 0;
  FireChoice choice;
};
// The attack task's weighing of the enemy (type 9's run orders what it chose).
AttackWeighing WeighAttack(ZMonster* actor, ZMonster* enemy);

// The burst hit of a single-shot chance h: 1 - (1 - 0.8 h2)(1 - 0.9 h1)(1 - h).
float BurstHitFromSingle(float h, float h1, float h2);

// The behaviours of the attack task types 8, 9, 11, 12, 25 (for the task
// table); empty for any other type.
AiTaskBehaviour AttackTaskBehaviour(int type);
