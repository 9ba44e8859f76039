// A lobby change from the server (start time, pause time, time limit, a
// role's colour, the rule flags, the pause speed) on any bytes: the
// scenario's record must keep a time of day, finite non-negative times and a
// pause speed within 0..1 whatever arrives.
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
  if (!(s.rules.slomoSpeed >= 0 && s.rules.slomoSpeed <= 1)) __builtin_trap();
  return 0;
}
