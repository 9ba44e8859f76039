// Command files of the game folder run on request: "dev_exec FILE" at once,
// "--exec FILE" on the command line once the level asked for is entered (or
// at the end of start-up without one), after the level's own start file
// "Demo\Start\NAME" when the level has one.
#pragma once
#include <string>

class Console;

// A path inside the game folder: relative, without a drive or "..".
bool IsGameFolderPath(const std::string& path);
// Runs the file through the console; false (said on the console) when the
// path leaves the game folder or the file cannot be read. A console that was
// closed is closed again afterwards. Files run one another at most
// kMaxCommandFileDepth deep (a file that runs itself stops there).
bool RunCommandFile(const std::string& path);
inline constexpr int kMaxCommandFileDepth = 8;
// The start file of a level package entered from the command line.
std::string LevelStartFile(const std::string& level);
// RunCommandFile when the file exists; true when it ran.
bool RunCommandFileIfPresent(const std::string& path);

void RegisterCommandFileCommands(Console& console);
