/*
 * Runs zlib over whole memory buffers, carrying a checksum from piece to piece and sizing the
 * output vector around a single compression call.
 */
#include "platform/zip/Zlib.h"

#include <zlib.h>

#include <limits>

namespace plat::zip {

std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc) {
  uLong c = crc;
  // zlib counts in uInt: a larger buffer goes in pieces.
  while (size > 0) {
    const std::size_t piece = size < std::numeric_limits<uInt>::max() ? size : std::numeric_limits<uInt>::max();
    c = crc32(c, data, uInt(piece));
    data += piece;
    size -= piece;
  }
  return std::uint32_t(c);
}

bool Compress(const std::uint8_t* data, std::size_t size, int level, std::vector<std::uint8_t>& out) {
  out.clear();
  if (size > std::numeric_limits<uLong>::max()) return false;
  uLongf packedSize = compressBound(uLong(size));
  out.resize(packedSize);
  if (compress2(out.data(), &packedSize, data, uLong(size), level) != Z_OK) {
    out.clear();
    return false;
  }
  // compressBound gives a worst case, so the vector is cut here to the length compress2 wrote back
  // into packedSize.
  out.resize(packedSize);
  return true;
}

}  // namespace plat::zip
