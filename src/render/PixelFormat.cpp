/*
 * Converts single texels between 0xAARRGGBB and the packed layouts of several Direct3D formats.
 * TexelBytes gives the size that LoadTexel and StoreTexel need to move a packed value from or to
 * memory, low byte first; DecodeTexel and EncodeTexel translate that value. Formats outside the
 * list have size 0, load as 0 and decode to opaque black.
 */
#include "render/PixelFormat.h"

using namespace plat::d3d;

namespace {

// Repeats the bits until 8 are filled, so full intensity stays full: the 3-bit value 5 becomes
// 101101101, and dropping the lowest bit gives 182. The original bits stay on top, so EncodeTexel
// gets them back by truncation.
unsigned Widen(unsigned v, int bits) {
  if (bits >= 8) return v & 255;
  unsigned r = 0;
  int have = 0;
  while (have < 8) {
    r = (r << bits) | v;
    have += bits;
  }
  return (r >> (have - 8)) & 255;
}

}  // namespace

int TexelBytes(Format f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
      return 4;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
      return 2;
    case D3DFMT_A8:
      return 1;
    default:
      return 0;
  }
}

// The mask applies to the packed value, not to ARGB. Formats without alpha give 0, including those
// whose X bits are unused.
std::uint32_t AlphaMaskOf(Format f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
      return 0xFF000000u;
    case D3DFMT_A1R5G5B5:
      return 0x8000u;
    case D3DFMT_A4R4G4B4:
      return 0xF000u;
    case D3DFMT_A8R3G3B2:
      return 0xFF00u;
    case D3DFMT_A8:
      return 0xFFu;
    default:
      return 0;
  }
}

std::uint32_t EncodeTexel(Format f, std::uint32_t c) {
  const unsigned a = c >> 24, r = (c >> 16) & 255, g = (c >> 8) & 255, b = c & 255;
  switch (f) {
    case D3DFMT_A8R8G8B8:
      return c;
    // Unused X bits are written as ones here and in the 16-bit X formats.
    case D3DFMT_X8R8G8B8:
      return c | 0xFF000000u;
    case D3DFMT_R5G6B5:
      return ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3);
    case D3DFMT_X1R5G5B5:
      return 0x8000u | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    // One bit of alpha is left: 128 and above become opaque, anything lower transparent.
    case D3DFMT_A1R5G5B5:
      return ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    case D3DFMT_A4R4G4B4:
      return ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case D3DFMT_X4R4G4B4:
      return 0xF000u | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4);
    case D3DFMT_A8R3G3B2:
      return (a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6);
    case D3DFMT_A8:
      return a;
    default:
      return 0;
  }
}

std::uint32_t DecodeTexel(Format f, std::uint32_t t) {
  auto argb = [](unsigned a, unsigned r, unsigned g, unsigned b) { return (a << 24) | (r << 16) | (g << 8) | b; };
  switch (f) {
    case D3DFMT_A8R8G8B8:
      return t;
    case D3DFMT_X8R8G8B8:
      return t | 0xFF000000u;
    case D3DFMT_R5G6B5:
      return argb(255, Widen((t >> 11) & 31, 5), Widen((t >> 5) & 63, 6), Widen(t & 31, 5));
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
      return argb(f == D3DFMT_X1R5G5B5 || (t & 0x8000u) ? 255 : 0, Widen((t >> 10) & 31, 5), Widen((t >> 5) & 31, 5),
                  Widen(t & 31, 5));
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
      return argb(f == D3DFMT_X4R4G4B4 ? 255 : Widen((t >> 12) & 15, 4), Widen((t >> 8) & 15, 4),
                  Widen((t >> 4) & 15, 4), Widen(t & 15, 4));
    case D3DFMT_A8R3G3B2:
      return argb((t >> 8) & 255, Widen((t >> 5) & 7, 3), Widen((t >> 2) & 7, 3), Widen(t & 3, 2));
    case D3DFMT_A8:
      // This format stores no colour, so the texel decodes to black with the stored alpha.
      return argb(t & 255, 0, 0, 0);
    default:
      return 0xFF000000u;
  }
}

std::uint32_t LoadTexel(const std::uint8_t* p, int bytes) {
  switch (bytes) {
    case 4:
      return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
             (std::uint32_t(p[3]) << 24);
    case 2:
      return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8);
    case 1:
      return p[0];
    default:
      return 0;
  }
}

// bytes may be 0 to 4; with 0 nothing is written.
void StoreTexel(std::uint8_t* p, int bytes, std::uint32_t t) {
  for (int i = 0; i < bytes; ++i) p[i] = std::uint8_t(t >> (8 * i));
}
