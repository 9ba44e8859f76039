/*
 * Works out hit chances, aiming times, shot scatter and handling figures from the facts of a
 * shooter, a target and an item. ComputeHitChance builds a chance and an aiming time from the
 * curve of the aim kind, then applies laser, movement, fitness and light; GetHitChance multiplies
 * in the weapon's own range falloff. AdjustHitChance narrows a chance to a body part, while
 * ScatterShotDirection and BurstScatter turn one into an offset that ComputeShotDirection applies
 * to the aim point. State is kept in three places: the balance cache in the weapon's data, the
 * caller's burst memory and the table of stat ranges, which is dropped when the definitions change
 * generation.
 */
#include "items/WeaponRules.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "core/Maths.h"
#include "core/Random.h"
#include "items/Item.h"
#include "items/ItemDefs.h"
#include "items/ItemHooks.h"
#include "items/ShooterFacts.h"

namespace {

// Floor of the falloff curves and of ApplyHitModifiers, not of the final result. GetHitChance
// squares the weapon falloff, so beyond maximum range it multiplies by 0.04 * 0.04 = 0.0016, and
// LightPenalty also runs after the floor.
constexpr float kMinChance = 0.04f;

// A maximum of 0 or less counts as a full bar, which avoids the division and treats the actor as
// unhurt.
float Ratio(float a, float b) { return b > 0 ? a / b : 1.0f; }
float Skill(const ShooterFacts& a, int skill) { return float(a.Skill(skill)); }

// The actor with its adrenaline taken as 0 (an idle estimate).
class IdleShooter : public ShooterFacts {
 public:
  // Keeps a reference, so it must not outlive the actor it wraps. With adrenaline at 0, the branch
  // above 0.6 in ApplyHitModifiers is not entered.
  explicit IdleShooter(const ShooterFacts& a) : a_(a) {}
  int Pose() const override { return a_.Pose(); }
  float CollisionRadius() const override { return a_.CollisionRadius(); }
  Vec3 Position() const override { return a_.Position(); }
  int Skill(int s) const override { return a_.Skill(s); }
  float SkillFactor(int w) const override { return a_.SkillFactor(w); }
  float HP() const override { return a_.HP(); }
  float InitHP() const override { return a_.InitHP(); }
  float PH() const override { return a_.PH(); }
  float InitPH() const override { return a_.InitPH(); }
  bool Crippled(int w) const override { return a_.Crippled(w); }
  float Adrenaline() const override { return 0; }
  float LightLevel() const override { return a_.LightLevel(); }
  float LightSourceValue() const override { return a_.LightSourceValue(); }
  float LightmapLight() const override { return a_.LightmapLight(); }
  bool LightOn() const override { return a_.LightOn(); }
  bool CountedSide() const override { return a_.CountedSide(); }
  float Familiarity(const ItemDef* d) const override { return a_.Familiarity(d); }
  float Steadiness() const override { return a_.Steadiness(); }
  bool CanDeployBipod() const override { return a_.CanDeployBipod(); }
  Item* HandsItem() const override { return a_.HandsItem(); }
  float CrossingSpeed(const ShooterFacts& s) const override { return a_.CrossingSpeed(s); }

