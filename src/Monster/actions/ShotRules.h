// What a round stirs besides its hits: a calm bystander near its line
// provoked, the tactical AI warned of a long burst, the round's luck score
// and the tutorial's fire events.
#pragma once
#include "core/MathTypes.h"

class ZMonster;
struct RoundRecord;

// The phrase a bystander shows the first time a round passes close by.
inline constexpr const char* kProvokedPhrase = "%$&@ !!!";

// A neutral computer-side bystander near the round's line: warned the first
// time (the phrase, the mark), turned on the shooter the second. Returns the
// bystander it chose, or null.
ZMonster* ProvokeNearLine(ZMonster& shooter, const RoundRecord& round);
// More than eight rounds queued: the tactical AI of the shooter's side hears
// of the sweep from the point to the farthest queued round. True when
// warned.
bool WarnOfLongBurst(ZMonster& shooter, const Vec3& point);
// The round's luck against a living target: the chance beaten or missed,
// and any other body it met (gained on an enemy, lost on anyone else).
float RoundLuck(ZMonster& shooter, const RoundRecord& round, ZMonster* target);
// The shooter's chance of hitting a living target (0 without one).
float RoundChance(ZMonster& shooter, ZMonster* target);
// The tutorial's events of a fire order (a sweep always counts as a burst).
void RaiseFireTutorialEvents(ZMonster& actor, int fireMode, int aimKind, bool sweep);
