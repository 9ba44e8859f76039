// JPEG decoding (to the BMP image, then to pixels) on any bytes.
#include <cstddef>
#include <cstdint>

#include "render/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Picture p;
  if (ReadJpeg(data, size, p)) {
    // A picture that was accepted holds exactly its pixels.
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
      __builtin_trap();
  } else if (!p.pixels.empty()) {
    __builtin_trap();
  }
  return 0;
}
