// What every test that starts the real game sets up around it: the demo game
// folder as the current one (as "--data DIR" makes it), offscreen and without
// system boxes, Config.sqc at a small back buffer that keeps the software
// renderer quick, no sighting pauses; and afterwards the test's folder,
// configuration, log and the program's screen states back as they were.
// tests/app's shot runs and the end-to-end harness both stand on it.
#pragma once
#include <filesystem>
#include <string>

#include "core/Options.h"

namespace sqtest {

class GameRunScope {
 public:
  GameRunScope() = default;
  GameRunScope(const GameRunScope&) = delete;
  GameRunScope& operator=(const GameRunScope&) = delete;
  ~GameRunScope() { Leave(); }

  // False with `why` when the demo folder is not built or not usable.
  bool Enter(int width, int height, std::string& why);
  // Back to the test's folder and state; nothing when not entered.
  void Leave();

 private:
  bool entered_ = false;
  std::filesystem::path oldCwd_;
  Config savedConfig_;
};

}  // namespace sqtest
