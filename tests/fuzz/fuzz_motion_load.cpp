// Saved motion data ("MotionData" blocks of an actor record) read back over a
// small skeleton whose animations are known by the names "A" and "B": the
// loaded items then advance and apply without fault.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/Log.h"
#include "core/TextReader.h"
#include "models/Animation.h"
#include "models/AnimationWriter.h"
#include "models/MotionData.h"

namespace {
void QuietMotionLoad(const char*, std::uint32_t) {}

Animation* MotionLoadMake(float x) {
  Matrix4 k = Matrix4::Identity();
  k.m[3][0] = x;
  std::vector<std::vector<Matrix4>> frames(4, std::vector<Matrix4>(3, k));
  auto bytes = WriteAnimationData(frames, AnimationWriteOptions{});
  auto* a = new Animation;
  a->Parse(bytes.data(), bytes.size(), -1, -1, true, false, 3, "fuzz");
  return a;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  SetLogConsoleHook(QuietMotionLoad);
  static Animation* a = MotionLoadMake(1);
  static Animation* b = MotionLoadMake(2);
  int bones = 3;
  MotionData md(&bones);
  TextReader in(data, size, false);
  md.Load(in, [](const std::string& name) -> Animation* {
    Animation* r = name == "A" ? a : name == "B" ? b : nullptr;
    if (r) r->AddRef();
    return r;
  });
  Matrix4 pose[3];
  for (int i = 0; i < 4; ++i) {
    md.Advance(0.05f, 0.05f);
    md.Apply(pose);
  }
  md.GetProgress();
  md.SetLadder(7, nullptr);
  md.Apply(pose);
  return 0;
}
