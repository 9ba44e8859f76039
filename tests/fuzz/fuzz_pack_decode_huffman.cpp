// The pack decoder of method 1 on any bytes: a damaged entry must be
// refused without writing past its block or reading outside its tables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "packages/PackDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Two bytes of unpacked size (and the text flag), then the packed bytes.
  if (size < 2) return 0;
  const std::size_t unpacked = std::size_t(data[0] | (data[1] & 0x7F) << 8) * 4;
  const bool text = (data[1] & 0x80) != 0;
  std::vector<std::uint8_t> block(unpacked + 1, 0xA5);
  PackSource src(data + 2, size - 2);
  PackSink sink(block.data(), unpacked, text);
  PackDecoder dec(src, sink, unpacked);
  const bool ok = dec.Decode(1);
  if (block[unpacked] != 0xA5) __builtin_trap();  // wrote past the unpacked size
  if (ok && sink.Written() != unpacked) __builtin_trap();
  return 0;
}
