// The statistics of one game and the hall of fame they are filed into when
// the game ends: "Saves\HallOfFame\HOF.dir" with a screenshot per entry,
// ranked by a score that rewards a short game with few loads.
#pragma once
#include <string>
#include <vector>

class TextReader;
class TextWriter;
class Texture;

struct GameStats {
  int Saves = 0;
  int LoadsCount = 0;
  float GameTime = 0;
  float GameTimeDelta = 0;
  float RealTime = 0;
  float RealTimeDelta = 0;
  int Pauses = 0;
  int Money = 0;
  int MembersKilled = 0;
  int EnemiesKilled = 0;
  int SoldiersKilled = 0;
  int CiviliansKilled = 0;
  int SlightWounds = 0;
  int SeriousWounds = 0;
  int Shots = 0;
  int Hits = 0;
  std::string FinishedOn;  // up to 127 bytes

  void Clear();
  // A new game: the clock's game and real totals now.
  void StartClock(float globalTime, float globalRealTime);
  // Adds the time since the last update; the money is the economy's.
  void Update(float globalTime, float globalRealTime, int money);
  // A counter of the actors' events (ActorHooks' GameStat order); others are ignored.
  void Count(int stat);
  // The keys in their order (the caller updates first).
  void Save(TextWriter& w) const;
  // The same keys; "LoadsCount" and "FinishedOn" are optional. Non-finite or
  // negative times become 0.
  void Load(TextReader& r);
};

// 3650000 / (GameTime + LoadsCount), at most 1000000; the cap when the sum
// is not above 0 or not a number.
int GameStatsScore(const GameStats& s);

struct HallOfFameEntry {
  int shot = 0;
  Texture* picture = nullptr;  // not owned (the texture cache's)
  GameStats stats;
  std::string name;
  int score = 0;
};

class HallOfFame {
 public:
  static constexpr int kMaxEntries = 1000;
  // LineIDs above this start again at 0.
  static constexpr int kMaxLineId = 2147483636;

  // Clears the list and reads the file (pictures only when `pictures`);
  // false when it cannot be opened. Stops at the end of data and at 1000 entries.
  bool Read(const char* path, bool pictures);
  void ReadFrom(TextReader& r, bool pictures);
  bool Write(const char* path) const;
  void WriteTo(TextWriter& w) const;
  // After the last entry whose score is strictly greater.
  void Add(const GameStats& stats, Texture* picture, int shot, const std::string& name);

  std::vector<HallOfFameEntry> entries;
  int Number = 0;
  int LineID = 0;
  int selected = -1;
};

inline constexpr const char* kHallOfFameFile = "Saves\\HallOfFame\\HOF.dir";
// The file exists and its Number is not 0.
bool HallOfFameExists();
bool HallOfFameHasEntries();

// The running game's statistics (made with the application, cleared then).
GameStats& TheGameStats();

// Files the statistics of the ending game: the screenshot "Shot%i.bmp" of
// LineID (written by `capture`, which gets its game path), FinishedOn now,
// the name, then the file is written.
void AddHallOfFameEntry(GameStats& stats, const std::string& name, const std::string& finishedOn,
                        bool (*capture)(const char* path));
