// The game itself started off-screen in the current game folder, for the
// commands that draw what the game draws (hudshot, menushot).
#pragma once
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

class GameApplication;

namespace sqtool {

// Starts the game headless at width x height with `options` (the game's own
// level options, "--seed N" and the like), as "./run" starts it. The folder's
// Config.sqc carries the size while the game reads it and is put back as it
// was. Null with `rc` the exit code after saying why on `err` (as `name`).
GameApplication* StartOffscreenGame(const char* name, int width, int height, const std::vector<std::string>& options,
                                    int& rc, std::ostream& err);

// `frames` drawn frames at a fixed step of `step` seconds (bounded, so a game
// that stops drawing cannot hang the command).
void RunOffscreenFrames(GameApplication* app, int frames, float step);

// The back buffer written to `path`; false when it could not be read or written.
bool CaptureOffscreenGame(GameApplication* app, int width, int height, const std::string& path);

// The game shut down and its pending level entry forgotten.
void EndOffscreenGame(GameApplication* app);

// One off-screen game for a command that draws it: whichever way the command
// leaves, a started game is shut down and the working folder (as it was when
// the session was made, before the command enters the game folder) put back.
class OffscreenSession {
 public:
  OffscreenSession() : back_(std::filesystem::current_path()) {}
  ~OffscreenSession();
  OffscreenSession(const OffscreenSession&) = delete;
  OffscreenSession& operator=(const OffscreenSession&) = delete;

  // StartOffscreenGame, kept for the end.
  GameApplication* Start(const char* name, int width, int height, const std::vector<std::string>& options, int& rc,
                         std::ostream& err);
  // The back buffer written to `path` and named on `out` ("NAME: PATH (W x H)");
  // 1 after saying why on `err`.
  int Capture(const char* name, int width, int height, const std::string& path, std::ostream& out, std::ostream& err);

 private:
  std::filesystem::path back_;
  GameApplication* app_ = nullptr;
};

}  // namespace sqtool
