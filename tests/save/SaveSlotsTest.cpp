/*
 * Checks which fast-save slot is written next and when the game saves by itself. The slot tests
 * date real files in a temporary folder and compare the picks made from their write times. The
 * clock tests feed calendar dates to a clock whose first tick only sets its mark; later ticks
 * measure whole hours from there. Fight signals pass through TickCombatSpan, which bridges pauses
 * in the fire, and its answer goes to TickCombatAutoSave, which reports a start or an end and
 * moves the same mark that the timed autosave counts from.
 */
#include "save/SaveSlots.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/fs/FileSystem.h"
#include "support/TestSupport.h"

namespace {

namespace fs = std::filesystem;

class SaveSlotsTest : public sqtest::TempFolderTest {
 protected:
  void SetUp() override {
    sqtest::TempFolderTest::SetUp();
    fs::create_directories("Saves");
  }
  // The slot's file written now, then dated `age` seconds back.
  void Write(int slot, int age) {
    // Slots count from 0 here, while the digit in the file names counts from 1.
    const fs::path p = plat::fs::Resolve(kFastSaveSlots[std::size_t(slot)]);
    sqtest::WriteFile(p, "save");
    // The date is set by hand, so the order of the slots rests on the ages a test gives and not on
    // how fast its writes follow each other.
    fs::last_write_time(p, fs::file_time_type::clock::now() - std::chrono::seconds(age));
    // The file was changed through std::filesystem, behind the back of plat::fs, so its cache is
    // dropped before the next lookup.
    plat::fs::InvalidateCache();
  }
  void Drop(int slot) {
    fs::remove(plat::fs::Resolve(kFastSaveSlots[std::size_t(slot)]));
    plat::fs::InvalidateCache();
  }
  // Saves as the fast-save key does: the picked slot written now.
  int SaveOnce() {
    std::string path, shot;
    PickSaveSlot(kFastSaveSlots, kFastSaveShots, &path, &shot);
    // The digit stands just before the four characters of the extension: a path ending in
    // "FastSave3.dsc" gives '3', which is slot 2.
    const int slot = int(path[path.size() - 5] - '1');
    // The picture's name must carry the same number as the picked file, or a slot would show
    // another slot's picture.
    EXPECT_EQ(shot, "FastSave" + std::to_string(slot + 1) + "Shot");
    Write(slot, 0);
    return slot;
  }
};

TEST_F(SaveSlotsTest, FastSavesFillTheSlotsThenOverwriteTheOldest) {
  EXPECT_EQ(SaveOnce(), 0);
  // Back-dating after each save gives the ages 30, 20 and 10, so slot 0 is the oldest when the
  // fourth save picks.
  Write(0, 30);
  EXPECT_EQ(SaveOnce(), 1);
  Write(1, 20);
  EXPECT_EQ(SaveOnce(), 2);
  Write(2, 10);
  EXPECT_EQ(SaveOnce(), 0) << "the fourth overwrites the oldest";
  Drop(1);
  EXPECT_EQ(SaveOnce(), 1) << "a deleted slot is written next";
}

// The position in ages is the slot; oldest and newest are slots from 0, so newest 2 goes with
// "FastSave3.dsc".
struct TimesCase {
  const char* name;
  int ages[3];  // seconds back; -1: no file
  int oldest, newest;
  std::string newestDescription;
};

TEST_F(SaveSlotsTest, OldestAndNewestByWriteTime) {
  const TimesCase cases[] = {
      {"in turn", {30, 20, 10}, 0, 2, "FastSave3.dsc"},
      {"the middle newest", {30, 5, 10}, 0, 1, "FastSave2.dsc"},
      {"equal times: earlier oldest, later newest", {7, 7, 7}, 0, 2, "FastSave3.dsc"},
      {"a missing file is the oldest, never the newest", {5, -1, 9}, 1, 0, "FastSave1.dsc"},
      {"only slot 3", {-1, -1, 4}, 0, 2, "FastSave3.dsc"},
  };
  for (const TimesCase& c : cases) {
    SCOPED_TRACE(c.name);
    // All three slots are set anew, so no file of the case before counts. Dropping a slot that is
    // already absent is fine, as fs::remove then only returns false.
    for (int i = 0; i < 3; ++i) c.ages[i] < 0 ? Drop(i) : Write(i, c.ages[i]);
    EXPECT_EQ(OldestFile(kFastSaveSlots), c.oldest);
    EXPECT_EQ(NewestFile(kFastSaveSlots), c.newest);
    EXPECT_EQ(NewestFastSave(), c.newestDescription);
  }
}

// A date is year, month, day, hour, minute, with months counted from 0: {2005, 4, 31} is 31 May
// and {2006, 0, 1} is 1 January.
struct ElapsedCase {
  const char* name;
  GameDate from, to;
  long long hours;
};

// Only the hour fields count within a day: 9:59 to 11:00 is 11 - 9 = 2, though barely an hour has
// passed, and 9:00 to 10:59 is 1. A clock set back gives a negative count, 9 - 14 = -5, which the
// caller has to handle.
TEST(AutoSaveClock, ElapsedHoursFollowTheCalendar) {
  const ElapsedCase cases[] = {
      {"same day", {2005, 4, 17, 9, 59}, {2005, 4, 17, 11, 0}, 2},
      {"minutes are not counted", {2005, 4, 17, 9, 0}, {2005, 4, 17, 10, 59}, 1},
      {"over a 31-day month's end", {2005, 4, 31, 23, 0}, {2005, 5, 1, 1, 0}, 2},
      {"over a 30-day month's end", {2005, 5, 30, 23, 0}, {2005, 6, 1, 0, 0}, 1},
      {"over the year's end", {2005, 11, 31, 23, 0}, {2006, 0, 1, 1, 0}, 2},
      {"over a leap day", {2008, 1, 28, 12, 0}, {2008, 2, 1, 12, 0}, 48},
      {"the clock set back", {2005, 4, 17, 14, 0}, {2005, 4, 17, 9, 0}, -5},
  };
  for (const ElapsedCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ElapsedGameHours(c.from, c.to), c.hours);
  }
}

