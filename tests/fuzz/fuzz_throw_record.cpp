// A received grenade throw (the 44-byte throw record), then the arc solver
// fed with what it carries: refused records change nothing, accepted ones
// solve to finite flights or to "no arc".
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <string>
#include <vector>

#include "Monster/actions/ItemActions.h"
#include "Monster/actions/Trajectory.h"
#include "core/Maths.h"
#include "support/FuzzSeeds.h"

namespace {

std::string ThrowRecordBytes(const ThrowRecord& r) {
  std::vector<std::uint8_t> b;
  r.Write(b);
  return std::string(b.begin(), b.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_throw_record", [](auto& seeds) {
    ThrowRecord t;
    t.hand = {0, 1.6f, 0};
    t.target = {0, 0, 12};
    t.id = 41;
    t.spin = 7;
    t.velocity = {0, 6, 9};
    seeds.push_back({"throw.bin", ThrowRecordBytes(t)});
    ThrowRecord down = t;
    down.target = {0, -5, 0};
    down.velocity = {0, -1, 0};
    seeds.push_back({"straight_down.bin", ThrowRecordBytes(down)});
    seeds.push_back({"short.bin", ThrowRecordBytes(t).substr(0, 20)});
  });
  ThrowRecord r;
  if (!r.Read(data, size)) return 0;
  PlaneQuery floor(0);
  ArcSolution s;
  ThrowRange range;
  range.wantedApex = r.spin;
  const float speed = std::sqrt(LengthSq(r.velocity));
  if (SolveThrow(floor, r.hand, r.target, r.velocity, speed, &range, s) && !Finite(s.velocity)) std::abort();
  if (SolveLaunch(floor, r.hand, r.target, r.velocity, speed, 1, r.id & 1, s) && !Finite(s.velocity)) std::abort();
  return 0;
}
