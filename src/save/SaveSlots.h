// The fast-save and autosave slots: three files each, written in turn (the
// first missing, else the one written longest ago), so the three newest of
// each kind stay on disk; and the autosave clock that asks for one after a
// span of game time.
#pragma once
#include <array>
#include <string>

inline constexpr int kSaveSlotCount = 3;
using SlotNames = std::array<const char*, kSaveSlotCount>;
inline constexpr SlotNames kFastSaveSlots = {"Saves\\FastSave1.sav", "Saves\\FastSave2.sav", "Saves\\FastSave3.sav"};
inline constexpr SlotNames kFastSaveShots = {"FastSave1Shot", "FastSave2Shot", "FastSave3Shot"};
inline constexpr SlotNames kAutoSaveSlots = {"Saves\\AutoSave1.sav", "Saves\\AutoSave2.sav", "Saves\\AutoSave3.sav"};
inline constexpr SlotNames kAutoSaveShots = {"AutoSave1Shot", "AutoSave2Shot", "AutoSave3Shot"};

// The slot with the earliest write time (a missing file counts as the
// earliest); on equal times the earlier slot.
int OldestFile(const SlotNames& paths);
// The slot with the latest write time, a missing file the earliest; on
// equal times the later slot.
int NewestFile(const SlotNames& paths);
// The first slot whose file is missing, else the oldest.
int FreeOrOldestSlot(const SlotNames& paths);
// The path and thumbnail name of the slot to write.
void PickSaveSlot(const SlotNames& paths, const SlotNames& shots, std::string* path, std::string* shot);
// The newest fast save's description name without the folder
// ("FastSave2.dsc"); the caller checks that it exists.
std::string NewestFastSave();

// A moment of the game's calendar (month 0..11).
struct GameDate {
  int year = 2005, month = 4, day = 17, hour = 0, minute = 0;
};
// Whole hours from one date to another over the real calendar (months of
// their own length, leap years); minutes are not counted. Negative when the
// clock went back.
long long ElapsedGameHours(const GameDate& from, const GameDate& to);

// A fight's span for the combat autosaves. Fire at the squad starts it; it
// lasts while the fire or the sight of enemies goes on, and ends only after
// kCombatQuietSeconds of game time with neither, as the battle music does:
// the short pauses between shots belong to the fight.
inline constexpr float kCombatQuietSeconds = 30.0f;
struct CombatSpan {
  bool active = false;
  float quiet = 0;  // game seconds without fire or enemies in sight
};
// One frame of `dt` game seconds (none while the game stands); whether a
// fight is on after it.
bool TickCombatSpan(CombatSpan& span, bool underFire, bool enemiesSeen, float dt);

// The autosave clock: the moment of the last autosave (or of the last new
// mark), the fight's span, and whether a combat autosave is pending its end.
struct AutoSaveClock {
  bool started = false;
  bool combatSaved = false;
  CombatSpan combat;
  GameDate mark;
};
enum class AutoSaveStep { None, NewMark, Save };
// One tactical frame of the clock: the first call takes the mark; a clock
// set back takes a new one; with interval 1 two hours, with 2 twenty-five
// hours after the mark, a save is due (and the mark moves to now, even when
// the save is then declined). Any other interval: no timed autosave.
AutoSaveStep TickAutoSaveClock(AutoSaveClock& clock, const GameDate& now, int interval);
// The span of an interval in hours (0: none).
int AutoSaveIntervalHours(int interval);
// The mark moved back one interval: the next tick saves.
void MarkBackOneInterval(AutoSaveClock& clock, int interval);
enum class CombatSave { None, Start, End };
// Combat against the clock's record: its start (none saved yet) or its end
// (after one) flips the record and takes a new mark; a save of that kind
// is due.
CombatSave TickCombatAutoSave(AutoSaveClock& clock, const GameDate& now, bool combat);
