/*
 * XORs each byte with a keystream value made from two 16-bit halves, then rebuilds both halves
 * from that step's results.
 */
#include "core/Scrambler.h"

#include <vector>

#include "core/Log.h"
#include "platform/fs/FileSystem.h"

std::uint32_t ScrambleBytes(void* buffer, std::size_t length, std::uint32_t state) {
  auto* p = static_cast<std::uint8_t*>(buffer);
  std::uint32_t a = state >> 16, d = state & 0xFFFFu;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint32_t prod = a * d;  // both halves are 16-bit: no overflow
    const std::uint32_t t = (((prod & 0xFFFFu) - 1u) & 0xFFFFu) ^ (prod >> 16);
    const std::uint8_t in = p[i];
    const std::uint8_t out = static_cast<std::uint8_t>(in ^ (t & 0xFFu));
    p[i] = out;
    const std::uint32_t high = t & 0xFF00u;
    // Descrambling swaps in and out, and so a and d; their product, and with it the keystream,
    // stays the same.
    a = high | in;
    d = high | out;
  }
  return (a << 16) | d;
}
