// What a hit does to an actor: a bullet's energy through the armour zones, an
// impact, and the common rules that turn an energy and a shock into a fatal
// hit, a crippled limb, a wound, lost stamina, a flinch or a knock-down.
#pragma once
#include "core/MathTypes.h"

class Item;
class ZMonster;

// Attack kinds: 7..9 shots (and the console's kill), 10 a blow, 11 an impact.
enum : int { hkShot = 7, hkBlow = 10, hkImpact = 11 };
// Hit sides of the armour zones: 0 all round, 1 front, 2 back, 3 left, 4 right.
enum : int { hsFull = 0, hsFront = 1, hsBack = 2, hsLeft = 3, hsRight = 4 };

// The surprise of an outcome of chance p in halvings: 0 for 1, 1 for 0.5.
float LuckBits(float p);
// The side of the victim a shot from `from` to `at` meets (front when the
// two points are one).
int HitSide(const ZMonster& victim, const Vec3& from, const Vec3& at);
// One armour zone against the round: true when it pierces and flies on.
bool ArmourZonePass(Item* round, Item* armour, int zone, float* energy, float* penetration, float* traumaSum,
                    float* shockSum);
float TakeBulletHit(ZMonster& victim, ZMonster* attacker, int kind, float speed, Item* round, int part,
                    const Vec3& from, const Vec3& at);
float TakeImpact(ZMonster& victim, ZMonster* attacker, const Vec3& point, float speed);
// The victim turns on the attacker: its side alerted, every member's queue
// cleared, the quests told.
void ProvokeSide(ZMonster& victim, ZMonster& attacker);
float TakeHit(ZMonster& victim, ZMonster* attacker, int kind, float energy, float shock, int part, bool direct);
