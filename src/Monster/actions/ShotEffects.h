// What a fired round does around it: the report and the muzzle flash, the
// battle noise, the whiz heard by the squad and the fright of enemies near
// its line, the music and the automatic camera.
#pragma once
#include "core/MathTypes.h"

class Item;
class ZMonster;
struct RoundRecord;

// The report (the silenced one when a silencer sits on a weapon round) and,
// unless a hostile shooter nobody of the squad sees fires from a hidden
// spot, the muzzle flash. True when a flash was started.
bool PlayShotEffects(ZMonster& shooter, Item& weapon, const Vec3& start, bool launcher);
// A round's line passed by: the squad hears it (within √104), hostile
// actors are frightened by it (within 2 much more).
void ApplyNearMisses(const RoundRecord& round, float speed, int count, ZMonster& shooter, const ZMonster* target);
// The stress of a hostile actor at that squared distance from the line.
float NearMissStress(float distanceSq);
// Everything around a round once it is fired: report, flash, music, camera,
// noise, near misses. `lastRound`: no further round follows in the queue.
void ShootEffects(ZMonster& shooter, const RoundRecord& round, int pellets, bool report, bool lastRound, bool grenade,
                  ZMonster* target);
