// A camera flight in a save ("CamCheckPoints" after its key), read from
// damaged text: a path that loads flies the camera through finite points
// to its end in bounded steps, and what loaded saves again.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "core/Log.h"
#include "core/Maths.h"
#include "core/TextReader.h"
#include "core/TextWriter.h"
#include "support/FuzzSeeds.h"
#include "tactical/camera/TacticalCamera.h"

namespace {
void QuietCameraPath(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietCameraPath);
  fuzz::WriteSeedsIfAsked("fuzz_camera_path", [](auto& seeds) {
    TacticalCamera c;
    c.SetPosition({4, 12, -20}, false);
    c.SetAngles({-0.7f, 2.5f, 0});
    CameraPath far(c);
    far.BuildTo({60, 12, 40}, {-0.4f, 1.0f, 0}, nullptr);
    far.Step(0.3f, false);
    // After the key: the block's own "CamCheckPoints" is the caller's.
    auto body = [](const CameraPath& p) {
      std::string text = fuzz::Written(false, [&](TextWriter& w) { p.Save(w); });
      const std::size_t key = text.find("CamCheckPoints");
      return key == std::string::npos ? text : text.substr(key + 14);
    };
    seeds.emplace_back("flight_under_way", body(far));
    CameraPath turn(c);
    const Vec3 look(10, 0, 10);
    turn.BuildTo({4, 12, -20}, {-0.2f, 0.5f, 0}, &look);
    seeds.emplace_back("turn_only", body(turn));
  });
  TacticalCamera c;
  CameraPath path(c);
  TextReader r(data, size, false);
  if (!path.Load(r)) {
    if (!path.Empty()) __builtin_trap();
    return 0;
  }
  // Flown to its end: every node takes a bounded number of frames.
  for (int i = 0; i < 100000 && path.Step(0.5f, i % 64 == 63); ++i)
    if (!Finite(c.m_Position) || !std::isfinite(c.m_Angles.pitch) || !std::isfinite(c.m_Angles.yaw)) __builtin_trap();
  TextWriter w("/dev/null", false);
  path.Save(w);
  return 0;
}
