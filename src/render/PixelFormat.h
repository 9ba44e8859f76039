// Texel conversion between 32-bit ARGB and the uncompressed texture formats
// the game uses (A8R8G8B8, X8R8G8B8, R5G6B5, X1R5G5B5, A1R5G5B5, A4R4G4B4,
// X4R4G4B4, A8R3G3B2, A8).
#pragma once
#include <cstdint>

#include "platform/d3d/D3DTypes.h"

// Bytes a texel; 0 for formats this file does not handle.
int TexelBytes(plat::d3d::Format format);
// The bits that hold alpha in a texel (0 for formats without alpha).
std::uint32_t AlphaMaskOf(plat::d3d::Format format);

// One texel from ARGB, and back (channels widened so that full stays full;
// formats without alpha read as opaque).
std::uint32_t EncodeTexel(plat::d3d::Format format, std::uint32_t argb);
std::uint32_t DecodeTexel(plat::d3d::Format format, std::uint32_t texel);

std::uint32_t LoadTexel(const std::uint8_t* p, int bytes);
void StoreTexel(std::uint8_t* p, int bytes, std::uint32_t texel);
