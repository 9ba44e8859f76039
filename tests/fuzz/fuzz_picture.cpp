// The picture dispatcher on any bytes, under each of the names a pack may
// give them: the reader is chosen by content first, then by name.
#include <cstddef>
#include <cstdint>

#include "render/Picture.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  static const char* const kNames[] = {"a.bmp", "a.jpg", "a.tga", "a"};
  Picture p;
  if (ReadPicture(data + 1, size - 1, kNames[data[0] & 3], p)) {
    if (p.width <= 0 || p.height <= 0 || p.pixels.size() != std::size_t(p.width) * std::size_t(p.height))
      __builtin_trap();
  } else if (!p.pixels.empty()) {
    __builtin_trap();
  }
  return 0;
}
