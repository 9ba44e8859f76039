// Spent casings (and a belt's links) thrown from the weapon after a shot.
#pragma once
#include "core/MathTypes.h"

class ZMonster;
struct AmmoInfo;
struct ClipInfo;

// The casing of the ammunition (none for "None") and, for a belt, its link,
// thrown from above the right hand to the shooter's side; hidden when the
// shooter is a stranger the squad does not see. The objects thrown.
int EjectCasing(ZMonster& shooter, const AmmoInfo& ammo, const ClipInfo* magazine, float effectYaw);
// The two throws (casing, link) without the weapon's ejection point: both
// directions (turn, lift), then both speeds; the draws' order is fixed.
void CasingThrows(float heading, Vec3 direction[2], float speed[2]);
