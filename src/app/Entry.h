#pragma once
#include <string>

class GameApplication;

// Runs the game with the process's command line; returns the exit code.
// "--data DIR" makes DIR the game folder and "--headless" answers every
// system box with its safe answer without showing it; the other words form
// the game's own command line. An unknown option is refused with the usage
// (exit 2); a game that does not start (no game folder, No to the
// installation question, no window) exits 1.
int RunGame(int argc, char** argv);
// Start-up, main loop and shutdown, in the current folder; the exit code.
int StartGame(const std::string& commandLine);
// Start-up up to the end of the one-time set-up. Null when the game ends
// there: a special command line, No to the installation question, or no
// window or device.
GameApplication* StartUpGame(const std::string& commandLine);
// Shutdown after the main loop: clean-up, the application, the window.
void ShutDownGame(GameApplication* app);
