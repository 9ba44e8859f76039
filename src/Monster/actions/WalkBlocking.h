// Actors in each other's way: a walker that meets another actor waits,
// walks around it, asks it to step aside or ahead, or gives up. Also the
// route cost of a three-leg detour that the path builder weighs.
#pragma once
#include "core/MathTypes.h"

class ZMonster;

// The first living actor the mover's last step (previous .. its position)
// ran into: at or beyond the end of the step and nearer than the two
// sizes allow. Climbers are tested at both ends of their ladder. `except`
// is never a blocker.
ZMonster* FindBlockingActor(ZMonster* mover, const Vec3& previous, const ZMonster* except = nullptr);
// Whom the actor's leading step would run into a moment from now.
ZMonster* FindBlockerAhead(ZMonster& actor);

// The blocker part of a walking step, with the actor already moved on from
// `previous`: false holds the walker this frame (its position is put back).
// Only the machine that owns the walker decides what he does about a man in
// his way (waits, walks around, asks him aside, gives up).
bool ResolveWalkBlocker(ZMonster& actor, const Vec3& previous);
// The same step of a walker another machine owns: he waits where he meets a
// man, as his owner's copy does, until the owner's word (new legs, a cancel
// with his place) comes; `step` seconds of walking went by. After
// kOwnerWordSeconds of waiting he walks on through: a man his owner does not
// see in the way must not hold him for good.
constexpr float kOwnerWordSeconds = 3.0f;
bool HoldForOwnersWord(ZMonster& actor, const Vec3& previous, float step);
// The owner's word that calls off a walk such a walker went on with after
// his wait: his owner stopped where he himself waited, so he goes back to
// that place. True when he was moved. Either way the wait is forgotten.
bool TakeOwnersStopPlace(ZMonster& actor);
// A new action from the owner: the last wait no longer counts.
void ForgetOwnersStopPlace(ZMonster& actor);

// The blocker makes room left or right of the mover's way (TryStepAside)
// or further along it (TryStepAhead); the mover then waits for it.
bool TryStepAside(ZMonster* mover, ZMonster* blocker, float distance);
bool TryStepAhead(ZMonster* mover, ZMonster* blocker, float distance);
// Queues the blocker's step to the point and answers how long it takes;
// the Net form hands it to the blocker's owner when that is another player.
float PlanStepAside(ZMonster* mover, ZMonster* blocker, const Vec3& point);
float PlanStepAsideNet(ZMonster* mover, ZMonster* blocker, const Vec3& point);

// Releases the actors that wait for this one once they no longer need to.
void UpdateHandledBlockers(ZMonster& actor);

// The route cost of a-b, b-c, c-d for the box; 1,000,000 as soon as one
// leg is impossible.
float RouteCostThreeLegs(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d, const BoundBox& box);