 private:
  const ShooterFacts& a_;
};

float Distance(const ShooterFacts& a, const ShooterFacts& b) {
  const Vec3 d = a.Position() - b.Position();
  return std::sqrt(LengthSq(d));
}

const AddonInfo* AddonOf(const Item* weapon, int place) {
  const Item* a = weapon ? weapon->FindAddon(place) : nullptr;
  return a ? a->AddonInfoOf() : nullptr;
}

bool HasCollimator(const Item* weapon) { return weapon->GetAddonParam(apScope, skCollimator) != 0; }
bool HasScope(const Item* weapon) { return weapon->GetAddonState(apScope) != 0; }

void LaserBonus(const AddonInfo& laser, const ShooterFacts& actor, float L, float D, float x, float& c, float& a) {
  // A laser without LaserVisible helps only an actor of the counted side or one with a light
  // switched on.
  if (!laser.LaserVisible && !actor.CountedSide() && !actor.LightOn()) return;
  const float gft = Skill(actor, kSkillGFT), exp = Skill(actor, kSkillEXP);
  // The reach of the laser shrinks with light: the light term is 1.0 in darkness and 0.3 at full
  // light. With both skills at 50 the skill term is 1.104, so h is 1.104 times LaserDistance in
  // the dark and 0.331 times in full light.
  const float h = ((0.1f * gft + 0.15f * exp) * 0.008333334f + 1) * ((1 - L) * 0.7f + 0.3f) * laser.LaserDistance;
  const float l = Falloff(D, 2, 0.5f * h, 1.5f * h, -1, 1);
  // The laser can only raise the chance. When it is better it carries 80 percent: c = 0.4 and l =
  // 0.9 give 0.08 + 0.72 = 0.8. The aiming time is blended after that, with 70 percent from the
  // laser.
  if (l <= c) return;
  c = 0.2f * c + 0.8f * l;
  const float q = D / (h * 0.33333334f + 50);
  a = (q * q * (3 - 0.01f * (gft + exp)) + (1 - 0.0025f * (gft + exp))) * x * 0.7f + 0.3f * a;
}

// The laser bonus applies with a laser on the weapon when the side is
// counted or the laser is on.
void MaybeLaserBonus(const Item* weapon, const ShooterFacts& actor, float L, float D, float x, float& c, float& a) {
  if (!weapon->GetAddonState(apLaser)) return;
  if (!actor.CountedSide() && !weapon->IsLaserOn()) return;
  if (const AddonInfo* laser = AddonOf(weapon, apLaser)) LaserBonus(*laser, actor, L, D, x, c, a);
}

void ApplyHitModifiers(const ShooterFacts& actor, const Item* item, const ShooterFacts* target, float D, float& c,
                       float v) {
  const float e = target ? std::fabs(target->CrossingSpeed(actor)) : 0;
  const float f = Fitness(actor);
  const float g = actor.CountedSide() ? 1.0f : item->GetConditionRatio();
  const float m = (2 - f * f) * v;
  // Movement weighs more at a distance, because r falls from 15 towards its lower limit of 2. With
  // full fitness, v = 0.7, D = 50 and a crossing speed of 5, r is 11.5 and u is (11.5 - 3.5) /
  // 11.5 = 0.70, which leaves 0.48 of the chance.
  const float r = std::max(2.0f, 15 - 0.1f * m * D);
  const float u = (r - m * e) / r;
  // Has to come before the squaring: a negative u, from a target crossing very fast, would
  // otherwise turn into a positive factor again.
  if (u <= 0) {
    c = kMinChance;
    return;
  }
  c *= u * u;
  if (c >= kMinChance) {
    float F = std::sqrt(std::max(g, 0.0f)) * std::sqrt(std::max(f, 0.0f));
    // Good chances suffer less from poor condition and fitness. H falls from 1 at c = 0.3 to 0 at
    // c = 1. For c = 0.825 and F = 0.8, k is 0.25 and H is 0.5, so the factor becomes 0.4 + 0.5 =
    // 0.9.
    if (c > 0.3f) {
      const float k = 1 - (c - 0.3f) * 1.4285715f;
      const float H = k > 0 ? std::sqrt(k) : 0;
      F = H * F + (1 - H);
    }
    c *= F;
    const float A = actor.Adrenaline();
    if (A > 0.6f) {
      // The loss grows with adrenaline and reaches its peak at A = 6, where the sine is 1: 80
      // percent with EXP 0 and 40 percent with EXP 100. Below a distance of 10 it fades in
      // proportion, so D = 5 halves it.
      float t = std::sin((A - 0.6f) * 0.1851852f * kPi / 2) * (0.8f * (1 - 0.005f * Skill(actor, kSkillEXP)));
      if (D < 10) t *= 0.1f * D;
      c *= 1 - t;
    }
  }
  if (c < kMinChance) c = kMinChance;
}

// Lowers the chance for glare, with m as the weight of the penalty. If the actor's own light is
// on, e is (1 - l2) squared, so l2 = 0.5 gives 0.25. Otherwise the ratio of l2 to lm decides: 1
// gives no loss, 1.5 gives 0.7, and from 2 on it is 0.4. An l2 below lm changes nothing.
void LightPenalty(const ShooterFacts& actor, float& c, float m) {
  const float l2 = actor.LightSourceValue(), lm = actor.LightmapLight();
  float e;
  if (actor.LightOn() && l2 > 0) {
    const float k = 1 - std::min(l2, 1.0f);
    e = k * k;
  } else if (l2 >= lm) {
    e = lm > 0 && l2 / lm < 2 ? (2 - l2 / lm) * 0.6f + 0.4f : 0.4f;
  } else {
    return;
  }
  // A weight below 1 applies part of the penalty: e = 0.4 with m = 0.5 gives 0.4 + 0.6 * 0.5 =
  // 0.7.
  if (m > 1)
    c *= e;
  else if (m > 0)
    c *= e + (1 - e) * (1 - m);
}

}  // namespace

// ---- Shared curves ----

float Falloff(float x, float k, float lo, float hi, float s0, float s1) {
  // Falls from 1 at `lo` to kMinChance at `hi` along a slice of an arctangent, where s0 and s1
  // choose the slice and k its steepness. With s0 = -1 and s1 = 1 the midpoint gives 0.5 * 0.96 +
  // 0.04 = 0.52. These two tests also cover lo >= hi, so the division below is not reached with a
  // zero width.
  if (x <= lo) return 1;
  if (x >= hi) return kMinChance;
  const float t = (x - lo) / (hi - lo);
  auto A = [k](float u) { return (kPi / 2 - std::atan(u * k)) / kPi; };
  const float span = A(s0) - A(s1);
  // A flat curve would divide by nothing: fall off in a straight line.
  if (!(std::fabs(span) > 1e-7f)) return 1 - (1 - kMinChance) * t;
  return FiniteOr((A(s0 + t * (s1 - s0)) - A(s1)) * (1 - kMinChance) / span + kMinChance, kMinChance);
}

// An inverted bell: 0 at x = c, rising towards 1 on both sides, with the side below c scaled by
// `below`. One width away it is 1 - exp(-4) = 0.98. The callers use it as an aiming time that
// grows with distance; a width of 0 yields 0.
float Bell(float x, float c, float w, float below) {
  const float q = w != 0 ? (x - c) / w : 0;
  float b = 1 - std::exp(-4 * q * q);
  if (x < c) b *= below;
  return FiniteOr(b);
}

float ScaledBell(float x, float add, float mul, float c, float w, float below) {
  return Bell(x, c, w, below) * mul + add;
}

float WeightFactor(float weight) { return weight > 30000 ? 1.0f : weight / 30000; }

// Poses outside 0 to 2 give 0. The bipod counts here only when lying; ComputeHitChance passes
// false and sets full steadiness itself.
float PoseSteadiness(int pose, bool bipod) {
  switch (pose) {
    case 0:
      return bipod ? 1.0f : 0.9f;
    case 1:
      return 0.7f;
    case 2:
      return 0.5f;
    default:
      return 0;
  }
}

