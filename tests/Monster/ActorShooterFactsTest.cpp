// The actor as the weapon rules read it: each fact comes from the actor's
// own record or from the action code, and the rules give an actor the same
// answers as the reference shooter it matches.
#include "Monster/actors/ActorShooterFacts.h"

#include <gtest/gtest.h>

#include <limits>

#include "Monster/ActorFakes.h"
#include "Monster/actors/ZMonster.h"
#include "items/ItemDefs.h"
#include "items/WeaponRules.h"

namespace {

struct ShooterWorld {
  // Skills 50, full health, standing: what the reference shooter stands for.
  ZMonster* MakeReferenceLike() {
    ZMonster* a = world.Make("Venn", 0, 100);
    for (int s = 0; s < kSkillCount; ++s) a->SkillInfo.Set(s, 50);
    return a;
  }
  actortest::ActorWorld world;
};

TEST(ActorShooterFacts, TheRulesAnswerAnActorAsTheReferenceShooterItMatches) {
  ShooterWorld w;
  ZMonster* a = w.MakeReferenceLike();
  const ActorShooterFacts facts(*a);
  const ReferenceShooter reference;
  EXPECT_FLOAT_EQ(Fitness(facts), Fitness(reference));
  for (float distance : {2.0f, 15.0f, 40.0f})
    EXPECT_FLOAT_EQ(ThrowHitChance(facts, 3, distance, 1), ThrowHitChance(reference, 3, distance, 1)) << distance;

  // Worn out and hurt, legs and right arm crippled: the rules see it all.
  a->BodyInfo.HP = 50;
  a->BodyInfo.PH = 25;
  a->BodyInfo.m_LegsDamaged = true;
  a->BodyInfo.m_RightArmDamaged = true;
  EXPECT_NEAR(Fitness(facts), 0.25f * 0.2f + 0.5f * 0.3f + 0.4f - 0.2f, 1e-6f);
  a->SkillInfo.Set(kSkillTHR, 90);
  EXPECT_GT(ThrowHitChance(facts, 3, 40, 1), ThrowHitChance(reference, 3, 40, 1));
}

TEST(ActorShooterFacts, EachFactComesFromItsPlace) {
  ShooterWorld w;
  ZMonster* a = w.MakeReferenceLike();
  const ActorShooterFacts facts(*a);
  a->SkillInfo.Set(kSkillSNP, 77);
  a->CurrentPose = 1;
  a->m_Vitals.Adrenaline[0] = 0.7f;
  a->m_Position = {3, 0, 4};
  EXPECT_EQ(facts.Skill(kSkillSNP), 77);
  EXPECT_EQ(facts.Skill(kSkillSHT), 50);
  EXPECT_EQ(facts.Pose(), 1);
  EXPECT_FLOAT_EQ(facts.Adrenaline(), 0.7f);
  EXPECT_EQ(facts.Position(), Vec3(3, 0, 4));

  // Each crippling flag answers for itself alone.
  bool* flags[] = {&a->BodyInfo.m_LegsDamaged, &a->BodyInfo.m_LeftArmDamaged, &a->BodyInfo.m_RightArmDamaged,
                   &a->BodyInfo.m_HeadDamaged};
  for (int which = 0; which < 4; ++which) {
    *flags[which] = true;
    for (int asked = 0; asked < 4; ++asked) EXPECT_EQ(facts.Crippled(asked), asked == which) << which << asked;
    *flags[which] = false;
  }

  // The light the spotting code keeps: lightmap 0.4 plus light sources 0.1,
  // whose second value is 0.3.
  a->m_Perception.SpotState.lightStale = 0;
  a->m_Perception.SpotState.lightmapLight = 0.4f;
  a->m_Perception.SpotState.dynamicLight = 0.1f;
  a->m_Perception.SpotState.lightQuery[1] = 0.3f;
  EXPECT_FLOAT_EQ(facts.LightLevel(), 0.5f);
  EXPECT_FLOAT_EQ(facts.LightmapLight(), 0.4f);
  EXPECT_FLOAT_EQ(facts.LightSourceValue(), 0.3f);

  // Nothing shakes an aim yet; a bipod needs a weapon that has one.
  EXPECT_FLOAT_EQ(facts.Steadiness(), 1.0f);
  EXPECT_FALSE(facts.CanDeployBipod());
}

TEST(ActorShooterFacts, FamiliarityIsTheWeaponListsValueInHundredths) {
  ShooterWorld w;
  ZMonster* a = w.MakeReferenceLike();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Weapon 9 twice (a save may hold it so): the later entry counts.
  a->m_Aim.WeaponAdoptationList = {{9, 80}, {4, 250}, {9, 35}, {11, -20}, {12, nan}};
  struct Case {
    int index;
    float expected;
  };
  const Case cases[] = {{4, 1.0f}, {9, 0.35f}, {5, 0}, {11, 0}, {12, 0}};
  for (const Case& c : cases) {
    ItemDef def;
    def.Index = c.index;
    EXPECT_FLOAT_EQ(ActorShooterFacts(*a).Familiarity(&def), c.expected) << c.index;
  }
  EXPECT_FLOAT_EQ(ActorShooterFacts(*a).Familiarity(nullptr), 0);
}

TEST(ActorShooterFacts, CrossingSpeedIsTheMoveAcrossTheShootersLine) {
  ShooterWorld w;
  ZMonster* target = w.MakeReferenceLike();
  ReferenceShooter shooter;
  shooter.position = {0, 0, 0};
  struct Case {
    const char* what;
    Vec3 target, velocity;
    float expected;
  };
  const Case cases[] = {
      {"standing", {0, 0, 10}, {0, 0, 0}, 0},
      {"running across", {0, 0, 10}, {-3, 0, 0}, 3},
      {"running away", {0, 0, 10}, {0, 0, 3}, 0},
      {"half across, at a slant", {10, 0, 10}, {0, 0, 2}, 1.4142135f},
      {"climbing does not cross", {0, 0, 10}, {0, 4, 0}, 0},
      {"straight overhead every way crosses", {0, 5, 0}, {3, 0, 4}, 5},
  };
  for (const Case& c : cases) {
    target->m_Position = c.target;
    // A step of one second from where the target stands, at the velocity.
    QueuedAction* step = NewQueuedAction(ActionKind::akStep);
    step->Origin = c.target;
    step->Destination = c.target + c.velocity;
    step->Time = step->InitTime = 1;
    target->m_Queue.Actions = step;
    EXPECT_NEAR(ActorShooterFacts(*target).CrossingSpeed(shooter), c.expected, 1e-5f) << c.what;
    FreeActionList(&target->m_Queue.Actions);
  }
  // Anything else at the head of the queue is no move.
  target->m_Queue.Actions = NewQueuedAction(ActionKind::akWait);
  target->m_Queue.Actions->Time = target->m_Queue.Actions->InitTime = 1;
  EXPECT_FLOAT_EQ(ActorShooterFacts(*target).CrossingSpeed(shooter), 0);
  FreeActionList(&target->m_Queue.Actions);
}

}  // namespace
