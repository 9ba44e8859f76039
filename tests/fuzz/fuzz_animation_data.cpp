// Animation data files and their header companions as the model reads them:
// the first byte picks the header or full form, the reference-pose flag and
// a frame range; the skeleton's bone count is taken from the data's own
// header so that the keys are reached. Whatever parses must sample without
// fault at any time, and its kept frames must agree with its duration.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/Log.h"
#include "models/Animation.h"

namespace {
void QuietAnimationData(const char*, std::uint32_t) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  SetLogConsoleHook(QuietAnimationData);
  const std::uint8_t mode = data[0];
  const std::uint8_t* body = data + 1;
  const std::size_t n = size - 1;
  // The bone count as the header states it (after the optional magic).
  std::size_t at = n >= 4 && std::memcmp(body, "\xEE\xDD\xFD\xFF", 4) == 0 ? 12 : 8;
  std::int32_t bones = 1;
  if (n >= at + 4) std::memcpy(&bones, body + at, 4);
  if (bones < 0 || bones > 256) bones = 1;
  const bool full = (mode & 1) != 0, snap = (mode & 2) != 0;
  const int first = (mode & 4) ? int(mode >> 5) : -1, last = (mode & 4) ? int(mode >> 5) + (mode & 8 ? 3 : -2) : -1;
  auto* a = new Animation;
  if (a->Parse(body, n, first, last, full, snap, bones, "fuzz")) {
    if (a->FrameCount() < 1 || a->BoneCount() != bones) __builtin_trap();
    if (full) {
      std::vector<Matrix4> out(static_cast<std::size_t>(bones));
      for (float t : {0.0f, 0.013f, a->GetDuration() * 0.5f, a->GetDuration(), 1e9f, -1.0f, NAN})
        a->Sample(t, nullptr, out.data());
      for (const Matrix4& m : out)
        for (const auto& row : m.m)
          for (float v : row)
            if (!std::isfinite(v)) __builtin_trap();
    }
  } else if (a->HasFrames()) {
    __builtin_trap();  // a refused parse keeps nothing
  }
  a->Release();
  return 0;
}
