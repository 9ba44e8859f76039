// What the weapon rules read of a shooter or a target, and nothing more: the
// actor implements it; tools and tests use the reference shooter or a fake.
#pragma once
#include "core/MathTypes.h"

class Item;
class ItemDef;

// Skill numbers the weapon rules read.
enum ShooterSkill : int {
  kSkillEXP = 12,
  kSkillSHT = 13,
  kSkillSNP = 14,
  kSkillGFT = 15,
  kSkillHWP = 16,
  kSkillTHR = 17
};

// The four crippling flags.
enum Crippling : int { kCrippledLegs = 0, kCrippledLeftArm = 1, kCrippledRightArm = 2, kCrippledHead = 3 };

class ShooterFacts {
 public:
  virtual ~ShooterFacts() = default;
  // 0 lying, 1 sitting, 2 standing.
  virtual int Pose() const = 0;
  virtual float CollisionRadius() const = 0;
  virtual Vec3 Position() const = 0;
  // The current value of a skill (0..100).
  virtual int Skill(int skill) const = 0;
  // The skill factor of SkillInfo for a weight (1.0 for an average actor).
  virtual float SkillFactor(int weight) const = 0;
  virtual float HP() const = 0;
  virtual float InitHP() const = 0;
  virtual float PH() const = 0;
  virtual float InitPH() const = 0;
  virtual bool Crippled(int which) const = 0;
  // The first Adrenaline value.
  virtual float Adrenaline() const = 0;
  // The light level at the actor, the second light-source value and the
  // lightmap light kept with it.
  virtual float LightLevel() const = 0;
  virtual float LightSourceValue() const = 0;
  virtual float LightmapLight() const = 0;
  // The actor carries a light source switched on.
  virtual bool LightOn() const = 0;
  // The actor's side has the counted flag.
  virtual bool CountedSide() const = 0;
  // Familiarity with a kind of item, 0..1.
  virtual float Familiarity(const ItemDef* def) const = 0;
  // 1.0 in the normal state; below 1 makes aiming slower.
  virtual float Steadiness() const = 0;
  virtual bool CanDeployBipod() const = 0;
  virtual Item* HandsItem() const = 0;
  // Speed of the actor's queued move across the line from `shooter` (0 when still).
  virtual float CrossingSpeed(const ShooterFacts& shooter) const = 0;
};

// The shooter the tools use: skills 50, standing, healthy, light 1, no
// familiarity, steadiness and skill factor 1, holding `item`.
class ReferenceShooter : public ShooterFacts {
 public:
  explicit ReferenceShooter(Item* item = nullptr) : item_(item) {}
  int Pose() const override { return pose; }
  float CollisionRadius() const override { return 0.3f; }
  Vec3 Position() const override { return position; }
  int Skill(int) const override { return skill; }
  float SkillFactor(int) const override { return 1.0f; }
  float HP() const override { return 100; }
  float InitHP() const override { return 100; }
  float PH() const override { return 100; }
  float InitPH() const override { return 100; }
  bool Crippled(int) const override { return false; }
  float Adrenaline() const override { return 0; }
  float LightLevel() const override { return 1; }
  float LightSourceValue() const override { return 0; }
  float LightmapLight() const override { return 1; }
  bool LightOn() const override { return false; }
  bool CountedSide() const override { return true; }
  float Familiarity(const ItemDef*) const override { return 0; }
  float Steadiness() const override { return 1; }
  bool CanDeployBipod() const override { return false; }
  Item* HandsItem() const override { return item_; }
  float CrossingSpeed(const ShooterFacts&) const override { return 0; }

  int pose = 2;
  int skill = 50;
  Vec3 position;

 private:
  Item* item_;
};
