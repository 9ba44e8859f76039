// Command files of the game folder run on request: "dev_exec FILE" at once,
// "--exec FILE" on the command line once the level asked for is entered (or
// at the end of start-up without one).
#pragma once
#include <string>

class Console;

// A path inside the game folder: relative, without a drive or "..".
bool IsGameFolderPath(const std::string& path);
// Runs the file through the console; false (said on the console) when the
// path leaves the game folder or the file cannot be read. A console that was
// closed is closed again afterwards.
bool RunCommandFile(const std::string& path);

void RegisterCommandFileCommands(Console& console);
