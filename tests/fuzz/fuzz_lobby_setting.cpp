// A lobby change from the server (a side's role, a soldier, start time,
// pause time, time limit, a role's colour, the rule flags, the pause speed)
// on any bytes: the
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
  if (ApplyLobbyChange(data, size) && size > 0 && (data[0] == 0 || data[0] == 4 || data[0] == 5)) {
    // A role, soldier or colour only for a side and role there are (no
    // side table here; the blank scenario has no role).
    __builtin_trap();
  }
  if (s.hours < 0 || s.hours > 23 || s.minutes < 0 || s.minutes > 59) __builtin_trap();
  for (float t : {s.rules.pauseTime, s.rules.timeLimit})
    if (!std::isfinite(t) || t < 0) __builtin_trap();
  if (!(s.rules.slomoSpeed >= 0 && s.rules.slomoSpeed <= 1)) __builtin_trap();
  return 0;
}
