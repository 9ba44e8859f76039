/*
 * Answers the weapon rules' questions about a shooter or target by reading the live actor on each
 * call, so nothing here can go stale between calls. Most answers are plain reads of the actor's
 * body, skills and aim. The light values share one cached sample in the actor's perception, which
 * has to be refreshed before its parts are read. Familiarity and crossing speed are worked out
 * here from the actor's weapon list and its queued move.
 */
#include "Monster/actors/ActorShooterFacts.h"

#include <algorithm>
#include <cmath>

#include "Monster/actions/ActionQueue.h"
#include "Monster/actions/WeaponInHands.h"
#include "Monster/actors/ZMonster.h"
#include "Monster/senses/SenseCommon.h"
#include "items/ItemDefs.h"

int ActorShooterFacts::Pose() const { return actor_.CurrentPose; }
float ActorShooterFacts::CollisionRadius() const { return actor_.m_Radius; }
Vec3 ActorShooterFacts::Position() const { return actor_.m_Position; }
int ActorShooterFacts::Skill(int skill) const { return actor_.SkillInfo.Get(skill); }
float ActorShooterFacts::SkillFactor(int weight) const { return actor_.SkillInfo.SkillFactor(weight); }
float ActorShooterFacts::HP() const { return actor_.BodyInfo.HP; }
float ActorShooterFacts::InitHP() const { return actor_.BodyInfo.InitHP; }
float ActorShooterFacts::PH() const { return actor_.BodyInfo.PH; }
float ActorShooterFacts::InitPH() const { return actor_.BodyInfo.InitPH; }

// A part number outside the four known ones counts as unhurt.
bool ActorShooterFacts::Crippled(int which) const {
  const BodyInfo& b = actor_.BodyInfo;
  switch (which) {
    case kCrippledLegs:
      return b.m_LegsDamaged;
    case kCrippledLeftArm:
      return b.m_LeftArmDamaged;
    case kCrippledRightArm:
      return b.m_RightArmDamaged;
    case kCrippledHead:
      return b.m_HeadDamaged;
    default:
      return false;
  }
}

float ActorShooterFacts::Adrenaline() const { return actor_.m_Vitals.Adrenaline[0]; }

float ActorShooterFacts::LightLevel() const { return actor_.m_Perception.GetLightLevel(); }

float ActorShooterFacts::LightSourceValue() const {
  // Called for its effect: it brings the cached light sample up to date before a part of it is
  // read below. Without it the value could belong to an earlier place or time.
  actor_.m_Perception.GetLightLevel();
  return actor_.m_Perception.SpotState.lightQuery[1];
}

float ActorShooterFacts::LightmapLight() const {
  // Refreshes the sample first, as in LightSourceValue.
  actor_.m_Perception.GetLightLevel();
  return actor_.m_Perception.SpotState.lightmapLight;
}

bool ActorShooterFacts::LightOn() const { return actor_.GetNightVision(false, true) != nullptr; }
bool ActorShooterFacts::CountedSide() const { return senses::IsCountedSide(actor_.SideIndex); }

// A value of 35 gives 0.35 and one of 250 gives 1. No definition, no entry, or a value of zero or
// less gives 0.
float ActorShooterFacts::Familiarity(const ItemDef* def) const {
  if (!def) return 0;
  const WeaponAdoption* w = actor_.m_Aim.FindWeaponAdoption(def->Index);
  return w && w->value > 0 ? std::min(w->value, 100.0f) * 0.01f : 0.0f;
}

// Nothing in the actions shakes an aim yet: every actor holds its weapon fully steady.
float ActorShooterFacts::Steadiness() const { return 1.0f; }
bool ActorShooterFacts::CanDeployBipod() const { return ::CanDeployBipod(actor_); }
Item* ActorShooterFacts::HandsItem() const { return actor_.BodyInfo.GetItemInHands(); }

// The part of the target's horizontal speed that goes across the shooter's line of sight; moving
// straight towards or away gives 0.
float ActorShooterFacts::CrossingSpeed(const ShooterFacts& shooter) const {
  // The velocity comes from the queued move, not from a change of position between frames.
  const Vec3 v = QueuedMoveVelocity(actor_);
  const Vec3 line = actor_.m_Position - shooter.Position();
  const float length = std::sqrt(line.x * line.x + line.z * line.z);
  // Straight above or below the shooter every sideways move crosses the line.
  if (!(length > 1e-6f)) return std::sqrt(v.x * v.x + v.z * v.z);
  // The cross product of velocity and line over the line's length. With the target 10 units along
  // z and a velocity of x 3, z 4 this is |3 * -10 + 4 * 0| / 10 = 3: only the sideways part is
  // left.
  return std::fabs(v.x * -line.z + v.z * line.x) / length;
}
