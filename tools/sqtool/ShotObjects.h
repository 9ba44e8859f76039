// World objects in a level shot: the developer commands of a command file
// (dev_drop, dev_toss, dev_blast) run on the loaded level, every body settled
// before the picture is drawn.
#pragma once
#include <iosfwd>
#include <memory>
#include <string>

#include "sqtool/GameConnection.h"

namespace sqtool {

class ShotObjects {
 public:
  ShotObjects();
  ~ShotObjects();
  // Runs the command file of the game folder (the current folder), copying
  // what the commands printed to `out`; false with the reason on `err`.
  bool Run(const std::string& file, std::ostream& out, std::ostream& err);

 private:
  struct State;
  std::unique_ptr<State> state_;
  std::unique_ptr<GameConnection> game_;
};

}  // namespace sqtool