// Scales `value` by how far the actor's skill factor for this weight departs from 1, so an average
// actor changes nothing. A factor of 1.5 with x = 0.3 gives 1.15 standing but 1.0225 lying, where
// the weight hardly matters. An unknown pose leaves the value alone.
void PoseAdjust(const ShooterFacts& actor, float weight, int pose, float& value, float x) {
  const float k = pose == 0 ? 0.15f : pose == 1 ? 0.7f : pose == 2 ? 1.0f : 0.0f;
  if (k == 0) return;
  const float f = FiniteOr(actor.SkillFactor(int(weight)), 1);
  value *= x * (f - 1) * k + 1;
}

// Adds up to 1 for an unhurt actor: 0.2 for PH, 0.3 for HP and 0.5 for the legs. With both bars
// full and the four crippling flags set it is 0.5 + 0.4 - 0.05 - 0.2 - 0.15 = 0.5.
float Fitness(const ShooterFacts& actor) {
  float f = Ratio(actor.PH(), actor.InitPH()) * 0.2f + Ratio(actor.HP(), actor.InitHP()) * 0.3f;
  f += actor.Crippled(kCrippledLegs) ? 0.4f : 0.5f;
  if (actor.Crippled(kCrippledLeftArm)) f -= 0.05f;
  if (actor.Crippled(kCrippledRightArm)) f -= 0.2f;
  if (actor.Crippled(kCrippledHead)) f -= 0.15f;
  return FiniteOr(f);
}

float WeaponFalloff(const WeaponInfo& w, float distance) {
  const float M = w.MaxRange, E = std::max(w.EffectiveRange, 0.0f);
  // Without a usable maximum range only distance 0 counts as in range. The negated comparison
  // sends a NaN range down this path too.
  if (!(M > 0)) return distance <= 0 ? 1.0f : kMinChance;
  // An effective range at or beyond the maximum: full strength up to the maximum.
  if (E >= M) return distance < M ? 1.0f : kMinChance;
  // This start value puts the steepest point of the curve at the effective range. For M = 400 and
  // E = 100 the slice starts at -1/3, and at distance 100 it has reached -1/3 + 0.25 * 4/3 = 0. E
  // must be below M here, or the division fails.
  return Falloff(distance, w.RangeCurvature, 0, M, -(E / (M - E)), 1);
}

// ---- Hit chance ----