// The interval is a setting's index, not a number of hours: 1 is due after 2 hours, 2 after 25,
// and 0 never saves.
struct TickCase {
  const char* name;
  int interval;
  GameDate mark, now;
  AutoSaveStep step;
  bool markMoves;
};

TEST(AutoSaveClock, SavesAfterItsSpanAndMovesTheMark) {
  const GameDate mark{2005, 4, 17, 9, 59};
  const TickCase cases[] = {
      {"every 2 hours: 1 hour is early", 1, mark, {2005, 4, 17, 10, 59}, AutoSaveStep::None, false},
      {"every 2 hours: due, the minutes at the mark not counted",
       1,
       mark,
       {2005, 4, 17, 11, 0},
       AutoSaveStep::Save,
       true},
      {"every 25 hours: 24 is early", 2, mark, {2005, 4, 18, 9, 0}, AutoSaveStep::None, false},
      {"every 25 hours: due", 2, mark, {2005, 4, 18, 10, 0}, AutoSaveStep::Save, true},
      {"no interval: never", 0, mark, {2006, 4, 18, 10, 0}, AutoSaveStep::None, false},
      {"at a month's end", 1, {2005, 4, 31, 23, 0}, {2005, 5, 1, 1, 0}, AutoSaveStep::Save, true},
      {"at the year's end", 1, {2005, 11, 31, 23, 0}, {2006, 0, 1, 1, 0}, AutoSaveStep::Save, true},
      {"the clock set back only moves the mark", 1, mark, {2005, 4, 16, 9, 0}, AutoSaveStep::NewMark, true},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh clock holds no mark, so the first tick answers NewMark whatever the interval, even
    // 0, and the second tick is the one under test.
    AutoSaveClock clock;
    EXPECT_EQ(TickAutoSaveClock(clock, c.mark, c.interval), AutoSaveStep::NewMark) << "the first tick marks";
    EXPECT_EQ(TickAutoSaveClock(clock, c.now, c.interval), c.step);
    const GameDate& m = clock.mark;
    // Minutes are left out of the comparison. It can tell a moved mark from a standing one because
    // no case puts now in the same hour as the mark.
    const bool moved = m.year == c.now.year && m.month == c.now.month && m.day == c.now.day && m.hour == c.now.hour;
    EXPECT_EQ(moved, c.markMoves);
  }
}

// Ticking twice at one moment saves nothing, as no hour has passed; moving the mark back by the
// interval makes that same moment due. The dates make the step back cross borders: 25 hours before
// 0:30 on 1 January 2006 falls in hour 23 of 30 December 2005, and 2 hours before 1:00 on 1 March
// 2008 is 23:00 on 29 February.
TEST(AutoSaveClock, MarkingBackMakesTheNextTickSave) {
  for (int interval : {1, 2}) {
    for (const GameDate now :
         {GameDate{2005, 4, 17, 14, 25}, GameDate{2006, 0, 1, 0, 30}, GameDate{2008, 2, 1, 1, 0}}) {
      SCOPED_TRACE(interval);
      AutoSaveClock clock;
      TickAutoSaveClock(clock, now, interval);
      EXPECT_EQ(TickAutoSaveClock(clock, now, interval), AutoSaveStep::None);
      MarkBackOneInterval(clock, interval);
      EXPECT_EQ(ElapsedGameHours(clock.mark, now), AutoSaveIntervalHours(interval));
      EXPECT_EQ(TickAutoSaveClock(clock, now, interval), AutoSaveStep::Save);
    }
  }
}

