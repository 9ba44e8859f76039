// Command files of the game folder run on request: "dev_exec FILE" at once,
// "--exec FILE" on the command line once the level shows (or, without a
// level asked for, once the first frame is up).
#pragma once
#include <string>

class Console;

// A path inside the game folder: relative, without a drive or "..".
bool IsGameFolderPath(const std::string& path);
// Runs the file through the console; false (said on the console) when the
// path leaves the game folder or the file cannot be read.
bool RunCommandFile(const std::string& path);

// Remembers the command line's file; waitForLevel: run it only once a level
// is loaded.
void SetStartupCommandFile(const std::string& path, bool waitForLevel);
// Called every frame: runs the remembered file once, when its time has come.
void RunStartupCommandFileWhenReady();

void RegisterCommandFileCommands(Console& console);