float ComputeHitChance(const ShooterFacts& actor, Item* item, int K, const ShooterFacts* target, float D, float light,
                       float& aimTime) {
  // Set before the early returns below, so a contact hit or a useless item reports no aiming time.
  aimTime = 0;
  light = std::clamp(FiniteOr(light), 0.0f, 1.0f);
  D = std::max(FiniteOr(D), 0.0f);
  const bool given = item != nullptr;
  // Without an explicit item the hands decide, and contact comes first: empty hands, a held thing
  // that is no weapon, or a weapon with a bayonet hit for certain within the sum of both collision
  // radii, 0.6 for two actors of 0.3. Beyond that a bayonet weapon goes on as a firearm, a bayonet
  // held by itself is judged as a throw, and anything else gets 0. A null item therefore does not
  // get past this block.
  if (!given) {
    item = actor.HandsItem();
    const bool bayonetWeapon = item && item->Weapon() && item->FindAddon(apBayonet);
    if (!item || !item->Weapon() || bayonetWeapon) {
      const float reach = target ? actor.CollisionRadius() + target->CollisionRadius() : 2 * actor.CollisionRadius();
      if (D <= reach) return 1;
      if (!bayonetWeapon) {
        const AddonInfo* knife = item ? item->AddonInfoOf() : nullptr;
        if (knife && knife->Place == apBayonet)
          return ThrowHitChance(actor, 5, D, target ? target->LightLevel() : light);
        return 0;
      }
    }
  }
  if (!item->This || !item->This->Info) return 0;
  // A target brings its own light level; the `light` argument counts only when there is none.
  const float L = std::clamp(target ? FiniteOr(target->LightLevel()) : light, 0.0f, 1.0f);
  const float W = item->GetWeight();
  const float WF = WeightFactor(W);
  const int pose = actor.Pose();
  float Pst = PoseSteadiness(pose, false);
  // For every aim kind but 1, a deployable bipod gives full steadiness in whatever pose the actor
  // is.
  if (K != 1 && actor.CanDeployBipod()) Pst = 1.0f;
  const float Pst2 = Pst * Pst;
  const float Fam = std::clamp(FiniteOr(actor.Familiarity(item->This)), 0.0f, 1.0f);
  const float EXP = Skill(actor, kSkillEXP), SHT = Skill(actor, kSkillSHT), SNP = Skill(actor, kSkillSNP);
  const float GFT = Skill(actor, kSkillGFT), HWP = Skill(actor, kSkillHWP), THR = Skill(actor, kSkillTHR);
  // The cases set c (chance), a (aiming time), v (how strongly a moving target hurts) and m (how
  // strongly glare hurts). P is the time finally reported: cases that jump to `done` set it
  // themselves, the others get it from a.
  float c = 0, a = 0, v = 1, m = 1, P = kNoAimTime;
  const bool weapon = item->Weapon() != nullptr;
  switch (K) {
    case 1: {
      // At full light with GFT 50 and no familiarity, the chance is full up to 7 and reaches its
      // floor at 25 + 10 + 2 = 37.
      c = Falloff(D, WF, L * GFT * 0.1f + 2, L * (Fam * 10 + GFT * 0.5f) + GFT * 0.2f + 2, -0.5f - 1.5f * L, 5);
      a = 0.4f * ScaledBell(D, 0, (200 - GFT) * 0.005f, -80, 100, 1);
      if (weapon) MaybeLaserBonus(item, actor, L, D, 1, c, a);
      PoseAdjust(actor, W, pose, a, 0.3f);
      v = 3 - 2.3f * std::sqrt(std::max(GFT, 0.0f) * 0.01f);
      m = 0.85f;
      break;
    }
    case 2: {
      const float Q = ((GFT + SHT) * 0.25f + EXP * 0.5f) * 0.01f;
      const float lo = (4 * Q + 3) * L;
      const bool collimator = weapon && HasCollimator(item);
      float hi;
      if (collimator) {
        const AddonInfo* scope = AddonOf(item, apScope);
        // The part from LaserDistance is not multiplied by L, so a collimator keeps its reach in
        // the dark. Without it, light matters more: with skills at 50, standing, at full light and
        // no familiarity, the other branch gives 55 + 22.5 = 77.5, and in darkness the 22.5 alone.
        hi = L * (1.6666666f * Fam + 25 * Q + 10 * Pst + 30) + 0.6f * (scope ? scope->LaserDistance : 0);
      } else {
        hi = L * (1.6666666f * Fam + 60 * Q + 10 * Pst + 20) + 15 * (Pst + 1);
        if (weapon && HasScope(item)) hi *= 0.9090909f;
      }
      c = Falloff(D, 1.5f * Pst + 0.5f * WF, lo, hi, -0.5f - 1.5f * L, 1.5f - 0.5f * Pst);
      float e = 3 * (1 - 0.5f * Q);
      if (collimator) e *= 0.8333333f;
      a = 0.8f * ScaledBell(D, 0, e, -200, 400, 1);
      if (weapon) MaybeLaserBonus(item, actor, L, D, 1, c, a);
      v = 1 - 0.3f * Q;
      m = 1.0f;
      break;
    }
    case 3: {
      const bool collimator = weapon && HasCollimator(item);
      // With skills at 50, standing, at full light and no familiarity, `lo` is 17.5 + 15 = 32.5
      // and `hi` is 115 + 100 = 215.
      const float lo = 0.1f * L * (EXP + 2.5f * SHT) + 30 * Pst;
      float hi = L * (0.1f * (10 * SHT + 3 * EXP) + 1.6666666f * Fam + 100 * Pst) + 200 * Pst;
      if (weapon && HasScope(item) && !collimator) hi *= 0.9090909f;
      c = Falloff(D, 0.01f * EXP + 1.5f * Pst + 0.5f * WF, lo, hi, -1 - 1.5f * L, 5);
      float e = 9 - 0.0125f * EXP - 0.033333335f * SHT;
      if (collimator) e *= 0.9090909f;
      a = 0.8f * ScaledBell(D, 0, e, -200, 600, 1);
      if (weapon) MaybeLaserBonus(item, actor, L, D, 1, c, a);
      v = 1 - 0.005f * SHT;
      m = 0.85f;
      break;
    }
    case 4: {
      const AddonInfo* S = weapon && HasScope(item) ? AddonOf(item, apScope) : nullptr;
      // This aim kind needs a scope. Without one the chance is 0 and the time is kNoAimTime.
      if (!S) {
        c = 0;
        P = kNoAimTime;
        goto done;
      }
      float y = L;
      // A night scope works best at light s and not at all above 0.65. With s = 0.15, L = 0.4
      // gives 1 - 0.25 / 0.5 = 0.5, and full darkness gives 1 - 0.15 / 0.65 = 0.77. Other scopes
      // simply use the light itself.
      if (S->ScopeKind == skNightScope) {
        const float s = S->ShadowImpact;
        if (L > 0.65f)
          y = 0;
        else if (L >= s)
          y = std::fabs(0.65f - s) > 1e-6f ? 1 - (L - s) / (0.65f - s) : 1;
        else
          y = std::fabs(s + 0.5f) > 1e-6f ? 1 - (s - L) / (s + 0.5f) : 1;
      }
      const float Q4 = ((SHT + EXP) * 0.125f + 0.75f * SNP) * 0.01f;
      const Item* scopeItem = item->FindAddon(apScope);
      const float cond = actor.CountedSide() || !scopeItem ? 1.0f : scopeItem->GetConditionRatio();
      // A worn scope loses reach: condition 0 halves its Distance. Wear does not count for the
      // counted side.
      const float G = (cond + 1) * S->Distance * 0.5f;
      c = Falloff(D, 0.01f * EXP + 1.5f * Pst + 0.5f * WF, 5 * Q4 * L + 0.02f * G * y + 10,
                  Pst * (200 * Q4 * L + 250 * Q4) + 0.2f * y * G * (2 * Q4 + 1.5f) + 200 * Pst2, -0.5f - 1.5f * L,
                  3 - 0.5f * Pst);
      const float e1 = (2 - Pst2) * (5 - 0.025f * SNP);
      float e2 = (2 - Pst2) * (5 - 0.033333335f * SNP);
      if (HasCollimator(item)) e2 *= 0.9090909f;
      // The bell is centred on 600 / ViewAngle, so an angle of 10 is quickest to aim at distance
      // 60. Nearer targets pay double on the bell's part, and e1 is the base time at any distance.
      a = 0.7f * ScaledBell(D, e1, e2, 600 / std::max(S->ViewAngle, 0.01f), 300, 2);
      MaybeLaserBonus(item, actor, L, D, 0.8f, c, a);
      v = 0.5f - 0.004f * SNP;
      m = 0.5f;
      break;
    }
    case 5: {
      // Up to distance 25 the chance depends on skill alone, 0.5 when the three skills are 100.
      // Beyond, h grows by 0.05 per unit: at 45 it is 2, the chance is 1 / 3 and the time is 2.3.
      // The jump to `done` leaves out fitness, movement and light.
      const float h = D < 25 ? 1 : (D - 25) * 0.05f + 1;
      const float s = std::sqrt(std::max(0.0f, (0.2f * THR + 0.3f * HWP + 0.5f * SHT) * 0.01f));
      c = 1 / std::max((2 - s) * h + 1, 1e-3f);
      P = D < 25 ? 2 : (D - 25) * 0.015f + 2;
      goto done;
    }
    default:
      c = 0;
      P = kNoAimTime;
      goto done;
  }
  // Case 1 has already made this adjustment, so it must not be applied to it twice.
  if (K >= 2) PoseAdjust(actor, W, pose, a, 0.3f);
  ApplyHitModifiers(actor, item, target, D, c, v);
  LightPenalty(actor, c, m);
  P = a;
// The jumps here leave out the shared modifiers above. A variable initialised between the switch
// and this label would make those gotos invalid C++.
done:
  const float steady = FiniteOr(actor.Steadiness(), 1);
  // Unsteadiness lengthens the aiming time and leaves the chance alone: 0.5 doubles it, 0 triples
  // it.
  if (steady < 1) P *= (1 - steady) * 2 + 1;
  aimTime = FiniteOr(P, kNoAimTime);
  return std::clamp(FiniteOr(c), 0.0f, 1.0f);
}

