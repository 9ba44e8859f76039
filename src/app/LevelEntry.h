// Looking at a level before the strategic map and the tactical camera exist:
// "sqproject --level DEMO [--time HH:MM] [--exec FILE]" and the console's
// dev_level enter a level package through the level cache on screen 0 with
// the tactical camera; the developer commands of the world scene (dev_time,
// dev_camera, dev_door, dev_light, ...) act on it.
#pragma once
#include <cstdint>
#include <string>

class Console;
class GameApplication;

// Where the tactical camera stands when a level is entered: x, y, z, then yaw and
// pitch in degrees. Levels name no start of their own yet; this looks down
// over the base camp from above its gate, as the tactical camera would.
inline constexpr float kLevelStartCamera[5] = {0, 9, -33, 0, -22};

struct LevelEntryRequest {
  std::string level;  // package name under "Media.pack\"
  int hour = -1, minute = 0;
  std::string exec;  // a console command file run once the level is entered
  // The random seed the level starts from (a repeatable run); none: the clock's.
  bool seeded = false;
  std::uint32_t seed = 0;
};
LevelEntryRequest& PendingLevelEntry();

// Takes "--level NAME", "--time HH:MM", "--exec FILE" or "--seed N" at argv[i]; true when taken.
// False with `error` set for a malformed value.
bool TakeLevelOption(int argc, char** argv, int& i, std::string& error);
// After the one-time set-up: enters the requested level, if any.
void EnterRequestedLevel(GameApplication& app);
// Enters "Media.pack\NAME" now (between frames). False for a name that is
// not a plain package name or a level that could not be made current.
// The sector is the one given, or (kSectorOfPath) the first whose package
// the level is: sectors may share a level (the battle locations do).
inline constexpr int kSectorOfPath = -2;
bool EnterLevel(const std::string& name, int sector = kSectorOfPath);
// EnterLevel, then the level's start file (its own scene, not counted as
// cheating) and the quests of the level.
bool EnterLevelWithScene(const std::string& name, int hour = -1, int minute = 0);

// The world's level cache (one level) as the shell's set-up uses it.
void FindCachedLevel(const std::string& packagePath, int sector);
void FreeCachedLevel();
// The package path of a sector's level; the developer's level for a sector
// the strategic world does not know.
std::string LevelPackageOf(int sector);

void RegisterLevelDevCommands(Console& console);
