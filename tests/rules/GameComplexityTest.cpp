/*
 * Checks that the difficulty level, the global flag array and the stored file stay in step. The
 * file holds the level number and may hold the Custom flags after it. Loading returns a level, and
 * SetGameComplexity turns that into the global level and its flags. The fixture resets both
 * globals before each test, since they outlive a single test.
 */
#include "rules/GameComplexity.h"

#include <algorithm>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

std::vector<int> Flags() { return std::vector<int>(ComplexityFlags, ComplexityFlags + kComplexityFlagCount); }
// The vector must hold at most kComplexityFlagCount values, as the copy checks nothing; a shorter
// one leaves the last flags as they were.
void SetFlags(std::vector<int> f) { std::copy(f.begin(), f.end(), ComplexityFlags); }

const std::vector<int> kMedium = {1, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
const std::vector<int> kCustom = {1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1};

class GameComplexityTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    TempFolderTest::SetUp();
    GameComplexity = gcMedium;
    SetFlags(std::vector<int>(kComplexityFlagCount, 0));
  }
};

}  // namespace

TEST_F(GameComplexityTest, LevelsSetTheirFlags) {
  SetGameComplexity(gcEasy);
  EXPECT_EQ(Flags(), std::vector<int>(kComplexityFlagCount, 1));
  SetGameComplexity(gcHard);
  EXPECT_EQ(Flags(), std::vector<int>(kComplexityFlagCount, 0));
  SetGameComplexity(gcMedium);
  EXPECT_EQ(Flags(), kMedium);
  SetGameComplexity(7);  // no such level: nothing changes
  SetGameComplexity(-1);
  EXPECT_EQ(GameComplexity, gcMedium);
  EXPECT_EQ(Flags(), kMedium);
}

TEST_F(GameComplexityTest, NoFileMeansMedium) {
  SetGameComplexity(LoadGameComplexity());
  EXPECT_EQ(GameComplexity, gcMedium);
  EXPECT_EQ(Flags(), kMedium);
  EXPECT_FALSE(LoadCustomComplexity());
}

TEST_F(GameComplexityTest, CustomLevelLoadsTheStoredFlags) {
  sqtest::WriteFile(kComplexityFile, "3 1 0 1 0 1 0 1 0 1 0 1 ");
  SetGameComplexity(LoadGameComplexity());
  EXPECT_EQ(GameComplexity, gcCustom);
  EXPECT_EQ(Flags(), kCustom);
}

TEST_F(GameComplexityTest, CustomWithoutStoredFlagsKeepsTheFlags) {
  // The last text has three flags of eleven. Were they applied in part, the second flag of kCustom
  // would turn from 0 to 1, so a stored list counts only when it is complete.
  for (const char* content : {"3", "3 \r\n  ", "3 1 1 1"}) {
    sqtest::WriteFile(kComplexityFile, content);
    SetFlags(kCustom);
    SetGameComplexity(LoadGameComplexity());
    EXPECT_EQ(GameComplexity, gcCustom) << content;
    EXPECT_EQ(Flags(), kCustom) << content;
  }
}

TEST_F(GameComplexityTest, BadStoredLevelMeansMedium) {
  sqtest::WriteFile(kComplexityFile, "12");
  EXPECT_EQ(LoadGameComplexity(), gcMedium);
}

TEST_F(GameComplexityTest, SavingCustomFlagsKeepsTheLevelAndSavingALevelKeepsTheFlags) {
  // No file: level 0 and the flags.
  SetFlags(kCustom);
  ASSERT_TRUE(SaveCustomComplexity());
  EXPECT_EQ(sqtest::ReadFile(kComplexityFile), "0 1 0 1 0 1 0 1 0 1 0 1 ");

  // A level change keeps the Custom flags for a later return to Custom.
  ASSERT_TRUE(SaveGameComplexity(gcHard));
  EXPECT_EQ(sqtest::ReadFile(kComplexityFile), "2 1 0 1 0 1 0 1 0 1 0 1 ");
  SetGameComplexity(LoadGameComplexity());
  EXPECT_EQ(Flags(), std::vector<int>(kComplexityFlagCount, 0));
  // Hard has just zeroed the array, so these flags can come only from the file.
  SetGameComplexity(gcCustom);
  EXPECT_EQ(Flags(), kCustom);

  // Without a file a level is kept alone.
  std::filesystem::remove(kComplexityFile);
  ASSERT_TRUE(SaveGameComplexity(gcEasy));
  EXPECT_EQ(sqtest::ReadFile(kComplexityFile), "0 ");
}