float GetHitChance(const ShooterFacts& actor, Item* item, int aimKind, const ShooterFacts* target, float distance,
                   float light, float& aimTime) {
  float c = ComputeHitChance(actor, item, aimKind, target, distance, light, aimTime);
  // Picks the same item ComputeHitChance used, so the falloff belongs to the weapon that was
  // judged.
  const Item* used = item ? item : actor.HandsItem();
  if (used && used->Family() == ifWeapon) {
    const WeaponInfo* w = used->WeaponInfoOf();
    if (!w) return 0;
    const float f = WeaponFalloff(*w, std::max(FiniteOr(distance), 0.0f));
    c *= f * f;
  }
  return std::clamp(FiniteOr(c), 0.0f, 1.0f);
}

float GetHitChanceIdle(const ShooterFacts& actor, Item* item, int aimKind, const ShooterFacts* target, float distance,
                       float light, float& aimTime) {
  IdleShooter idle(actor);
  return GetHitChance(idle, item, aimKind, target, distance, light, aimTime);
}

// The same squared falloff that GetHitChance applies, without shooter skill. Returns 0 when no
// weapon is found.
float GetRangeFactor(const ShooterFacts& actor, Item* item, float distance) {
  if (!item) item = actor.HandsItem();
  const WeaponInfo* w = item ? item->WeaponInfoOf() : nullptr;
  if (!w) return 0;
  const float f = WeaponFalloff(*w, std::max(FiniteOr(distance), 0.0f));
  return f * f;
}

void AdjustHitChance(float& c, const ShooterFacts& target, int part, int pose, const ShooterFacts& shooter) {
  c = FiniteOr(c);
  // A certain hit, such as one at contact, is left certain; the cap at the end keeps the other
  // results at 0.99 or less.
  if (c >= 1) {
    c = 1;
    return;
  }
  const Item* weapon = shooter.HandsItem();
  if (!weapon || !weapon->Weapon()) return;
  if (pose == -1) pose = target.Pose();
  float b, d;
  if (part == 0) {
    b = pose == 0 ? 0.24f : pose == 1 ? 0.6f : 0.8f;
    d = pose == 0 ? 0.5f : pose == 1 ? 0.55f : 0.5f;
  } else if (part == 1) {
    b = 0.2f;
    d = 0.2f;
  } else {
    b = pose == 0 ? 0.12f : pose == 1 ? 0.36f : 0.6f;
    d = pose == 0 ? 0.6f : pose == 1 ? 0.44f : 0.4f;
  }
  float q = 1;
  if (c >= 0.75f) {
    // From 0.75 on the divisor q shrinks, which lifts good chances: at 0.9 it is about 0.16. The
    // extra 0.00001 keeps it above 0 for a chance just under 1.
    q = (1.00001f - c) * 4;
    q *= q;
  }
  // Part 0 of a standing target has b = 0.8 and d = 0.5, so with q = 1 the chance is unchanged.
  // Part 1 gives (0.25 + 0.4) * 0.5, so 0.6 falls to 0.195.
  c = (b / (0.8f * q) + d / (0.5f * q)) * c * 0.5f;
  const ItemDef* round = weapon->GetAmmoDef();
  if (round && round->Ammo() && round->Ammo()->Pellets > 1) {
    c *= 2;
    const Vec3 delta = target.Position() - shooter.Position();
    // This is the squared distance, so the limits 25 and 400 stand for 5 and 20. Up to 5 the
    // doubled chance stays whole; at 10 the factor is 300 * 0.00253 + 0.05 = 0.81, and past 20 it
    // is 0.05.
    const float s = LengthSq(delta);
    if (s > 400)
      c *= 0.05f;
    else if (s > 25)
      c *= (400 - s) * 0.0025333334f + 0.05f;
  }
  c = std::min(FiniteOr(c), 0.99f);
}

