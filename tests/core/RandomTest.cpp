#include "core/Random.h"

#include <gtest/gtest.h>

TEST(Random, MatchesTheReferenceSequence) {
  SeedRandom(1);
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
