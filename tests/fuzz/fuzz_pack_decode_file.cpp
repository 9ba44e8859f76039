// Every pack decoder on any bytes, writing through its window to a file as
// extraction does: a damaged entry is refused, and what reaches the file is
// never more than the entry's size (text entries: each line feed may gain a
// carriage return).
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "packages/PackDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A byte of method (and the text flag), two of unpacked size, then the packed bytes.
  if (size < 3) return 0;
  const int method = data[0] % 5;
  const bool text = (data[0] & 0x80) != 0;
  const std::size_t unpacked = std::size_t(data[1] | data[2] << 8) * 4;
  static std::FILE* out = std::tmpfile();
  if (!out) __builtin_trap();
  std::rewind(out);
  PackSource src(data + 3, size - 3);
  PackSink sink(out, text);
  PackDecoder dec(src, sink, unpacked);
  const bool ok = dec.Decode(method);
  std::fflush(out);
  const long written = std::ftell(out);
  if (sink.Written() > unpacked) __builtin_trap();
  if (ok && sink.Written() != unpacked) __builtin_trap();
  if (written < 0 || std::size_t(written) > (text ? 2 * unpacked : unpacked)) __builtin_trap();
  return 0;
}