// A combat saves once at its start and once at its end, whatever the
// frames in between; each edge moves the mark, so the timed autosave
// counts its span from there.
TEST(AutoSaveClock, CombatSavesAtItsStartAndItsEnd) {
  AutoSaveClock clock;
  GameDate now{2005, 4, 17, 9, 0};
  TickAutoSaveClock(clock, now, 1);
  const struct {
    bool combat;
    int hour;
    CombatSave edge;
  } frames[] = {
      {false, 9, CombatSave::None},  {true, 10, CombatSave::Start}, {true, 10, CombatSave::None},
      {true, 11, CombatSave::None},  {false, 12, CombatSave::End},  {false, 12, CombatSave::None},
      {true, 13, CombatSave::Start},
  };
  // Starts at the first tick's mark, which must stand until the fight begins at 10.
  GameDate lastEdge = now;
  for (const auto& f : frames) {
    now.hour = f.hour;
    SCOPED_TRACE(f.hour);
    EXPECT_EQ(TickCombatAutoSave(clock, now, f.combat), f.edge);
    if (f.edge != CombatSave::None) lastEdge = now;
    EXPECT_EQ(clock.mark.hour, lastEdge.hour) << "only an edge moves the mark";
  }
  // Two hours after the last edge, not after the first mark, the timed one is due.
  EXPECT_EQ(TickAutoSaveClock(clock, GameDate{2005, 4, 17, 14, 0}, 1), AutoSaveStep::None);
  // The last edge was the start at 13, so 14 is one hour in and 15 makes the two. Counted from the
  // first mark at 9, the save would have been due at 14 already.
  EXPECT_EQ(TickAutoSaveClock(clock, GameDate{2005, 4, 17, 15, 0}, 1), AutoSaveStep::Save);
}

// A fight's span against the game's signals, frame by frame: fire starts
// it; the sight of enemies alone does not; pauses in the fire shorter than
// the quiet span, or with enemies still in sight, do not end it; a standing
// game (no game time) never ends it; the quiet span does.
TEST(CombatSpan, StartsUnderFireAndEndsAfterTheQuietSpan) {
  struct Frame {
    bool fire, seen;
    float dt;
    bool on;
  };
  // The steps are written relative to the quiet span: q - 0.5 and then 0.5 add up to q, and the
  // fight ends in that very frame. Two pauses of q - 1 with a shot between them do not add up,
  // because fire starts the count afresh.
  const float q = kCombatQuietSeconds;
  const struct {
    const char* name;
    std::vector<Frame> frames;
  } cases[] = {
      {"fire starts a fight", {{false, false, 1, false}, {true, false, 0.03f, true}}},
      {"enemies in sight alone start none", {{false, true, 1, false}, {false, true, 100, false}}},
      {"a pause in the fire is part of the fight",
       {{true, false, 0.03f, true},
        {false, false, q - 1, true},
        {true, false, 0.03f, true},
        {false, false, q - 1, true}}},
      {"the quiet span ends it",
       {{true, false, 0.03f, true},
        {false, false, q - 0.5f, true},
        {false, false, 0.5f, false},
        {false, false, 5, false}}},
      {"enemies in sight hold it",
       {{true, false, 0.03f, true}, {false, true, 3 * q, true}, {false, false, q - 1, true}, {false, false, 1, false}}},
      {"a standing game holds it", {{true, false, 0.03f, true}, {false, false, 0, true}, {false, false, -5, true}}},
      {"a broken step adds nothing", {{true, false, 0.03f, true}, {false, false, 1e30f, true}}},
      {"a new fight after the end", {{true, false, 1, true}, {false, false, q, false}, {true, false, 1, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One span lives through all frames of a case, since the quiet time adds up from frame to
    // frame.
    CombatSpan span;
    for (std::size_t i = 0; i < c.frames.size(); ++i) {
      const Frame& f = c.frames[i];
      EXPECT_EQ(TickCombatSpan(span, f.fire, f.seen, f.dt), f.on) << "frame " << i;
      // The returned value and the stored flag must agree, so a caller may read either.
      EXPECT_EQ(span.active, f.on) << "frame " << i;
    }
  }
}

// A minute's fight whose fire comes every three seconds and stops for a
// second between (as the music hears it) gives one save at its start and
// one half a minute after the last shot, not one for each burst.
TEST(CombatSpan, AFlappingFireGivesOneStartAndOneEnd) {
  AutoSaveClock clock;
  const GameDate now{2005, 4, 17, 9, 0};
  TickAutoSaveClock(clock, now, 1);
  const float dt = 1.0f / 30;
  int starts = 0, ends = 0;
  float endAt = -1;
  // 3600 frames of a thirtieth of a second make 120 seconds, long enough for the quiet span to run
  // out after the last shot.
  for (int frame = 0; frame < 30 * 120; ++frame) {
    const float t = float(frame) * dt;
    // Fire sounds in the first second of each three between 5 and 65: the first burst starts at 6
    // and the last runs from 63 to 64.
    const bool fire = t >= 5 && t < 65 && std::fmod(t, 3.0f) < 1.0f;
    // The span is kept inside the clock and must be ticked first, as its answer is what the next
    // call compares with the frame before.
    const bool combat = TickCombatSpan(clock.combat, fire, false, dt);
    const CombatSave edge = TickCombatAutoSave(clock, now, combat);
    starts += edge == CombatSave::Start;
    if (edge == CombatSave::End) ++ends, endAt = t;
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_NEAR(endAt, 64 + kCombatQuietSeconds, 0.1f) << "the last burst ends at 64 s";
}

}  // namespace
