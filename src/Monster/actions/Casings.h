// Spent casings (and a belt's links) thrown from the weapon after a shot.
#pragma once
#include "core/MathTypes.h"

class Item;
class WorldObject;
class ZMonster;
struct AmmoInfo;
struct ClipInfo;

// The casing of the ammunition (none for "None") and, for a belt, its link,
// thrown from the weapon's EXTRACT point along its first row (or, for a
// weapon without one, from above the right hand to the shooter's side);
// hidden when the shooter is a stranger the squad does not see. The
// objects thrown.
int EjectCasing(ZMonster& shooter, const AmmoInfo& ammo, const ClipInfo* magazine, float effectYaw);
// The two throws (casing, link) without the weapon's ejection point: both
// directions (turn, lift), then both speeds; the draws' order is fixed.
void CasingThrows(float heading, Vec3 direction[2], float speed[2]);
// The ejection point's place, unit axis and axis length (the throw's speed
// scale) on the model in hands; false without the point or with an axis of
// no length.
bool EjectionPoint(const ZMonster& shooter, const char* point, Vec3* origin, Vec3* axis, float* length);
// The two throws from an ejection point: both speeds, then six draws that
// tilt the two directions off the axis.
void ExtractThrows(const Vec3& axis, float length, Vec3 direction[2], float speed[2]);
// The spent shell of a launcher thrown from its LAUNCHER point (or the
// right hand), shown at once, as heavy as the shell item; null when the
// shell has no model.
WorldObject* EjectLauncherShell(ZMonster& shooter, const Item& shell);
