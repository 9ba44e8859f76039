// zlib's checksum and compressor, for the file formats the game writes (the
// PNG pictures).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace plat::zip {

// CRC-32 of the bytes, continuing `crc` (0 to start).
std::uint32_t Crc32(const std::uint8_t* data, std::size_t size, std::uint32_t crc = 0);

// The bytes as one zlib stream at `level` (0..9) in `out`; false (and `out`
// empty) when zlib refuses.
bool Compress(const std::uint8_t* data, std::size_t size, int level, std::vector<std::uint8_t>& out);

}  // namespace plat::zip
