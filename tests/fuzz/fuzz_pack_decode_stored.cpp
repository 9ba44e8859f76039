// The pack decoder of method 0 on any bytes: a damaged entry must be
// refused without writing past its block or reading outside its tables.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "packages/PackDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // One byte: the text flag and whether the unpacked size is one short, right
  // or one over the packed size; then the packed bytes.
  if (size < 1) return 0;
  const bool text = (data[0] & 0x80) != 0;
  const std::size_t unpacked = size - 1 + (data[0] % 3) - (size > 1 ? 1 : 0);
  std::vector<std::uint8_t> block(unpacked + 1, 0xA5);
  PackSource src(data + 1, size - 1);
  PackSink sink(block.data(), unpacked, text);
  PackDecoder dec(src, sink, unpacked);
  const bool ok = dec.Decode(0);
  if (block[unpacked] != 0xA5) __builtin_trap();  // wrote past the unpacked size
  if (ok && sink.Written() != unpacked) __builtin_trap();
  return 0;
}