float ThrowHitChance(const ShooterFacts& thrower, int kind, float x, float light) {
  static const float kKind[8] = {0.9f, 0.8f, 0.78f, 0.78f, 0.8f, 1.0f, 1.2f, 1.2f};
  const float s = std::max(Skill(thrower, kSkillTHR), 0.0f);
  // THR 100 reaches 30 and THR 50 about 13. Within reach the distance costs nothing; at twice the
  // reach e is 0.5 to the power 1.2, about 0.44. Above 60 the skill also raises g, so 90 gives a
  // factor of 1.5 before the final clamp.
  const float reach = std::pow(s * 0.01f, 1.2f) * 30;
  const float e = x > 0 ? std::min(1.0f, std::pow(reach / x, 1.2f)) : 1.0f;
  float g = kind >= 0 && kind < 8 ? kKind[kind] : 1.0f;
  if (s > 60) g *= s / 60;
  return std::clamp(FiniteOr(e * g * (0.3f * std::clamp(FiniteOr(light), 0.0f, 1.0f) + 0.7f)), 0.0f, 1.0f);
}

float ActorThrowHitChance(const ShooterFacts& thrower, const ShooterFacts& target, int kind) {
  return ThrowHitChance(thrower, kind, Distance(thrower, target), target.LightLevel());
}

// ---- Shot direction ----

void ScatterShotDirection(Point2& offset, float chance, float distance, bool upOnly) {
  chance = FiniteOr(chance);
  float f = 1;
  if (chance >= 0.75f) {
    // A good chance tightens the draw: 0.9 gives f = 0.16. Above 0.975 f is below 0.01, and a
    // small even spread replaces the draw by the hooks.
    f = (1 - chance) * 4;
    f *= f;
  }
  if (chance >= 0.75f && f < 0.01f) {
    offset.x = (2 * RandomFloat() - 1) * 0.005f;
    const float r = RandomFloat();
    offset.y = upOnly ? r * 0.008f : (2 * r - 1) * 0.008f;
    return;
  }
  // Grows to 0.4 * 15 + 1 = 7 at distance 15 and stays there, so there is no jump at the limit.
  const float term = distance <= 15 ? 0.4f * distance + 1 : 7.0f;
  float x = 0, y = 0;
  GetItemHooks().DeviationDraw(0.5f * f, 0.8f * f, chance, term, &x, &y);
  offset.x = FiniteOr(x);
  offset.y = upOnly ? std::fabs(FiniteOr(y)) : FiniteOr(y);
}

float BurstSpreadStep(int shootingSkill) { return float(shootingSkill + 50) * 0.00066666666f; }

Point2 BurstScatter(BurstScatterMemory& memory, float chance, float distance, bool upOnly) {
  Point2 sample;
  ScatterShotDirection(sample, chance, distance, upOnly);
  Point2* recent = memory.recent;
  if (!memory.drawn) {
    recent[0] = recent[1] = recent[2] = sample;
    memory.drawn = true;
    return sample;
  }
  const Point2 offset{(sample.x + recent[0].x + recent[1].x + recent[2].x) / 4,
                      (sample.y + recent[0].y + recent[1].y + recent[2].y) / 4};
  // Shifted from the oldest end, because the other order would copy the newest value into each
  // slot.
  recent[2] = recent[1];
  recent[1] = recent[0];
  recent[0] = offset;
  return offset;
}

namespace {

Vec3 Normalised(const Vec3& v) {
  const float l = std::sqrt(LengthSq(v));
  return l > 0 ? v / l : Vec3{};
}

}  // namespace

// Builds a sideways axis U and an upward axis V square to the line from M to T, then moves T by
// the offset; the caller sees the moved T. For a line along +z, U is (-1, 0, 0) and V is (0, 1, 0)
// after the flip, so an offset of (0.1, 0.2) moves T by (-0.1, 0.2, 0). On a vertical line both
// axes are zero and the offset has no effect.
void ComputeShotDirection(Vec3& dir, const Vec3& M, Vec3& T, const Point2& offset) {
  const Vec3 D = T - M;
  const Vec3 U = Normalised({-D.z, 0, D.x});
  Vec3 V = Normalised({D.y * D.x, -(D.x * D.x + D.z * D.z), D.y * D.z});
  if (V.y < 0) V = -V;
  T += U * offset.x + V * offset.y;
  dir = Normalised(T - M);
}

// ---- Handling ----

float GetWeaponReadyTime(const ShooterFacts& actor, Item* item, int K) {
  if (!item) item = actor.HandsItem();
  const WeaponInfo* w = item ? item->WeaponInfoOf() : nullptr;
  if (!w) return 0;
  if (K == 5) return 11111.0f;
  const float b = 1 - GetBalance(item, !actor.CountedSide());
  const float c = 1 - std::clamp(FiniteOr(actor.Familiarity(item->This)), 0.0f, 1.0f);
  const float W = item->GetWeight();
  const float T = w->PrepareTime;
  float p, d, f, e;
  switch (K) {
    case 1:
      p = 0.5f;
      PoseAdjust(actor, W, actor.Pose(), p, 1);
      // p starts at 0.5, so p - 0.5 is just what PoseAdjust added; the other kinds do the same
      // with d and e. With b = 0.5, c = 1, PrepareTime 1 and a skill factor of 1, the times for
      // kinds 1 to 4 are 2.55, 2.7, 2.8 and 3.2.
      return FiniteOr((c + 0.5f * b + 1.3f) * T + p - 0.5f);
    case 2:
      d = 0.7f, f = 0.8f * (b + 1) + 0.5f * c, e = 0.7f;
      break;
    case 3:
      d = 1.0f, f = 0.8f * b + 1 + 0.4f * c, e = 1.0f;
      break;
    case 4:
      d = 1.1f, f = 0.8f * b + 1.5f + 0.3f * c, e = 1.1f;
      break;
    default:
      return 0;
  }
  p = d;
  PoseAdjust(actor, W, actor.Pose(), p, 1);
  return FiniteOr((f + 1) * T + p - e);
}

