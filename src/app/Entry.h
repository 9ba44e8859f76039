#pragma once
#include <string>

// Runs the game with the process's command line; returns the exit code.
// "--data DIR" makes DIR the game folder; the other words form the game's
// own command line.
int RunGame(int argc, char** argv);
// Start-up, main loop and shutdown, in the current folder.
int StartGame(const std::string& commandLine);
