// A recording's camera path (NAME.rcm) from untrusted bytes: what is taken
// writes back to the same whole keys, thins keeping its last key, and is
// flown from end to end with a finite camera at every step.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "MultiPlayer/RecorderCamera.h"
#include "core/Maths.h"
#include "support/FuzzSeeds.h"

namespace {

std::string SeedOf(const std::vector<CameraKey>& keys) {
  std::vector<std::uint8_t> bytes;
  WriteCameraPath(keys, bytes);
  return std::string(bytes.begin(), bytes.end());
}

CameraKey SeedKey(float duration, Vec3 p, Vec3 a) {
  CameraKey k;
  k.duration = duration;
  k.position = p;
  k.angles = a;
  return k;
}

void RecordingCameraMakeSeeds(std::vector<std::pair<std::string, std::string>>& seeds) {
  std::vector<CameraKey> flight;
  for (int i = 0; i < 6; ++i) flight.push_back(SeedKey(i ? 0.5f : 0.03f, {float(i), 12, -20}, {-0.6f, 0.1f * i, 0}));
  seeds.emplace_back("straight_flight", SeedOf(flight));
  std::vector<CameraKey> turns = {SeedKey(0.03f, {0, 9, 0}, {-0.5f, 3.0f, 0}), SeedKey(0, {1, 9, 0}, {-0.5f, -3.0f, 0}),
                                  SeedKey(1.0f, {1, 9, 4}, {-1.2f, -2.0f, 0})};
  seeds.emplace_back("turns_and_a_key_without_time", SeedOf(turns));
  seeds.emplace_back("cut_last_key", SeedOf(flight).substr(0, 2 * CameraKey::kFileSize + 9));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::WriteSeedsIfAsked("fuzz_recording_camera", RecordingCameraMakeSeeds);
  std::vector<CameraKey> keys;
  std::string why;
  if (!ParseCameraPath(data, size, keys, &why)) return 0;
  const std::size_t whole = size / CameraKey::kFileSize * CameraKey::kFileSize;
  std::vector<std::uint8_t> again;
  WriteCameraPath(keys, again);
  if (again != std::vector<std::uint8_t>(data, data + whole)) __builtin_trap();

  double before = 0;
  for (const CameraKey& k : keys) before += k.duration;
  std::vector<CameraKey> thinned = keys;
  ThinCameraPath(thinned);
  if (keys.size() >= 2 &&
      (thinned.size() < 2 || std::memcmp(&thinned.back().position, &keys.back().position, sizeof(Vec3)) != 0))
    __builtin_trap();

  // Flown in steps: every pose is finite however the keys are timed.
  CameraTrack track;
  track.m_Keys = keys;
  const float step = float(std::max(0.01, before / 200));
  for (int i = 0; i < 210; ++i) {
    Vec3 p, a;
    if (track.Follow(step, &p, &a) && (!Finite(p) || !Finite(a))) __builtin_trap();
  }
  return 0;
}
