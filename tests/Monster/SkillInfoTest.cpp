/*
 * Checks the skills of an actor: how they are read from text, grow by exercise, turn into factors
 * for load, movement and stamina, and survive packing and saving. The fixture makes one actor on
 * first use in a fake world, which supplies the game level and collects HUD messages. A skill has
 * a current value, a start value and a progress amount, and growth weighs the first against the
 * second. Some factor methods write a corrected value back, so the order of calls within a test
 * matters.
 */
#include "Monster/actors/SkillInfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include "Monster/ActorFakes.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "rules/GameComplexity.h"
#include "support/TestSupport.h"

namespace {

// Runs in the actors' own temporary folder.
class SkillTest : public ::testing::Test {
 protected:
  ZMonster* Actor() { return actor ? actor : actor = world.Make("Hale"); }
  SkillInfo& Skills() { return Actor()->SkillInfo; }
  // Takes the token after the block into rest, which shows that Read stops at the first foreign
  // word without using it up.
  void Read(const std::string& text) {
    TextReader r(text.data(), text.size(), false);
    Skills().Read(r);
    rest = r.ReadToken();
  }
  actortest::ActorWorld world;
  ZMonster* actor = nullptr;
  std::string rest;
};

TEST_F(SkillTest, ReadsAPairBlockUpToTheFirstOtherToken) {
  world.neighbours.gameLevel = 3;
  Read("HP 80 EN 90 STR RND 40 60 SHT 30 AddForLevel 5 HtH 12 Weapon \"x\"");
  const SkillInfo& s = Skills();
  EXPECT_EQ(s.values[skHP], 80);
  EXPECT_EQ(s.values[skStrength], 50);
  EXPECT_EQ(s.InitialValues[skStrength], 50);
  // AddForLevel applies to the pair before it: 30 + 5 x level 3 = 45. HtH, which follows, stays at
  // 12.
  EXPECT_EQ(s.values[skShooting], 45);
  EXPECT_EQ(s.values[skHandToHand], 12);
  // EN above HP comes down to it.
  EXPECT_EQ(s.InitialValues[skEnergy], 80);
  EXPECT_EQ(s.values[skEnergy], 80);
  EXPECT_EQ(rest, "Weapon");
  // Keys are case-sensitive: "hp" is no skill and ends the block.
  Read("hp 5");
  // HP was 80 from the first text, so a new Read clears the old values even when it finds no pair.
  EXPECT_EQ(Skills().values[skHP], 0);
  EXPECT_EQ(rest, "hp");
}

TEST_F(SkillTest, LevelBonusCannotOverflow) {
  world.neighbours.gameLevel = 2000000000;
  Read("SHT 2000000000 AddForLevel 2000000000");
  EXPECT_EQ(Skills().values[skShooting], kSkillValueLimit);
  // Skills from a save keep the same bound, so capacity and growth stay in range.
  std::string zeros;
  for (int i = 0; i < 19; ++i) zeros += " 0";
  // Six zeros, one number and nineteen zeros make the 26 skills, which puts the extreme value on
  // index 6, strength.
  const std::string saved = "0 0 0 0 0 0 2147483647" + zeros + " InitialValues 0 0 0 0 0 0 -2000000000" + zeros;
  TextReader r(saved.data(), saved.size(), false);
  SkillInfo loaded;
  loaded.Load(r);
  EXPECT_EQ(loaded.values[skStrength], kSkillValueLimit);
  EXPECT_EQ(loaded.InitialValues[skStrength], -kSkillValueLimit);
  EXPECT_EQ(loaded.GetCarryCapacity(), 300 * kSkillValueLimit + 10000);
  EXPECT_FALSE(loaded.CanGrow(skStrength));
}

TEST_F(SkillTest, ExerciseTakesWholePointsUpToTheLimit) {
  SkillInfo& s = Skills();
  s.values[skIntellect] = 100;  // learning factor 1.0
  s.values[skMedicine] = s.InitialValues[skMedicine] = 40;
  // A point costs 100 progress: at learning factor 1.0, 250.5 gives two points and leaves 50.5.
  s.Exercise(skMedicine, 250.5f);
  EXPECT_EQ(s.values[skMedicine], 42);
  EXPECT_NEAR(s.SkillProgressInfo[skMedicine], 50.5f, 1e-3);
  // A huge amount stops at the growth limit; progress still ends below 100.
  s.Exercise(skMedicine, 1e30f);
  EXPECT_EQ(s.values[skMedicine], 100);
  EXPECT_GE(s.SkillProgressInfo[skMedicine], 0);
  EXPECT_LT(s.SkillProgressInfo[skMedicine], 100);
  // Health grows only ten above its start, even at value 0.
  s.values[skHP] = s.InitialValues[skHP] = 0;
  s.Exercise(skHP, 1e6f);
  EXPECT_EQ(s.values[skHP], 10);
  // Nonsense amounts change nothing.
  const float progress = s.SkillProgressInfo[skShooting];
  s.Exercise(skShooting, std::numeric_limits<float>::quiet_NaN());
  s.Exercise(skShooting, -50);
  s.Exercise(skShooting, std::numeric_limits<float>::infinity());
  EXPECT_EQ(s.SkillProgressInfo[skShooting], progress);
  EXPECT_EQ(s.values[skShooting], 0);
}

TEST_F(SkillTest, ExerciseLiftsAValueBelowItsStartAndReportsPoints) {
  SkillInfo& s = Skills();
  s.InitialValues[skEyeSight] = 60;
  s.values[skEyeSight] = 20;
  s.Exercise(skEyeSight, 5);  // a skill that gains nothing still comes back up
  EXPECT_EQ(s.values[skEyeSight], 60);
  s.values[skIntellect] = 100;
  s.Exercise(skMedicine, 100);
  // One message, for the medicine point. Lifting eyesight from 20 back to its start of 60 was not
  // reported.
  ASSERT_EQ(world.neighbours.hud.size(), 1u);
  EXPECT_EQ(world.neighbours.hud[0].second, 0xFFFFFF00u);
  // No growth in a multiplayer game.
  SetGameType(GameKind::Multiplayer);
  s.Exercise(skMedicine, 100);
  EXPECT_EQ(s.values[skMedicine], 1);
  EXPECT_FALSE(s.CanGrow(skMedicine));
}

TEST_F(SkillTest, StrengthGrowsOnlyUnderAHeavyLoad) {
  SkillInfo& s = Skills();
  s.values[skIntellect] = 100;
  s.values[skStrength] = s.InitialValues[skStrength] = 50;  // capacity 25000
  auto* set = actortest::AsFakeSet(Actor()->Inventory);
  FindItemDef("Turtle")->Weight = 12500;
  FindItemDef("Barrel")->Weight = 100000;
  set->backpack.push_back(actortest::NewItem("Turtle"));
  // The load is 12500 of 25000, exactly half, and at that level even a large amount gives no
  // progress.
  s.Exercise(skStrength, 1000);
  EXPECT_EQ(s.SkillProgressInfo[skStrength], 0);
  // Both items together weigh 112500, or 4.5 times the capacity. Without the cap the 150 in the
  // sum below would be 450 and strength would gain three points.
  set->backpack.push_back(actortest::NewItem("Barrel"));  // capped at 1.5 x capacity
  s.Exercise(skStrength, 400);                            // 150 x 400 x 0.002 = 120: one point and 20
  EXPECT_NEAR(s.SkillProgressInfo[skStrength], 20, 1e-3);
  EXPECT_EQ(s.values[skStrength], 51);
}

TEST_F(SkillTest, DerivedFactors) {
  SkillInfo& s = Skills();
  s.values[skStrength] = 20;
  // Asking for the capacity lifts strength from 20 to 50 and stores it, so the result is 300 x 50
  // + 10000 = 25000. GetMoveFactor does the same for agility, and GetSpreadFactor brings reaction
  // down from 150 to 100.
  EXPECT_EQ(s.GetCarryCapacity(), 25000);
  EXPECT_EQ(s.values[skStrength], 50);  // raised and stored
  EXPECT_FLOAT_EQ(SkillInfo::LoadFactor(30000, 25000), 1.2f);
  EXPECT_FLOAT_EQ(s.LoadFactor(100), 1.0f);
  s.values[skAgility] = 10;
  EXPECT_FLOAT_EQ(s.GetMoveFactor(), 36 * 0.0375f);
  EXPECT_EQ(s.values[skAgility], 50);
  s.values[skReaction] = 150;
  s.values[skExperience] = 100;
  EXPECT_NEAR(s.GetSpreadFactor(), 0.1f, 1e-6);
  EXPECT_EQ(s.values[skReaction], 100);
  // Below 23 strength the divisor would turn: it uses 23.
  s.values[skStrength] = 0;
  EXPECT_FLOAT_EQ(s.SkillFactor(100), 100.0f / 70);
  EXPECT_FLOAT_EQ(s.SkillFactor(10), 1.0f);
  s.values[skStrength] = 50;
  EXPECT_NEAR(s.GetThrowSpeed(), 25 * std::sqrt(0.306919f), 1e-5);
  s.values[skMedicine] = 20;
  EXPECT_FLOAT_EQ(s.ScaleByMedicine(2), 10);
}

TEST_F(SkillTest, StaminaCostByPoseAndGait) {
  ZMonster* a = Actor();
  SkillInfo& s = Skills();
  a->BodyInfo.InitPH = 100;
  a->m_Mass = 0;
  s.values[skStrength] = 50;
  // No load, no mass: burden ratio 0. Give the actor mass so it is 1.
  a->m_Mass = 1e9f;
  struct Case {
    int pose, kind, gait;
    float factor;
  };
  // An expected value written as a product marks two rules acting together: pose 1, kind 2, gait 4
  // gives 1.3 x 1.5 = 1.95.
  const Case cases[] = {{2, 0, 2, 15.0f}, {1, 0, 7, 7.0f},         {0, 0, 5, 3.8f}, {1, 2, 4, 1.3f * 1.5f},
                        {2, 9, 0, 3.0f},  {0, 19, 0, 1.5f * 1.2f}, {2, 5, 1, 1.0f}};
  for (const Case& c : cases) {
    a->CurrentPose = c.pose;
    EXPECT_NEAR(s.GetActionFactor(c.kind, c.gait), c.factor, 1e-3) << c.pose << " " << c.kind;
  }
  ComplexityFlags[5] = 1;
  a->CurrentPose = 2;
  EXPECT_NEAR(s.GetActionFactor(0, 0), 0.25f, 1e-4);
  ComplexityFlags[5] = 0;
}

TEST_F(SkillTest, PackedFormAndItsLength) {
  SkillInfo& s = Skills();
  for (int i = 0; i < kSkillCount; ++i) s.values[i] = s.InitialValues[i] = i * 20 - 100;
  std::uint8_t packed[SkillInfo::kPackedWithProgressSize] = {};
  // 26 values, 26 start values and one flag byte make 53. The flag at index 52 tells whether 26
  // progress floats of four bytes follow, which makes 157.
  ASSERT_EQ(s.Pack(packed), 53u);
  EXPECT_EQ(packed[0], 0);     // -100 clamped
  EXPECT_EQ(packed[25], 255);  // 400 clamped
  EXPECT_EQ(packed[52], 0);
  SkillInfo other;
  EXPECT_EQ(other.Unpack(packed, 52), 0u);  // short: refused, untouched
  EXPECT_EQ(other.values[10], 0);
  ASSERT_EQ(other.Unpack(packed, 53), 53u);
  EXPECT_EQ(other.values[10], 100);
  // With progress: 157 bytes or nothing.
  packed[52] = 1;
  const float f = 42.5f;
  std::uint32_t bits;
  std::memcpy(&bits, &f, 4);
  // Writes the bits of 42.5 low byte first at 53 + 4 x 3 = 65, the place of skill 3's progress.
  for (int b = 0; b < 4; ++b) packed[53 + 4 * 3 + b] = std::uint8_t(bits >> (8 * b));
  EXPECT_EQ(other.Unpack(packed, 156), 0u);
  ASSERT_EQ(other.Unpack(packed, 157), 157u);
  EXPECT_FLOAT_EQ(other.SkillProgressInfo[3], 42.5f);
}

TEST_F(SkillTest, SaveBlockRoundTrips) {
  SkillInfo& s = Skills();
  for (int i = 0; i < kSkillCount; ++i) {
    s.values[i] = 30 + i;
    s.InitialValues[i] = 20 + i;
    s.SkillProgressInfo[i] = 1.5f * i;
  }
  {
    TextWriter w("skills.txt", false);
    s.Save(w);
    ASSERT_TRUE(w.Close());
  }
  TextReader r("skills.txt", false);
  SkillInfo back;
  back.Load(r);
  for (int i = 0; i < kSkillCount; ++i) {
    EXPECT_EQ(back.values[i], s.values[i]);
    EXPECT_EQ(back.InitialValues[i], s.InitialValues[i]);
    EXPECT_FLOAT_EQ(back.SkillProgressInfo[i], s.SkillProgressInfo[i]);
  }
  // The named form reads back through Read.
  {
    TextWriter w("named.txt", false);
    s.WriteNamed(w);
    ASSERT_TRUE(w.Close());
  }
  TextReader named("named.txt", false);
  back.Read(named);
  // Trade is the last of the 26 skills. Its 55 is the current value, not the start value 45, so
  // the named form carries current values.
  EXPECT_EQ(back.values[skTrade], s.values[skTrade]);
}

// An unknown key gives -1 and an index one past the last skill gives null, so callers can test for
// either.
TEST(SkillNames, KeysAndConstants) {
  EXPECT_EQ(FindSkillKey("HtH"), skHandToHand);
  EXPECT_EQ(FindSkillKey("HTH"), -1);
  EXPECT_EQ(FindSkillConstant("skTrade"), 25);
  EXPECT_STREQ(SkillKey(6), "STR");
  EXPECT_EQ(SkillKey(26), nullptr);
}

}  // namespace
