// The small rules with which new actions are fitted to a queue's end state.
#pragma once
#include "core/MathTypes.h"

class ZMonster;
struct QueuedAction;

// A pose change (kind 3) to the pose and gait at the actor's place, its
// duration set; null when the pool is exhausted.
QueuedAction* NewPoseChange(ZMonster* actor, int pose, int walkType);

// Stance levels 0..5: lying; sitting slow, fast; standing slow, fast, fast run.
int StanceLevel(int pose, int walkType);
// The pose and walk type of a level; `current` (-1: none) keeps creeping.
void StanceFromLevel(int level, int& pose, int& walkType, int current);
// b lies outside the cube of half size 0.1 around a.
bool MovesAwayFrom(const Vec3& a, const Vec3& b);
// The two yaws, each reduced into 0..2 pi, differ by more than 0.1 rad.
bool HeadingDiffers(const Vec3& a, const Vec3& b);
// A leg from `from` to `to` with the move class needs a turn of more than
// 0.1 rad from `heading`.
bool NeedsTurn(const Vec3& heading, const Vec3& from, const Vec3& to, int moveClass);