float GetPostureFactor(const WeaponInfo& weapon, const ShooterFacts& actor) {
  const int pose = actor.Pose();
  const float posture = pose == 0 ? 0.3f : pose == 1 ? 0.8f : 1.0f;
  const float w = float(weapon.Weight);
  // Heavier weapons steady the burst less: 1.0 up to 1000, falling to 0.5 at 10000.
  const float weight = w <= 1000 ? 1.0f : w >= 10000 ? 0.5f : 1.0f - (w - 1000) * 0.000055555556f;
  // Rises from 0.8 with full PH to 2.0 with none, so an exhausted actor gets a larger factor.
  const float stamina = (1 - Ratio(actor.PH(), actor.InitPH())) * 1.2f + 0.8f;
  return FiniteOr(posture * weight * stamina, 1);
}

float GetFireTimeFactor(const ShooterFacts& actor, float time, int n) {
  const Item* held = actor.HandsItem();
  const WeaponInfo* w = held ? held->WeaponInfoOf() : nullptr;
  if (!w) return 0;
  float b = GetPostureFactor(*w, actor);
  // Early shots count a quarter of the posture factor. With b = 0.8 and n = 4 past the start, the
  // time is scaled by 0.6 squared = 0.36; before the start b is 0.2 and the scale is 0.81. Past
  // the start n stops growing at 5.
  if (n < w->BurstHitStart)
    b *= 0.25f;
  else
    n = std::min(n, 5);
  // The lower bound matters because a negative base with a fractional exponent would give NaN.
  const float base = std::max((2 - b) * 0.5f, 0.0f);
  return FiniteOr(time * std::pow(base, float(n) * 0.5f));
}

float WeaponClassCurve(int weaponClass, float w) {
  switch (weaponClass) {
    case wcPistol:
      return (w - 600) * 0.0005f + 0.2f;
    case wcSMG:
      return (w - 1900) * 0.000119048f + 0.35f;
    case wcShotgun:
    case wcRifle:
      return (w - 2500) * 0.000114286f + 0.6f;
    case wcSniper:
    case wcMachinegun:
    case wcLauncher:
      return (w - 4000) * 0.00014f + 0.9f;
    default:
      return 0.1f;
  }
}

// Without `withLoad` this is the definition's balance, clamped. With it, magazine and add-ons
// shift the value, and the reference magazine weight is stored in the weapon's data, which is why
// the item is not const. No weapon gives 0.5.
float GetBalance(Item* weapon, bool withLoad) {
  const WeaponInfo* info = weapon ? weapon->WeaponInfoOf() : nullptr;
  WeaponData* d = weapon ? weapon->Weapon() : nullptr;
  if (!info || !d) return 0.5f;
  float B = info->Balance;
  if (!withLoad) return std::clamp(FiniteOr(B), 0.0f, 1.0f);
  const float W = float(info->Weight);
  if (!(W > 0)) return std::clamp(FiniteOr(B), 0.0f, 1.0f);
  if (!(d->BalanceCache > 0)) {
    // The standard magazine, full, weighed once.
    for (const std::string& plug : info->StdPlug) {
      ItemDef* def = FindItemDef(plug);
      if (!def || def->Family != ifClip) continue;
      std::unique_ptr<Item> mag = MakeItem(def);
      // A magazine that comes empty is given its default ammunition or, if that name is no
      // ammunition, the first of its calibre, so that the full weight can be measured.
      if (!mag->Clip()->Ammo) {
        ItemDef* ammo = FindItemDef(def->Clip()->DefaultAmmo);
        if (!ammo || ammo->Family != ifAmmo) {
          const AmmoInfo* first = FindAmmoInfoByCalibre(def->Clip()->Calibre);
          ammo = first ? FindItemDefByInfo(first) : nullptr;
        }
        if (ammo) mag->Clip()->Ammo = MakeItem(ammo).release();  // the magazine's round chain
      }
      mag->SetRounds(mag->GetCapacity());
      d->BalanceCache = mag->GetWeight();
      break;
    }
  }
  const float cache = std::max(d->BalanceCache, 0.0f);
  if (!d->Clip) {
    if (info->Class == wcPistol) {
      B *= 0.6f;
    } else {
      // The balance shifts with the difference from the standard magazine, in opposite directions
      // above and below 0.7. With cache 500 and W 4000, a missing magazine gives e = -0.0625: 0.8
      // falls to 0.7375 and 0.6 rises to 0.6625. A standard magazine in place changes nothing.
      const float e = -cache / W * 0.5f;
      B = B > 0.7f ? B + e : B - e;
    }
  } else if (info->Class != wcPistol) {
    const float e = (d->Clip->GetWeight() - cache) / W * 0.5f;
    B = B > 0.7f ? B + e : B - e;
  }
  for (const Item* a = d->Addons; a; a = a->next) {
    const AddonInfo* ai = a->AddonInfoOf();
    if (!ai) continue;
    const float aw = a->GetWeight();
    switch (ai->Place) {
      case apScope:
        // Pulls towards 0.5, by the full difference once the scope weighs a third of the weapon.
        // It uses the definition's balance and not the running B, so the order of the add-ons does
        // not matter.
        B -= (info->Balance - 0.5f) * std::min(1.0f, 3 * aw / W);
        break;
      case apLaser:
      case apSilencer:
      case apBayonet:
        B -= aw / W;
        break;
      case apLight:
      case apBipod:
      case apILauncher:
        B -= 0.6f * aw / W;
        break;
      default:
        break;
    }
  }
  return std::clamp(FiniteOr(B, 0.5f), 0.0f, 1.0f);
}

