// A lobby setting from the server (start time, pause time, time limit) on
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
  ApplyLobbySetting(data, size);
  if (s.hours < 0 || s.hours > 23 || s.minutes < 0 || s.minutes > 59) __builtin_trap();
  for (float t : {s.rules.pauseTime, s.rules.timeLimit})
    if (!std::isfinite(t) || t < 0) __builtin_trap();
  return 0;
}
