// What actors make heard: footsteps as the walk cycle passes its step
// points, the whiz and remark of a shot passing close, the chatter of an
// order confirmed or refused, the dogs that shooting wakes, and the impact
// sounds of thrown and falling objects.
#pragma once
#include <string>

#include "core/MathTypes.h"

class ZMonster;

// ---- footsteps ----

// The noise radius of a footstep by pose (0 lie, 1 sit, 2 stand) and the
// move class of the walk; 0 outside the table.
float FootstepNoiseRadius(int pose, int moveClass);
// The step's file under "Sounds\": the pose row and folder come from the
// move class (1, 2: running) or the pose, the entry from the ground
// material; false when the material or the entry has no sounds.
bool FootstepFile(int moveClass, int pose, int material, int footstepVariant, bool right, std::string* file);
// Called every frame after the actor's animation step: plays a footstep
// when the walk cycle wrapped or passed its half. Only walking states of
// living actors step.
void PlayFootstep(ZMonster& actor);
// Left and right alternate through one flag of all actors (tests set it).
bool NextFootstepIsRight();
void SetNextFootstepRight(bool right);

// ---- near misses ----

// A shot passed an actor: `distanceSq` is the squared distance of its path
// (up to 4 near, up to 104 far, beyond nothing), kind 1 a bullet. Only the
// local side reacts: the main selected actor hears the whiz at once when the
// delay is below 0.01, else the reaction waits for the delay in the actor's
// queue.
void OnNearMiss(ZMonster& actor, float delay, float distanceSq, int kind, bool sayPhrase);
// The name of the whiz for a near miss ("" for none).
std::string NearMissSoundName(bool far, int kind);
// Reactions still queued for the actor (0 without a queue).
int QueuedNearMisses(const ZMonster& actor);
// Every queue is forgotten (their timers end with the effect list).
void ForgetNearMisses();

// A shot was fired: the dogs of the level bark more readily.
void OnShot();

// ---- orders ----

// The actor was given an order of that kind (target: the order's point or
// null): it may say so. Both record the kind in the actor.
void ConfirmOrder(int orderKind, ZMonster* actor, const Vec3* target);
void SayImpossible(int orderKind, ZMonster* actor);
// The chance that ConfirmOrder speaks (kind 1 only beyond 32 units).
float ConfirmOrderChance(int orderKind, float distance);

// ---- impacts ----

// A collision row (object class 1..6) has sounds.
bool HasImpactSounds(int collisionClass);
// A picked impact sound of the row and material, played at the point.
void PlayImpactSound(int collisionClass, int material, const Vec3& at, float nearDistance, float farDistance);
