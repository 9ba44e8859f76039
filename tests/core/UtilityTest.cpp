/*
 * Exercises small helpers: file checks, key state, point comparison, the system version text, a
 * message box and seeded random draws. Several of them go through hooks or state shared by the
 * whole program, so the tests put the hooks back after use.
 */
#include "core/Utility.h"

#include <gtest/gtest.h>

#include "core/Random.h"
#include "platform/msgbox/MessageBox.h"
#include "support/TestSupport.h"

namespace {

class UtilityFiles : public sqtest::TempFolderTest {};

TEST_F(UtilityFiles, ExistsAndTruncate) {
  EXPECT_FALSE(FileExists("Saves\\Game.sav"));
  std::filesystem::create_directory("Saves");
  sqtest::WriteFile("Saves/Game.sav", "data");
  EXPECT_TRUE(FileExists("SAVES\\game.sav."));
  EXPECT_TRUE(TruncateFile("saves\\GAME.SAV"));
  EXPECT_EQ(sqtest::ReadFile("Saves/Game.sav"), "");
  // A missing file is created empty, but a missing folder makes the call fail.
  EXPECT_TRUE(TruncateFile("Saves\\New.txt"));
  EXPECT_TRUE(std::filesystem::exists("Saves/New.txt"));
  EXPECT_FALSE(TruncateFile("Missing\\Folder\\x.txt"));
}

TEST(Utility, KeysAnswerNotPressedWithoutAReader) {
  EXPECT_FALSE(IsKeyDown(0x10));
  SetKeyStateReader([](int vk) { return vk == 0x10; });
  EXPECT_TRUE(IsKeyDown(0x10));
  EXPECT_FALSE(IsKeyDown(0x11));
  EXPECT_FALSE(IsKeyDown(-1));
  SetKeyStateReader(nullptr);
  EXPECT_FALSE(IsKeyDown(0x10));
}

TEST(Utility, PointsCompareBitForBit) {
  EXPECT_TRUE(Point2Equal({1, 2}, {1, 2}));
  EXPECT_TRUE(Point2NotEqual({1, 2}, {2, 1}));
  // As floats 0 and -0 are equal; their sign bits differ, so a comparison of the bits tells them
  // apart.
  EXPECT_TRUE(Point2NotEqual({0.0f, 0}, {-0.0f, 0}));
}

TEST(Utility, VersionTextReplacesTheBuffer) {
  std::string text = "old";
  ASSERT_TRUE(GetWindowsVersionText(text));
  EXPECT_NE(text, "old");
  EXPECT_EQ(text.find("old"), std::string::npos);
}

std::string g_shown;
TEST(Utility, TestCallBackShowsItsMessageBox) {
  // Without a display the box is written as a line and answered OK.
  plat::msgbox::SetHeadless(true);
  plat::msgbox::SetLogHook([](const char* line) { g_shown = line; });
  TestCallBack();
  plat::msgbox::SetLogHook(nullptr);
  plat::msgbox::SetHeadless(false);
  EXPECT_NE(g_shown.find("Test callback!"), std::string::npos) << g_shown;
}

// A seeded event draws from its own seed and leaves the stream one draw on,
// on the deciding machine and on any other.
TEST(Utility, SeededEventsLeaveTheStreamWhereItWas) {
  SeedRandom(1);
  const int seed = RandomNext();
  const int after = RandomNext();
  SeedRandom(1);
  // The stream now stands just before the value of after. The scope's draw must not use it up, so
  // the next draw outside returns it.
  EXPECT_EQ(RandomNext(), seed);
  int inside = 0;
  {
    SeededRandomScope scope{std::uint32_t(seed)};
    inside = RandomNext();
  }
  EXPECT_EQ(RandomNext(), after);
  // Another stream position stands for the other machine; the seed alone decides the inner draw.
  SeedRandom(999);
  {
    SeededRandomScope scope{std::uint32_t(seed)};
    EXPECT_EQ(RandomNext(), inside);
  }
}

}  // namespace
