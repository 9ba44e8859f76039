/*
 * Checks the game clock held in gTimeManager: real and game steps, the calendar, quest timers,
 * slow motion and saving. Tests that depend on real time move fakeNow and then call Update, which
 * derives the steps from it. Calendar tests bypass Update: they write a date with SetDate and call
 * Advance with seconds. The save test reads its files into separate TimeManager objects, so what
 * it checks comes from the file and not from the fixture's clock.
 */
#include <cmath>
#include <limits>

#include "AppTestSupport.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "game/GameModes.h"
#include "quest/QuestAsm.h"
#include "quest/script/Interpreter.h"

namespace {

class Clock : public apptest::AppFixture {
 protected:
  TimeManager& t() { return *gTimeManager; }
  // Writes the calendar fields alone; m_GlobalTime and the velocity stay as they were. Months
  // count from 0 and days from 1, so 17 May is month 4, day 17.
  void SetDate(int year, int month, int day, int hour, int minute, float seconds) {
    t().m_Year = year;
    t().m_Month = month;
    t().m_Day = day;
    t().m_Hour = hour;
    t().m_Minute = minute;
    t().m_Seconds = seconds;
  }
};

TEST_F(Clock, StartsOn17May2005At1425) {
  EXPECT_EQ(t().m_Year, 2005);
  EXPECT_EQ(t().m_Month, 4);
  EXPECT_EQ(t().m_Day, 17);
  EXPECT_EQ(t().m_Hour, 14);
  EXPECT_EQ(t().m_Minute, 25);
  EXPECT_EQ(t().Velocity(), 1.0f);
  EXPECT_STREQ(t().FormatGameDate(false, true), "17 May, 2005, 14:25.");
  EXPECT_STREQ(t().FormatGameDate(true, false), "17 May, 14:25.00");
}

TEST_F(Clock, RealStepIsClampedAndAStillClockGivesAMillisecond) {
  // Half a second passes: the step is cut to 0.1, but the frame rate still comes from the uncut
  // time, 1 / 0.5 = 2.
  fakeNow += 0.5;
  t().Update(true);
  EXPECT_FLOAT_EQ(t().m_RealStep, 0.1f);
  EXPECT_FLOAT_EQ(t().m_Fps, 2.0f);
  // fakeNow has not moved since Update, yet the elapsed time is a millisecond and not zero, on
  // repeated calls too.
  EXPECT_FLOAT_EQ(t().QueryElapsed(), 0.001f);
  EXPECT_FLOAT_EQ(t().QueryElapsed(), 0.001f);
}

TEST_F(Clock, GameStepFollowsVelocityAndIsZeroInMenusAndPause) {
  GameState = FrameMode::Tactical;
  HUDState = ScreenId::MainHud;
  t().SetVelocity(0.5f);
  fakeNow += 0.05;
  t().Update(true);
  // 0.05 s of real time at velocity 0.5 gives 0.025 s of game time.
  EXPECT_NEAR(t().m_GameStep, 0.025f, 1e-6);

  app->m_Pauser.m_Pause = true;
  fakeNow += 0.05;
  t().Update(true);
  EXPECT_EQ(t().m_GameStep, 0.0f);
  app->m_Pauser.m_Slomo = true;  // the multiplayer rule: pauses slow the game instead
  fakeNow += 0.05;
  t().Update(true);
  EXPECT_GT(t().m_GameStep, 0.0f);
  // Both flags are cleared so that the zero step below can come only from the menu screen.
  app->m_Pauser.m_Slomo = app->m_Pauser.m_Pause = false;

  GameState = FrameMode::Menus;
  HUDState = ScreenId::MainMenu;
  fakeNow += 0.05;
  t().Update(true);
  EXPECT_EQ(t().m_GameStep, 0.0f);
  HUDState = ScreenId::CharSelect;  // the one menu screen where time runs
  fakeNow += 0.05;
  t().Update(true);
  EXPECT_GT(t().m_GameStep, 0.0f);
}

TEST_F(Clock, CalendarRollsOverMinutesDaysMonthsAndYears) {
  // Start date, seconds to add, then the expected date. In the first row 31 December 2005,
  // 23:59:59, plus 2 seconds gives 1 January 2006, 00:00:01. In the second, month 1 is February,
  // so a day after the 28th is 1 March.
  struct Case {
    int y, mo, d, h, mi;
    float s, add;
    int ey, emo, ed, eh, emi;
    float es;
  } cases[] = {
      {2005, 11, 31, 23, 59, 59.0f, 2.0f, 2006, 0, 1, 0, 0, 1.0f},
      {2005, 1, 28, 12, 0, 0.0f, 86400.0f, 2005, 2, 1, 12, 0, 0.0f},
      {2008, 1, 28, 12, 0, 0.0f, 86400.0f, 2008, 2, 1, 12, 0, 0.0f},  // no leap years
      {2005, 3, 30, 23, 30, 0.0f, 1800.0f, 2005, 4, 1, 0, 0, 0.0f},
  };
  for (const Case& c : cases) {
    SetDate(c.y, c.mo, c.d, c.h, c.mi, c.s);
    t().Advance(c.add);
    EXPECT_EQ(t().m_Year, c.ey);
    EXPECT_EQ(t().m_Month, c.emo);
    EXPECT_EQ(t().m_Day, c.ed);
    EXPECT_EQ(t().m_Hour, c.eh);
    EXPECT_EQ(t().m_Minute, c.emi);
    EXPECT_NEAR(t().m_Seconds, c.es, 1e-3);
  }
}

TEST_F(Clock, DayPassedIsRaisedOnceAtNine) {
  // The game's quest program waits for 200 units of timer counter 3 (one
  // each advance) and one of counter 2 (one each game hour), and counts the
  // days that pass.
  questasm::AsmOutput built;
  std::string error;
  ASSERT_TRUE(questasm::Assemble(R"((int Advances 1)
(int Hours 2)
(int Days 30)
(startup
  (Task 6 (Timer "T3" 200) (Assign Advances (Add Advances 1)) 0)
  (Task 10 (Timer "T2" 1) (Assign Hours (Add Hours 1)) 0)
  (Task 14 (Event "Day passed") (Assign Days (Add Days 1)) 0)))",
                                 "clock", built, error))
      << error;
  QuestInterpreter& q = GameQuestScript();
  ASSERT_TRUE(q.LoadQuestProgramFiles(built.files, true, "clock"));
  SetDate(2005, 4, 17, 8, 59, 0.0f);
  // The 60th one-second advance reaches 9:00, raising the hour and day events once each. The 199th
  // leaves the clock at 9:02:19 with the 200-unit timer one short, so variable 1 is still 0 until
  // the next advance.
  for (int i = 0; i < 199; ++i) t().Advance(1.0f);
  EXPECT_EQ(q.IntVariable(1), 0);
  t().Advance(1.0f);
  EXPECT_EQ(q.IntVariable(30), 1);
  EXPECT_EQ(t().m_Hour, 9);
  // The hour event fires once per hour, the time event every advance.
  EXPECT_EQ(q.IntVariable(1), 1);
  EXPECT_EQ(q.IntVariable(2), 1);
  q.FreeQuestProgram();
}

