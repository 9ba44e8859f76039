// Orders that get a weapon up and pointed before (or instead of) firing:
// holding an aim, raising, aiming at a point, a swept burst, the aiming
// arc, and stepping to a fire position at the navigation marks.
#pragma once
#include "core/MathTypes.h"
#include "game/WeaponAim.h"

class ZMonster;
struct NavMark;
struct QueuedAction;

// Within 54° above or below the horizontal from the right clavicle; a
// point straight above or below it (or on it) is outside.
bool IsInAimArc(ZMonster& actor, const Vec3& point);
// The angle test alone, from the clavicle's point.
bool IsInAimArcFrom(const Vec3& clavicle, const Vec3& point);
// The alert gait: the weapon comes up (rough aim) at what lies ahead, then
// the actor creeps. Nothing while it already creeps.
void RaiseWeapon(ZMonster& actor);
// A hold (kind 4) at the end of the queue with the usable aim kind.
QueuedAction* QueueAim(ZMonster& actor);
// The weapon up in that aim kind, looking ahead.
void StartAiming(ZMonster& actor, WeaponAim aimKind);
// Turn and aim at the point; false outside the aiming arc.
bool AimAt(ZMonster& actor, const Vec3& point);
// A burst swept along from-to (botCount rounds for a bot side).
void FireSweep(ZMonster& actor, ZMonster* target, const Vec3& from, const Vec3& to, bool replace, int botCount);
// Where along the sweep the target stands, 0..T.
float SweepStart(const Vec3& from, const Vec3& to, const Vec3& target, float T);
// A stand point at the mark from which the target point is seen, with both
// sides opening away from it.
bool FindFirePositionAtMark(ZMonster& actor, const Vec3& target, const NavMark& mark, Vec3* stand);
// Steps into a fire position: at the mark under the actor, else the one
// nearest by path time within 5. False when none serves.
bool GoToFirePosition(ZMonster& actor, const Vec3& target);
