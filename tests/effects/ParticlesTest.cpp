/*
 * Drives emitters and particles mostly by calling their step functions directly, so that releases
 * can be counted for exact time steps without the manager's frames. Emitters report through the
 * return value of StepParticleSystem whether they go on, and new particles are counted by the
 * manager even before a frame has linked them. The flash-bang's strength over distance and the
 * life of its light are checked here too.
 */
#include "effects/Particles.h"

#include <gtest/gtest.h>

#include "Monster/ObjectFixtures.h"
#include "core/SafeList.h"
#include "effects/EffectManager.h"
#include "effects/EffectsFakes.h"
#include "effects/FlashBang.h"
#include "objects/ObjectLists.h"

namespace {

using fxtest::EffectsWorld;

// Passes a null item on as null, so the caller's ASSERT_NE catches a failed creation.
ParticleSystem* EmitterOf(EffItem* item) { return item ? static_cast<ParticleSystem*>(item->data) : nullptr; }

TEST(Debris, TwentyPiecesOverThreeTenthsSevenInATenth) {
  EffectsWorld fx;
  ParticleSystem* e = EmitterOf(SpawnExplosionDebris(Vec3(1, 1, 1)));
  ASSERT_NE(e, nullptr);
  EXPECT_TRUE(StepParticleSystem(e, 0.1f));
  EXPECT_EQ(fx.m().Count(etParticle), 7) << "one each 0.015 s";
  EXPECT_TRUE(StepParticleSystem(e, 0.1f));
  // The twentieth piece is due at 19 x 0.015 = 0.285 s, within this third step.
  EXPECT_FALSE(StepParticleSystem(e, 0.1f)) << "the last piece ends the emitter";
  EXPECT_EQ(fx.m().Count(etParticle), 20);
}

TEST(Debris, PiecesLiveTheirFramesThenGoAndOddIdsTwistTheOtherWay) {
  EffectsWorld fx;
  ParticleSystem e;
  e.sprite = MakeFireballTemplate(Vec3());
  e.sprite.frameCount = 20;
  e.sprite.frameTime = 0.05f;
  Particle* even = SpawnParticle(e, &StepDebris);
  Particle* odd = SpawnParticle(e, &StepDebris);
  Particle* third = SpawnParticle(e, &StepDebris);
  SpawnParticle(e, &StepDebris);  // id 3: no twist
  ASSERT_NE(third, nullptr);
  // The span comes from the pictures: 20 frames of 0.05 s.
  EXPECT_FLOAT_EQ(even->lifeSpan, 1.0f);
  // id 0 is divisible by 3 as well; ids 1 and 2 show the two senses.
  for (int i = 0; i < 5; ++i)
    for (Particle* p : {even, odd, third}) StepParticle(p, 0.1f);
  EXPECT_EQ(even->twist, 0.0f);
  EXPECT_LT(odd->twist, 0.0f);
  EXPECT_GT(third->twist, 0.0f);
  // Five steps of 0.1 s give an age of 0.5 s, and 7 x exp(-0.5) is about 4.25.
  EXPECT_NEAR(odd->speed, 7 * std::exp(-0.5f), 1e-4f);
  fx.Frame(0, 0);  // links them
  // The fourth piece was never stepped by hand, so it needs its whole second; these frames give it
  // 1.2 s.
  for (int i = 0; i < 12; ++i) fx.Frame(0.1f, 0.1f);
  EXPECT_EQ(fx.m().Count(etParticle), 0) << "one pass through 20 frames";
}

TEST(Trail, AStillProjectileReleasesNothingAMovingOneAboutFourAUnit) {
  EffectsWorld fx;
  SafeList objects, ground, mines;
  SetLevelObjectLists(&objects, &ground, &mines);
  objtest::BoxLevel level{50, -10, 50};
  auto* shell = new WorldObject(-1, Vec3(0, 2, 0), nullptr, true, 0, true);
  // The trail looks its shell up in the level's lists. Without this entry the emitter would end at
  // its first step.
  ground.PushBack(shell);
  ParticleSystem* e = EmitterOf(StartProjectileTrail(shell));
  ASSERT_NE(e, nullptr);
  shell->m_Velocity = Vec3(20, 0, 0);
  shell->m_Position = Vec3(1, 2, 0);
  // The product is 3.8, of which the three whole particles are released.
  EXPECT_TRUE(StepParticleSystem(e, 0.05f));  // 1 unit: 20 x 3.8 x 0.05
  EXPECT_EQ(fx.m().Count(etParticle), 3);
  shell->m_Velocity = Vec3();
  for (int i = 0; i < 10; ++i) EXPECT_TRUE(StepParticleSystem(e, 0.05f));
  EXPECT_EQ(fx.m().Count(etParticle), 3) << "standing still it releases nothing";
  // Only the list entry goes; the shell itself is deleted after the step, so the emitter must
  // notice the missing entry.
  ground.Clear();
  EXPECT_FALSE(StepParticleSystem(e, 0.05f)) << "the shell went";
  delete shell;
  // The lists are locals of this test, so the level must let go of them before they are destroyed.
  SetLevelObjectLists(nullptr, nullptr, nullptr);
}

TEST(FlashBang, FullWithinHalfTheRadiusFadingToTheEdge) {
  const float r = 12;
  EXPECT_FLOAT_EQ(FlashEffect(0, r), 1);
  EXPECT_FLOAT_EQ(FlashEffect(r / 2 - 0.01f, r), 1);
  EXPECT_FLOAT_EQ(FlashEffect(r / 2, r), 1);
  // At 9 of 12 units, half of the outer 6 units is left: (12 - 9) / 6 = 0.5.
  EXPECT_FLOAT_EQ(FlashEffect(0.75f * r, r), 0.5f);
  EXPECT_FLOAT_EQ(FlashEffect(r, r), 0);
  EXPECT_FLOAT_EQ(FlashEffect(3, 0), 0);
}

TEST(FlashBang, TheLightBurnsASecondAndShrinksInItsSecondHalf) {
  EffectsWorld fx;
  ASSERT_NE(StartFlashLight(Vec3(0, 1, 0)), nullptr);
  fx.Frame(0, 0);
  int frames = 0;
  // The limit of 100 frames ends the loop, and fails the check below, if the light never goes out.
  while (fx.m().Count(etFlashLight) > 0 && frames < 100) {
    fx.Frame(0.1f, 0.1f);
    ++frames;
  }
  EXPECT_NEAR(frames, 11, 1);
}

}  // namespace
