// What a hit does to an actor: a bullet's energy through the armour zones, an
// impact, and the common rules that turn an energy and a shock into a fatal
// hit, a crippled limb, a wound, lost stamina, a flinch or a knock-down.
#pragma once
#include "core/MathTypes.h"

struct AmmoInfo;
class Item;
class ZMonster;

// Attack kinds: 7..9 shots (and the console's kill), 10 a blow, 11 an impact.
enum : int { hkShot = 7, hkBlow = 10, hkImpact = 11 };
// The damage kinds of explosions: a launched grenade, a launcher's round, a charge.
enum : int { kDamageLaunched = 7, kDamageExplosive = 9 };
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
// The energy (J) of a round at the distance, its speed scaled by the factor.
float RoundEnergy(const AmmoInfo& round, float speedFactor, float distance);
float TakeBulletHit(ZMonster& victim, ZMonster* attacker, int kind, float speed, Item* round, int part,
                    const Vec3& from, const Vec3& at);
float TakeImpact(ZMonster& victim, ZMonster* attacker, const Vec3& point, float speed);
// The victim turns on the attacker: its side alerted, every member's queue
// cleared, the quests told.
void ProvokeSide(ZMonster& victim, ZMonster& attacker);
// What one hit worked out, step by step, for the tools; filled while set.
struct HitTrace {
  struct Zone {
    int zone = 0;
    bool plate = false;
    float P = 0, A1 = 0, A2 = 0;
    float conditionBefore = 0, conditionAfter = 0;
    bool pierced = false;
  };
  float E0 = 0, E = 0;
  Zone zones[12];
  int zoneCount = 0;
  float a = 0, b = 0, q = -1, p = -1;
  bool fatal = false, crippled = false, lateFatal = false;
  float damage = 0, reaction = 0, stun = 0;
};
void SetHitTrace(HitTrace* trace);
float TakeHit(ZMonster& victim, ZMonster* attacker, int kind, float energy, float shock, int part, bool direct);