TEST_F(Clock, SunIndexFollowsTheTable) {
  EXPECT_EQ(TimeManager::SunIndexForMinute(0), 0);
  // Minute 95, or 1:35, is the first of index 1; the last pair below checks the edge at 22:30 the
  // same way.
  EXPECT_EQ(TimeManager::SunIndexForMinute(94), 0);
  EXPECT_EQ(TimeManager::SunIndexForMinute(95), 1);
  EXPECT_EQ(TimeManager::SunIndexForMinute(14 * 60 + 25), 8);
  EXPECT_EQ(TimeManager::SunIndexForMinute(22 * 60 + 29), 14);
  EXPECT_EQ(TimeManager::SunIndexForMinute(22 * 60 + 30), 15);
}

TEST_F(Clock, SetTimeOfDayCountsSecondsFrom1425) {
  t().SetTimeOfDay(14, 25, 0);
  EXPECT_NEAR(t().m_GlobalTime, 0.0f, 1e-3);
  t().SetTimeOfDay(15, 0, 30);
  // From 14:25:00 to 15:00:30 is 35 minutes and 30 seconds, or 2130 seconds.
  EXPECT_NEAR(t().m_GlobalTime, 35 * 60 + 30, 1e-2);
  EXPECT_EQ(t().m_Hour, 15);
}

