/*
 * Pins the exact number sequence for a seed and checks that looks draws and stream scopes leave
 * the program's own generator where it was.
 */
#include "core/Random.h"

#include <gtest/gtest.h>

TEST(Random, MatchesTheReferenceSequence) {
  SeedRandom(1);
  // The first step from seed 1 gives 1 * 214013 + 2531011 = 2745024, and shifting out the low 16
  // bits leaves 41.
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int e : expected) EXPECT_EQ(RandomNext(), e);
}

TEST(Random, IntIsModuloAndZeroForEmptyRange) {
  SeedRandom(1);
  EXPECT_EQ(RandomInt(10), 1);    // 41 % 10
  EXPECT_EQ(RandomInt(0), 0);     // no draw
  EXPECT_EQ(RandomInt(100), 67);  // 18467 % 100
  EXPECT_EQ(RandomInt(-7), 6334 % 7);
  EXPECT_EQ(RandomInt(1), 0);  // still draws
  // This is the fifth number of the sequence: RandomInt(1) used up 26500, while RandomInt(0) used
  // none.
  EXPECT_FLOAT_EQ(RandomFloat(), 19169.0f * (1.0f / 32767.0f));
}

TEST(Random, LooksDrawsLeaveTheGamesSequenceAlone) {
  SeedRandom(1);
  SeedLooksRandom(1);
  EXPECT_EQ(LooksRandomInt(32768), 41);
  for (int i = 0; i < 100; ++i) LooksRandomFloat();
  EXPECT_EQ(RandomNext(), 41);
  EXPECT_EQ(RandomState(), 1u * 214013u + 2531011u);
}

// Draws inside the scope move the stream and not the program's generator;
// the stream takes up where it left off in the next scope.
TEST(Random, AStreamScopeDrawsOnItsOwnStream) {
  SeedRandom(1);
  std::uint32_t stream = 1;
  {
    StreamRandomScope own(stream);
    EXPECT_EQ(RandomNext(), 41);
    EXPECT_EQ(RandomNext(), 18467);
  }
  // Leaving the scope puts the program's state back to its seed and keeps the advanced one in
  // stream, so the next scope starts at the third number, 6334.
  EXPECT_EQ(RandomState(), 1u);
  EXPECT_EQ(RandomNext(), 41);
  {
    StreamRandomScope own(stream);
    EXPECT_EQ(RandomNext(), 6334);
  }
  EXPECT_EQ(RandomNext(), 18467);
}

TEST(Random, KeyedSeedsDifferByKeyAndBaseAndAreStable) {
  EXPECT_EQ(KeyedSeed(7, "Raider Pike"), KeyedSeed(7, "Raider Pike"));
  EXPECT_NE(KeyedSeed(7, "Raider Pike"), KeyedSeed(7, "Raider Vos"));
  EXPECT_NE(KeyedSeed(7, "Raider Pike"), KeyedSeed(8, "Raider Pike"));
  EXPECT_NE(KeyedSeed(7, 0u), KeyedSeed(7, 1u));
  EXPECT_EQ(KeyedSeed(7, nullptr), KeyedSeed(7, ""));
}
