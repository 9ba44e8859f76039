// A received grenade throw (the 44-byte throw record), then the arc solver
// fed with what it carries: refused records change nothing, accepted ones
// solve to finite flights or to "no arc".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Monster/actions/ItemActions.h"
#include "Monster/actions/Trajectory.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ThrowRecord r;
  if (!r.Read(data, size)) return 0;
  PlaneQuery floor(0);
  ArcSolution s;
  ThrowRange range;
  range.wantedApex = r.spin;
  const float speed = std::sqrt(LengthSq(r.velocity));
  if (SolveThrow(floor, r.hand, r.target, r.velocity, speed, &range, s) &&
      !(std::isfinite(s.velocity.x) && std::isfinite(s.velocity.y) && std::isfinite(s.velocity.z)))
    std::abort();
  if (SolveLaunch(floor, r.hand, r.target, r.velocity, speed, 1, r.id & 1, s) &&
      !(std::isfinite(s.velocity.x) && std::isfinite(s.velocity.y) && std::isfinite(s.velocity.z)))
    std::abort();
  return 0;
}