TEST_F(Clock, BadStepsAndVelocitiesAreRefused) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  float before = t().m_GlobalTime;
  t().Advance(nan);
  t().Advance(inf);
  t().Advance(-5.0f);
  EXPECT_EQ(t().m_GlobalTime, before);
  t().Advance(1e30f);  // cut to a year: ends
  EXPECT_EQ(t().m_Year, 2006);

  for (float v : {0.0f, nan, inf, -3.0f}) {
    // A valid velocity goes in first, so that reading 1.0 afterwards shows a reset and not the old
    // value kept.
    t().SetVelocity(0.25f);
    t().SetVelocity(v);
    EXPECT_EQ(t().Velocity(), 1.0f) << v;
  }
  // A tiny positive velocity is raised to the minimum, unlike the refused values above, which fall
  // back to 1.
  t().SetVelocity(1e-9f);
  EXPECT_EQ(t().Velocity(), TimeManager::kMinVelocity);

  t().ForceNextStep(nan);
  t().ForceNextStep(-1.0f);
  // A negative m_ForcedStep means no step is forced, and refused values leave it so.
  EXPECT_LT(t().m_ForcedStep, 0.0f);
  t().ForceNextStep(0.05f);
  // fakeNow stands still here, so a real step of 0.05 can only be the forced one.
  t().Update(true);
  EXPECT_FLOAT_EQ(t().m_RealStep, 0.05f);
}

TEST_F(Clock, SaveAndLoadKeepCalendarVelocityAndSegments) {
  gConfig.SlomoEnabled = 1;
  SetDate(2006, 2, 3, 4, 5, 6.5f);
  t().m_GlobalTime = 1234.5f;
  t().AddSlowMotion(2.0f, 0.5f);
  {
    TextWriter w("clock.txt", false);
    t().Save(w);
    // The writer must be closed before the reader opens the same file.
    ASSERT_TRUE(w.Close());
  }
  TimeManager loaded;
  TextReader r("clock.txt", false);
  ASSERT_TRUE(loaded.Load(r));
  EXPECT_EQ(loaded.m_Year, 2006);
  EXPECT_EQ(loaded.m_Month, 2);
  EXPECT_EQ(loaded.m_Day, 3);
  EXPECT_EQ(loaded.m_Minute, 5);
  EXPECT_FLOAT_EQ(loaded.m_Seconds, 6.5f);
  EXPECT_FLOAT_EQ(loaded.m_GlobalTime, 1234.5f);
  // The 0.5 comes from the slow motion added before saving; the clock started at 1.
  EXPECT_FLOAT_EQ(loaded.Velocity(), 0.5f);
  ASSERT_EQ(loaded.m_Segments.size(), 1u);
  EXPECT_TRUE(loaded.m_Segments[0].applied);

  // A zero velocity from a save cannot stall the clock.
  sqtest::WriteFile("bad.txt", "GlobalTime 0 GlobalRealTime 0 Velocity 0 2005 4 17 14 25 0 STIList Item 0 0 0 0 1");
  TimeManager bad;
  TextReader rb("bad.txt", false);
  ASSERT_TRUE(bad.Load(rb));
  EXPECT_EQ(bad.Velocity(), 1.0f);
  // The file lists one item, but it is not kept as a segment.
  EXPECT_TRUE(bad.m_Segments.empty());
  sqtest::WriteFile("bad2.txt", "GlobalTime 0 GlobalRealTime 0 Velocity 1 2005 14 40 14 25 0 STIList");
  TextReader rb2("bad2.txt", false);
  // Month 14 is past 11 and day 40 is past the end of any month, so the load fails.
  EXPECT_FALSE(bad.Load(rb2));
  // The largest month a file can hold is refused without overflowing.
  sqtest::WriteFile("bad3.txt", "x 0 x 0 x 1 0 2147483647 1 0 0 0");
  TextReader rb3("bad3.txt", false);
  EXPECT_FALSE(bad.Load(rb3));
}

}  // namespace
