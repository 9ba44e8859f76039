// The tactical camera's saved block ("Camera"), read from damaged text: the
// camera stays finite and inside its bounds, and what loaded saves again.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/FuzzSeeds.h"
#include "tactical/camera/CameraSave.h"
#include "tactical/camera/TacticalCamera.h"

namespace {
// Loads arbitrary text into a freshly built camera and traps when the resulting state breaks a
// limit. The loader's result is not looked at, so the limits must hold for refused text as well as
// accepted text. The closing save runs on whatever state the load left.
void QuietCameraSave(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietCameraSave);
  fuzz::WriteSeedsIfAsked("fuzz_camera_save", [](auto& seeds) {
    TacticalCamera c;
    c.SetPosition({4, 12, -20}, false);
    c.SetAngles({-0.7f, 2.5f, 0});
    seeds.emplace_back("no_view", fuzz::Written(false, [&](TextWriter& w) { SaveTacticalCamera(c, w); }));
    // Only the stored view differs from the first seed, so the pair covers a block with and
    // without one set here.
    c.m_Stored = StoredView{{1, 9, -33}, {-0.5f, 0.3f, 0}, 1};
    seeds.emplace_back("stored_view", fuzz::Written(false, [&](TextWriter& w) { SaveTacticalCamera(c, w); }));
  });
  TacticalCamera c;
  TextReader r(data, size, false);
  LoadTacticalCamera(c, r);
  const Vec3& p = c.m_Position;
  // NaN fails every comparison, so the range tests alone would pass it; Finite has to catch it.
  if (!Finite(p) || p.x < c.m_BoundsMin.x || p.x > c.m_BoundsMax.x || p.z < c.m_BoundsMin.z || p.z > c.m_BoundsMax.z ||
      p.y > c.m_BoundsMax.y)
    __builtin_trap();
  if (!std::isfinite(c.m_Angles.pitch) || !std::isfinite(c.m_Angles.yaw) || !Finite(c.m_MoveDirection))
    __builtin_trap();
  if (c.m_Stored.flag < 0 || c.m_Stored.flag > 3 || !Finite(c.m_Stored.position)) __builtin_trap();
  TextWriter w("/dev/null", false);
  SaveTacticalCamera(c, w);
  return 0;
}
