// The actor as the weapon rules read it: its skills, health, crippling,
// adrenaline, light, side, familiarity with weapons and what the action code
// says of its steadiness and its move. Made on the spot around an actor
// (it holds only the reference):
//   GetHitChance(ActorShooterFacts(*shooter), item, kind, &target, ...)
#pragma once
#include "items/ShooterFacts.h"

class ZMonster;

class ActorShooterFacts final : public ShooterFacts {
 public:
  explicit ActorShooterFacts(ZMonster& actor) : actor_(actor) {}

  int Pose() const override;
  float CollisionRadius() const override;
  Vec3 Position() const override;
  int Skill(int skill) const override;
  float SkillFactor(int weight) const override;
  float HP() const override;
  float InitHP() const override;
  float PH() const override;
  float InitPH() const override;
  bool Crippled(int which) const override;
  float Adrenaline() const override;
  // The light values are the actor's cached ones, sampled anew when stale.
  float LightLevel() const override;
  float LightSourceValue() const override;
  float LightmapLight() const override;
  bool LightOn() const override;
  bool CountedSide() const override;
  // The actor's weapon list entry for the definition: value / 100, at most 1.
  float Familiarity(const ItemDef* def) const override;
  float Steadiness() const override;
  bool CanDeployBipod() const override;
  Item* HandsItem() const override;
  float CrossingSpeed(const ShooterFacts& shooter) const override;

 private:
  ZMonster& actor_;
};
