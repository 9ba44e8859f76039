// The automatic camera's flag file ("AutoCamera.cfg"): any bytes read without
// harm, leave only the four flag bits on real events, and never the unused
// event 0.
#include <cstddef>
#include <cstdint>

#include "core/TextReader.h"
#include "tactical/camera/AutoCamera.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  int flags[ceEventCount];
  for (int& f : flags) f = 0x7fff;
  AutoCamera camera(flags);
  TextReader r(data, size, false);
  camera.LoadText(r);
  if (flags[0] != 0) __builtin_trap();
  for (int f : flags)
    if (f & ~(cfSelect | cfMoveCamera | cfDrawShortcut | cfPause)) __builtin_trap();
  return 0;
}
