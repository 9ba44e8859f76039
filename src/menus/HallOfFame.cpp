/*
 * Keeps the totals of one running game, turns them into a score and files them in a ranked list
 * stored as text. The game feeds a single shared GameStats through StartClock, Update and Count;
 * AddHallOfFameEntry then reads the old list, inserts the new entry by score and writes the list
 * back. Save and Load depend on the same key order, because Load passes over most keys by position
 * without checking their names. LineID travels with the file and numbers the screenshots.
 */
#include "menus/HallOfFame.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/Log.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "platform/fs/FileSystem.h"
#include "ui/UiRender.h"

namespace {

// The comparison also turns NaN, infinity and negative times into 0, so a damaged file cannot
// spoil later sums.
float FiniteTime(float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; }

GameStats g_stats;

}  // namespace

void GameStats::Clear() {
  // Despite their names, these two hold the global clock readings at the last update. They survive
  // the reset, since with 0 here the next Update would add the clock's whole running total to the
  // new game.
  const float gameDelta = GameTimeDelta, realDelta = RealTimeDelta;
  *this = GameStats{};
  GameTimeDelta = gameDelta;
  RealTimeDelta = realDelta;
}

void GameStats::StartClock(float globalTime, float globalRealTime) {
  GameTimeDelta = globalTime;
  RealTimeDelta = globalRealTime;
}

void GameStats::Update(float globalTime, float globalRealTime, int money) {
  // The old reading must be used before it is replaced below. With a last reading of 100 and a
  // clock now at 130, 30 is added.
  RealTime += globalRealTime - RealTimeDelta;
  GameTime += globalTime - GameTimeDelta;
  GameTimeDelta = globalTime;
  RealTimeDelta = globalRealTime;
  Money = money;
}

void GameStats::Count(int stat) {
  // The position in this table is the stat number, so the order must follow the callers'
  // numbering.
  int* counters[8] = {&MembersKilled, &EnemiesKilled, &SoldiersKilled, &CiviliansKilled,
                      &SlightWounds,  &SeriousWounds, &Shots,          &Hits};
  if (stat >= 0 && stat < 8) ++*counters[stat];
}

void GameStats::Save(TextWriter& w) const {
  w.WriteKey("Saves");
  w.WriteInt(Saves);
  w.WriteKey("LoadsCount");
  w.WriteInt(LoadsCount);
  w.WriteKey("GameTimeDelta");
  w.WriteFloat(GameTimeDelta);
  w.WriteKey("RealTimeDelta");
  w.WriteFloat(RealTimeDelta);
  w.WriteKey("GameTime");
  w.WriteFloat(GameTime);
  w.WriteKey("RealTime");
  w.WriteFloat(RealTime);
  w.WriteKey("Pauses");
  w.WriteInt(Pauses);
  w.WriteKey("Money");
  w.WriteInt(Money);
  const std::pair<const char*, int> counters[8] = {{"MembersKilled", MembersKilled},
                                                   {"EnemiesKilled", EnemiesKilled},
                                                   {"SoldiersKilled", SoldiersKilled},
                                                   {"CiviliansKilled", CiviliansKilled},
                                                   {"SlightWounds", SlightWounds},
                                                   {"SeriousWounds", SeriousWounds},
                                                   {"Shots", Shots},
                                                   {"Hits", Hits}};
  for (const auto& [key, value] : counters) {
    w.WriteKey(key);
    w.WriteInt(value);
  }
  w.WriteKey("FinishedOn");
  w.WriteQuoted(FinishedOn);
}

void GameStats::Load(TextReader& r) {
  r.SkipToken();
  Saves = r.ReadInt();
  // Without this key the field keeps its former value, which is 0 for the fresh GameStats that
  // ReadFrom passes in.
  if (r.IsKeyword("LoadsCount", true)) LoadsCount = r.ReadInt();
  r.SkipToken();
  GameTimeDelta = FiniteTime(r.ReadFloat());
  r.SkipToken();
  RealTimeDelta = FiniteTime(r.ReadFloat());
  r.SkipToken();
  GameTime = FiniteTime(r.ReadFloat());
  r.SkipToken();
  RealTime = FiniteTime(r.ReadFloat());
  // The order must match the one Save writes, because the key before each value is skipped unread.
  int* ints[10] = {&Pauses,          &Money,        &MembersKilled, &EnemiesKilled, &SoldiersKilled,
                   &CiviliansKilled, &SlightWounds, &SeriousWounds, &Shots,         &Hits};
  for (int* v : ints) {
    r.SkipToken();
    *v = r.ReadInt();
  }
  if (r.IsKeyword("FinishedOn", true)) {
    FinishedOn = r.ReadQuoted();
    if (FinishedOn.size() > 127) FinishedOn.resize(127);
  }
}