// ---- Information window ----

void GetWeaponRanges(const ShooterFacts& actor, Item* item, int K, float table[kRangeTableSize], float& nearEnergy,
                     float& maxEnergy, int& rangeValue) {
  nearEnergy = maxEnergy = 0;
  rangeValue = 0;
  for (int i = 0; i < kRangeTableSize; ++i) table[i] = 0;
  if (!item) item = actor.HandsItem();
  const WeaponInfo* w = item ? item->WeaponInfoOf() : nullptr;
  if (!w) return;
  const AmmoInfo* weakest = nullptr;
  const AmmoInfo* strongest = nullptr;
  // Loaded ammunition stands for both extremes. An unloaded weapon takes the weakest and the
  // strongest of its calibre, so the two energies then describe different rounds.
  if (const ItemDef* loaded = item->GetAmmoDef(); loaded && loaded->Ammo()) {
    weakest = strongest = loaded->Ammo();
  } else {
    auto strength = [](const AmmoInfo& a) { return a.BulletMass * a.DamageFactors[0] * a.MuzzleSpeed * a.Pellets; };
    for (const auto& a : Tables().ammo) {
      if (a->Calibre != w->Caliber) continue;
      if (!weakest || strength(*a) < strength(*weakest)) weakest = a.get();
      if (!strongest || strength(*a) > strength(*strongest)) strongest = a.get();
    }
  }
  float sum = 0;
  for (int d = 0; d < kRangeTableSize; ++d) {
    const float g = GetRangeFactor(actor, item, float(d)) * 100;
    if (g > 5) sum += g;
    float aim;
    // The table has two scales: for K = 0 it holds the range factor in percent, otherwise an idle
    // hit chance from 0 to 1 at full light.
    table[d] = K != 0 ? GetHitChanceIdle(actor, item, K, nullptr, float(d), 1, aim) : g;
    if (weakest) {
      // The speed stops at 0, because squaring a negative speed would make the energy rise again
      // with distance.
      const float v = std::max(0.0f, w->SpeedModifier * weakest->MuzzleSpeed - float(d) * weakest->SpeedLoss);
      const float e = 0.5f * weakest->BulletMass * 0.001f * v * v * 0.6f * weakest->DamageFactors[0] * 0.25f;
      if (d == 50) nearEnergy = FiniteOr(e);
    }
    if (strongest) {
      const float v = std::max(0.0f, w->SpeedModifier * strongest->MuzzleSpeed - float(d) * strongest->SpeedLoss);
      const float e = 0.5f * strongest->BulletMass * 0.001f * v * v * float(strongest->Pellets) *
                      strongest->DamageFactors[0] * 0.25f;
      maxEnergy = std::max(maxEnergy, FiniteOr(e));
    }
  }
  // Half the mean percentage of 100 steps: 100 distances at 100 percent sum to 10000 and give 50.
  // Distances of 5 percent or less were left out of the sum.
  rangeValue = int(sum * 0.005f);
}

namespace {

// A stat the weapon lacks, such as the grenade values without grenade data, reads as 0, and so
// does an unknown stat number.
float StatOf(const WeaponInfo& w, int stat) {
  const GrenadeInfo* g = w.Grenade.get();
  switch (stat) {
    case 0:
      return w.Resource;
    case 1:
      return w.DirtResource;
    case 2:
      return w.SingleFireTime;
    case 3:
      return w.BurstFireTime;
    case 4:
      return w.PrepareTime;
    case 5:
      return w.Balance;
    case 6:
      return g ? g->GrenadeValue2 : 0;
    case 7:
      return g ? g->GrenadeParams[0] : 0;
    default:
      return 0;
  }
}

}  // namespace

int WeaponStatLevel(const WeaponInfo& weapon, int stat, bool flag) {
  struct Range {
    float min, max;
  };
  static std::map<std::pair<int, int>, Range> cache;
  static int cacheGeneration = -1;
  // The ranges come from the item table, so they are dropped as soon as its generation changes. A
  // table edited without a new generation would go on using old ranges.
  if (cacheGeneration != ItemDefs().generation) {
    cache.clear();
    cacheGeneration = ItemDefs().generation;
  }
  const auto key = std::pair(weapon.Class, stat);
  auto it = cache.find(key);
  if (it == cache.end()) {
    // Starts from the weapon asked about, so the range is valid even if the table holds no weapon
    // of this class.
    Range r{StatOf(weapon, stat), StatOf(weapon, stat)};
    for (const auto& d : ItemDefs().defs)
      if (d && d->Weapon() && d->Weapon()->Class == weapon.Class) {
        r.min = std::min(r.min, StatOf(*d->Weapon(), stat));
        r.max = std::max(r.max, StatOf(*d->Weapon(), stat));
      }
    it = cache.emplace(key, r).first;
  }
  const Range& r = it->second;
  // A class of one weapon (or of equal ones) is in the middle.
  const float e = r.max > r.min ? (StatOf(weapon, stat) - r.min) / ((r.max - r.min) * 0.2f) : 2.5f;
  // Five steps across the class range: with values from 10 to 20, a weapon at 17 has e = 3.5 and
  // gets level 3 with `flag`, or 5 - 3 = 2 without, for stats where less is better. The clamp
  // catches weapons outside the cached range.
  const int level = flag ? int(e) : 5 - int(e);
  return std::clamp(level, 0, 5);
}

int GetWeaponClass(const WeaponInfo& weapon) { return weapon.Class; }
