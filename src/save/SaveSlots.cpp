/*
 * Chooses save slots by the files' write times, and decides from the game's calendar and the state
 * of a fight when an autosave is due. The slot functions ask the disk anew at each call and
 * remember nothing. The clock functions keep their state in the caller's AutoSaveClock and
 * CombatSpan. Timed and combat autosaves share one mark, so a combat save also puts off the next
 * timed one.
 */
#include "save/SaveSlots.h"

#include <filesystem>
#include <system_error>

#include "platform/fs/FileSystem.h"

namespace {

using FileTime = std::filesystem::file_time_type;

// A missing or unreadable file has the earliest time.
FileTime SlotTime(const char* path) {
  if (!plat::fs::IsFile(path)) return FileTime::min();
  std::error_code ec;
  const FileTime t = std::filesystem::last_write_time(plat::fs::Resolve(path), ec);
  return ec ? FileTime::min() : t;
}

// Days from 1 March of year 0 on the proleptic Gregorian calendar.
long long DaysOfDate(int year, int month1, int day) {
  // The year is counted from March, which puts the leap day at its end; January and February
  // belong to the year before.
  const long long y = month1 <= 2 ? year - 1LL : year;
  // The 399 makes the division round down for negative years too.
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long m = month1 > 2 ? month1 - 3 : month1 + 9;
  // The fraction gives the days before the month: April (m = 1) 155 / 5 = 31, May (m = 2) 308 / 5
  // = 61.
  const long long doy = (153 * m + 2) / 5 + day - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe;
}

}  // namespace

int OldestFile(const SlotNames& paths) {
  int best = 0;
  FileTime bestTime = SlotTime(paths[0]);
  for (int i = 1; i < kSaveSlotCount; ++i)
    if (const FileTime t = SlotTime(paths[std::size_t(i)]); t < bestTime) {
      best = i;
      bestTime = t;
    }
  return best;
}

int NewestFile(const SlotNames& paths) {
  int best = 0;
  FileTime bestTime = SlotTime(paths[0]);
  for (int i = 1; i < kSaveSlotCount; ++i)
    if (const FileTime t = SlotTime(paths[std::size_t(i)]); t >= bestTime) {
      best = i;
      bestTime = t;
    }
  return best;
}

int FreeOrOldestSlot(const SlotNames& paths) {
  for (int i = 0; i < kSaveSlotCount; ++i)
    if (!plat::fs::IsFile(paths[std::size_t(i)])) return i;
  return OldestFile(paths);
}

void PickSaveSlot(const SlotNames& paths, const SlotNames& shots, std::string* path, std::string* shot) {
  const std::size_t i = std::size_t(FreeOrOldestSlot(paths));
  if (path) *path = paths[i];
  if (shot) *shot = shots[i];
}

std::string NewestFastSave() {
  // With no fast save on the disk all times are equal, and the last slot's name, "FastSave3.dsc",
  // comes out.
  std::string name = kFastSaveSlots[std::size_t(NewestFile(kFastSaveSlots))];
  name = name.substr(name.find_last_of('\\') + 1);
  return name.substr(0, name.size() - 3) + "dsc";
}

long long ElapsedGameHours(const GameDate& from, const GameDate& to) {
  // GameDate counts months from 0, DaysOfDate from 1. From 23:00 to 01:00 the next day is 24 + 1 -
  // 23 = 2 hours.
  const long long days = DaysOfDate(to.year, to.month + 1, to.day) - DaysOfDate(from.year, from.month + 1, from.day);
  return days * 24 + to.hour - from.hour;
}

int AutoSaveIntervalHours(int interval) { return interval == 1 ? 2 : interval == 2 ? 25 : 0; }

AutoSaveStep TickAutoSaveClock(AutoSaveClock& clock, const GameDate& now, int interval) {
  if (!clock.started) {
    clock.started = true;
    clock.mark = now;
    return AutoSaveStep::NewMark;
  }
  const long long elapsed = ElapsedGameHours(clock.mark, now);
  if (elapsed < 0) {
    clock.mark = now;
    return AutoSaveStep::NewMark;
  }
  const int span = AutoSaveIntervalHours(interval);
  if (span > 0 && elapsed >= span) {
    clock.mark = now;
    return AutoSaveStep::Save;
  }
  return AutoSaveStep::None;
}

bool TickCombatSpan(CombatSpan& span, bool underFire, bool enemiesSeen, float dt) {
  if (!span.active) {
    span.active = underFire;
    span.quiet = 0;
    return span.active;
  }
  if (underFire || enemiesSeen) {
    span.quiet = 0;
    return true;
  }
  // A step that is no span of time (a clock set back, a broken step) adds nothing.
  if (dt > 0 && dt < 1e6f) span.quiet += dt;
  // Sixty quiet frames of 0.5 seconds reach 30, and that same call already returns false.
  if (span.quiet >= kCombatQuietSeconds) span = CombatSpan{};
  return span.active;
}

CombatSave TickCombatAutoSave(AutoSaveClock& clock, const GameDate& now, bool combat) {
  // Only a change gives an answer, so a long fight yields Start once, not every frame.
  if (combat == clock.combatSaved) return CombatSave::None;
  clock.combatSaved = combat;
  clock.mark = now;
  return combat ? CombatSave::Start : CombatSave::End;
}

void MarkBackOneInterval(AutoSaveClock& clock, int interval) {
  const int span = AutoSaveIntervalHours(interval);
  if (!clock.started || span == 0) return;
  // Back by whole days and hours on the calendar.
  GameDate& m = clock.mark;
  // Interval 2 from 1 March 2005, 0:00: the hour becomes -25, and two turns of the loop lead to 27
  // February, 23:00.
  m.hour -= span;
  while (m.hour < 0) {
    m.hour += 24;
    if (--m.day < 1) {
      if (--m.month < 0) {
        m.month = 11;
        --m.year;
      }
      const long long first = DaysOfDate(m.year, m.month + 1, 1);
      // The month's length is the distance between two firsts; December needs the next year's
      // January, as month + 2 would be 13.
      const long long next = m.month == 11 ? DaysOfDate(m.year + 1, 1, 1) : DaysOfDate(m.year, m.month + 2, 1);
      m.day = int(next - first);
    }
  }
}