int GameStatsScore(const GameStats& s) {
  const double sum = double(s.GameTime) + double(s.LoadsCount);
  // Written as a negated test so that NaN also ends up at the cap.
  if (!(sum > 0) || !std::isfinite(sum)) return 1000000;
  const double score = 3650000.0 / sum;
  // The cap is applied before the conversion, so a tiny sum cannot overflow int. A game time of
  // 3600 with 50 loads gives 3650000 / 3650 = 1000.
  return score >= 1000000.0 ? 1000000 : int(score);
}

void HallOfFame::Add(const GameStats& stats, Texture* picture, int shot, const std::string& name) {
  HallOfFameEntry e;
  e.shot = shot;
  e.picture = picture;
  e.stats = stats;
  e.name = name;
  e.score = GameStatsScore(stats);
  // An entry with an equal score goes in front of the older ones: adding 500 to 900, 500, 500 puts
  // it at index 1.
  auto at = entries.begin();
  for (auto it = entries.begin(); it != entries.end(); ++it)
    if (it->score > e.score) at = it + 1;
  entries.insert(at, std::move(e));
}

void HallOfFame::ReadFrom(TextReader& r, bool pictures) {
  entries.clear();
  selected = -1;
  r.SkipToken();  // "HOF.dir"
  r.SkipToken();
  const int count = r.ReadInt();
  r.SkipToken();
  LineID = r.ReadInt();
  if (LineID > kMaxLineId || LineID < 0) LineID = 0;
  Number = 0;
  for (int i = 0; i < count && i < kMaxEntries && !r.AtEnd(); ++i) {
    r.SkipToken();
    const int shot = r.ReadInt();
    r.SkipToken();
    const std::string name = r.ReadQuoted();
    r.SkipToken();
    GameStats s;
    s.Load(r);
    Texture* picture = nullptr;
    if (pictures) {
      char path[64];
      std::snprintf(path, sizeof path, "Saves\\HallOfFame\\Shot%d.bmp", shot);
      picture = UiRender().LoadTexture(path, nullptr, false, -1);
    }
    // Scores are not stored in the file; Add works each one out again and ranks the entry.
    Add(s, picture, shot, name);
    ++Number;
  }
}

bool HallOfFame::Read(const char* path, bool pictures) {
  entries.clear();
  Number = LineID = 0;
  TextReader r(path, true);
  if (r.Failed()) return false;
  ReadFrom(r, pictures);
  return true;
}

void HallOfFame::WriteTo(TextWriter& w) const {
  w.WriteKey("HOF.dir");
  w.WriteKey("Number");
  w.WriteInt(int(entries.size()));
  w.WriteKey("LineID");
  // The file gets the next free number while the member stays as it is. An entry filed as shot 7
  // leaves 8 for the next game.
  w.WriteInt(LineID + 1);
  for (const HallOfFameEntry& e : entries) {
    w.WriteKey("ScreenShot");
    w.WriteInt(e.shot);
    w.WriteKey("Name");
    w.WriteQuoted(e.name);
    w.WriteKey("GameStats");
    e.stats.Save(w);
  }
}

bool HallOfFame::Write(const char* path) const {
  plat::fs::MakeFolder("Saves\\HallOfFame");
  TextWriter w(path, true);
  WriteTo(w);
  const bool ok = w.Close() && !w.Failed();
  if (!ok) LogMessage(5, "%s could not be written", path);
  return ok;
}

bool HallOfFameExists() {
  if (!plat::fs::IsFile(kHallOfFameFile)) return false;
  TextReader r(kHallOfFameFile, true);
  if (r.Failed()) return false;
  // Skips "HOF.dir" and "Number" to reach the count, without reading the entries.
  r.SkipToken();
  r.SkipToken();
  return r.ReadInt() != 0;
}

bool HallOfFameHasEntries() { return HallOfFameExists(); }

GameStats& TheGameStats() { return g_stats; }

void AddHallOfFameEntry(GameStats& stats, const std::string& name, const std::string& finishedOn,
                        bool (*capture)(const char* path)) {
  HallOfFame hof;
  // The list is read before the path is built, because its LineID names the screenshot; with no
  // file yet it is 0.
  if (plat::fs::IsFile(kHallOfFameFile)) hof.Read(kHallOfFameFile, false);
  char path[64];
  std::snprintf(path, sizeof path, "Saves\\HallOfFame\\Shot%d.bmp", hof.LineID);
  plat::fs::MakeFolder("Saves\\HallOfFame");
  // A failed screenshot is only logged, and the entry is still filed.
  if (capture && !capture(path)) LogMessage(4, "The hall of fame's screenshot %s could not be written", path);
  stats.FinishedOn = finishedOn.substr(0, 127);
  // An entry without a name is listed under its finishing text.
  hof.Add(stats, nullptr, hof.LineID, name.empty() ? stats.FinishedOn : name);
  hof.Write(kHallOfFameFile);
}
