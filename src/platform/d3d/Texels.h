// One texel of the uncompressed colour formats (A8R8G8B8, X8R8G8B8, R5G6B5,
// X1R5G5B5, A1R5G5B5, A4R4G4B4, X4R4G4B4, A8R3G3B2, A8) to and from 32-bit
// ARGB. Unused X bits are written set, so that a texel read back through its
// alpha sibling stays opaque; formats without alpha read as opaque.
#pragma once
#include <cstdint>

#include "platform/d3d/D3DTypes.h"

namespace plat::d3d {

// Bytes a texel; 0 for formats these calls do not handle.
int TexelBytes(Format format);
// The bits that hold alpha in a texel (0 for formats without alpha).
std::uint32_t AlphaMaskOf(Format format);
// Channels are narrowed by dropping low bits and widened by repeating them,
// so that full stays full.
std::uint32_t EncodeTexel(Format format, std::uint32_t argb);
std::uint32_t DecodeTexel(Format format, std::uint32_t texel);

// Little-endian load and store of a texel of 1, 2 or 4 bytes.
std::uint32_t LoadTexel(const std::uint8_t* p, int bytes);
void StoreTexel(std::uint8_t* p, int bytes, std::uint32_t texel);

}  // namespace plat::d3d
