// A lobby change from the server (start time, pause time, time limit, a
// role's colour) on
// any bytes: the scenario's record must keep a time of day and finite,
// non-negative times whatever arrives.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "MultiPlayer/Scenario.h"
#include "menus/MultiplayerScreens.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Scenario& s = CurrentScenario();
  s = Scenario();
  if (ApplyLobbyChange(data, size) && size > 0 && data[0] == 5) {
    // A colour only for a role the scenario has, within 0..7 (the blank scenario has none).
    __builtin_trap();
  }
  if (s.hours < 0 || s.hours > 23 || s.minutes < 0 || s.minutes > 59) __builtin_trap();
  for (float t : {s.rules.pauseTime, s.rules.timeLimit})
    if (!std::isfinite(t) || t < 0) __builtin_trap();
  return 0;
}
