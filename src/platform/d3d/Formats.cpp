/*
 * Sizes pixel formats and converts their pixels to and from 32-bit colour stored as B, G, R, A
 * bytes. Two tables drive it: the switch in GetFormatInfo gives the sizes behind row pitches and
 * row counts, and kTexelLayouts gives the bit positions of the packed colour formats, so a new
 * packed format needs an entry in both. Packed conversion goes texel by texel through an ARGB
 * value: load, decode, store, or load, encode, store on the way back. Block formats have no layout
 * and are decoded one 4 x 4 block at a time. Nothing is remembered between calls.
 */
#include "platform/d3d/Formats.h"

#include <cstring>

namespace plat::d3d {

// Formats outside the switch come back with valid false and bytes 0, which makes RowPitch 0 for
// them. D3DFMT_D32 is one: FormatName knows it, but here it has no size and no depth flag.
FormatInfo GetFormatInfo(Format f) {
  FormatInfo i;
  i.valid = true;
  switch (f) {
    case D3DFMT_A8R8G8B8:
      i.bytes = 4, i.hasAlpha = true;
      break;
    case D3DFMT_X8R8G8B8:
      i.bytes = 4;
      break;
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_X4R4G4B4:
      i.bytes = 2;
      break;
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_A8R3G3B2:
      i.bytes = 2, i.hasAlpha = true;
      break;
    case D3DFMT_A8:
      i.bytes = 1, i.hasAlpha = true;
      break;
    case D3DFMT_DXT1:
      i.bytes = 8, i.compressed = true, i.hasAlpha = true;
      break;
    case D3DFMT_DXT2:
      i.bytes = 16, i.compressed = true, i.hasAlpha = true;
      break;
    case D3DFMT_PLANAR420:
      i.bytes = 1, i.planar = true;
      break;
    case D3DFMT_D16:
      i.bytes = 2, i.depth = true;
      break;
    case D3DFMT_D24S8:
    case D3DFMT_D24X8:
      i.bytes = 4, i.depth = true;
      break;
    default:
      i.valid = false;
      break;
  }
  return i;
}

bool IsDepthFormat(Format f) { return GetFormatInfo(f).depth; }

// The valid test matters: an unlisted depth format has its depth flag false and would otherwise
// pass as colour. Block and planar formats count as colour.
bool IsColourTextureFormat(Format f) {
  FormatInfo i = GetFormatInfo(f);
  return i.valid && !i.depth;
}

const char* FormatName(Format f) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
      return "A8R8G8B8";
    case D3DFMT_X8R8G8B8:
      return "X8R8G8B8";
    case D3DFMT_R5G6B5:
      return "R5G6B5";
    case D3DFMT_X1R5G5B5:
      return "X1R5G5B5";
    case D3DFMT_A1R5G5B5:
      return "A1R5G5B5";
    case D3DFMT_A4R4G4B4:
      return "A4R4G4B4";
    case D3DFMT_A8:
      return "A8";
    case D3DFMT_A8R3G3B2:
      return "A8R3G3B2";
    case D3DFMT_X4R4G4B4:
      return "X4R4G4B4";
    case D3DFMT_DXT1:
      return "DXT1";
    case D3DFMT_DXT2:
      return "DXT2";
    case D3DFMT_PLANAR420:
      return "PLANAR420";
    case D3DFMT_D16:
      return "D16";
    case D3DFMT_D24S8:
      return "D24S8";
    case D3DFMT_D24X8:
      return "D24X8";
    case D3DFMT_D32:
      return "D32";
    case D3DFMT_D15S1:
      return "D15S1";
    case D3DFMT_D24X4S4:
      return "D24X4S4";
    case D3DFMT_INDEX16:
      return "INDEX16";
    case D3DFMT_INDEX32:
      return "INDEX32";
    default:
      return "unknown";
  }
}

std::uint32_t RowPitch(Format f, std::uint32_t width) {
  FormatInfo i = GetFormatInfo(f);
  // Partial blocks take a whole block: a DXT1 row 10 pixels wide is (10 + 3) / 4 = 3 blocks, 24
  // bytes.
  if (i.compressed) return ((width + 3) / 4) * i.bytes;
  return width * i.bytes;
}

std::uint32_t RowCount(Format f, std::uint32_t height) {
  const FormatInfo i = GetFormatInfo(f);
  // Chroma adds half the luma rows, rounded up: a height of 5 gives 5 + 3 = 8 rows.
  if (i.planar) return height + (height + 1) / 2;
  return i.compressed ? (height + 3) / 4 : height;
}

namespace {

// Where each channel sits in a texel; a channel of 0 bits is absent.
struct ChannelSpec {
  std::uint8_t bits, shift;
};
struct TexelLayout {
  Format format;
  std::uint8_t bytes;
  ChannelSpec a, r, g, b;
  std::uint32_t unused;  // X bits, written set
};

// Shifts count from the lowest bit of the little-endian texel. Pack and Expand work on 8-bit
// values, so a channel here may have at most 8 bits.
constexpr TexelLayout kTexelLayouts[] = {
    {D3DFMT_A8R8G8B8, 4, {8, 24}, {8, 16}, {8, 8}, {8, 0}, 0},
    {D3DFMT_X8R8G8B8, 4, {0, 0}, {8, 16}, {8, 8}, {8, 0}, 0xFF000000u},
    {D3DFMT_R5G6B5, 2, {0, 0}, {5, 11}, {6, 5}, {5, 0}, 0},
    {D3DFMT_X1R5G5B5, 2, {0, 0}, {5, 10}, {5, 5}, {5, 0}, 0x8000u},
    {D3DFMT_A1R5G5B5, 2, {1, 15}, {5, 10}, {5, 5}, {5, 0}, 0},
    {D3DFMT_A4R4G4B4, 2, {4, 12}, {4, 8}, {4, 4}, {4, 0}, 0},
    {D3DFMT_X4R4G4B4, 2, {0, 0}, {4, 8}, {4, 4}, {4, 0}, 0xF000u},
    {D3DFMT_A8R3G3B2, 2, {8, 8}, {3, 5}, {3, 2}, {2, 0}, 0},
    {D3DFMT_A8, 1, {8, 0}, {0, 0}, {0, 0}, {0, 0}, 0},
};

// Block, planar and depth formats have no entry and give null, so callers must test the result
// before they use it.
const TexelLayout* LayoutOf(Format f) {
  for (const TexelLayout& l : kTexelLayouts)
    if (l.format == f) return &l;
  return nullptr;
}

// Widens an n-bit channel to 8 bits the way hardware does (bit replication).
inline std::uint32_t Expand(std::uint32_t v, int bits) {
  if (bits >= 8) return v & 255;
  std::uint32_t r = 0;
  int have = 0;
  // Repeats the bits until at least 8 are there, then keeps the top 8. The 5-bit value 17 becomes
  // 10001 10001 after two rounds, and dropping the 2 spare bits leaves 10001100, or 140. The input
  // must already fit in its bit count.
  while (have < 8) {
    r = (r << bits) | v;
    have += bits;
  }
  return (r >> (have - 8)) & 255;
}

// Keeps the top bits without rounding, so a value widened by Expand packs back to itself: 140 >> 3
// is 17 again.
inline std::uint32_t Pack(ChannelSpec c, std::uint32_t v8) { return c.bits ? (v8 >> (8 - c.bits)) << c.shift : 0; }
// A channel without bits yields the given default. Decode passes 255 for alpha and 0 for colour,
// so D3DFMT_A8 reads as black with its own alpha.
inline std::uint32_t Unpack(ChannelSpec c, std::uint32_t t, std::uint32_t absent) {
  return c.bits ? Expand((t >> c.shift) & ((1u << c.bits) - 1), c.bits) : absent;
}

std::uint32_t Encode(const TexelLayout& l, std::uint32_t c) {
  return l.unused | Pack(l.a, c >> 24) | Pack(l.r, (c >> 16) & 255) | Pack(l.g, (c >> 8) & 255) | Pack(l.b, c & 255);
}
std::uint32_t Decode(const TexelLayout& l, std::uint32_t t) {
  return (Unpack(l.a, t, 255) << 24) | (Unpack(l.r, t, 0) << 16) | (Unpack(l.g, t, 0) << 8) | Unpack(l.b, t, 0);
}

inline std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }

void Colour565(std::uint16_t c, std::uint8_t out[4]) {
  out[0] = static_cast<std::uint8_t>(Expand(c & 31, 5));
  out[1] = static_cast<std::uint8_t>(Expand((c >> 5) & 63, 6));
  out[2] = static_cast<std::uint8_t>(Expand(c >> 11, 5));
  out[3] = 255;
}
// Decodes the colour half of a block into 16 BGRA pixels.
void DecodeColourBlock(const std::uint8_t* b, bool allowTransparent, std::uint8_t px[16][4]) {
  std::uint16_t c0 = Load16(b), c1 = Load16(b + 2);
  std::uint8_t pal[4][4];
  Colour565(c0, pal[0]);
  Colour565(c1, pal[1]);
  // The order of the two stored colours selects the palette: two blended colours, or one blend
  // plus transparent black. Blocks with separate alpha use the first form whatever the order.
  if (c0 > c1 || !allowTransparent) {
    for (int k = 0; k < 3; ++k) {
      // The added 1 rounds to the nearest third: from 10 and 20 come 41 / 3 = 13 and 51 / 3 = 17.
      pal[2][k] = static_cast<std::uint8_t>((2 * pal[0][k] + pal[1][k] + 1) / 3);
      pal[3][k] = static_cast<std::uint8_t>((pal[0][k] + 2 * pal[1][k] + 1) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) pal[2][k] = static_cast<std::uint8_t>((pal[0][k] + pal[1][k]) / 2);
    pal[2][3] = 255;
    pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;
  }
  // Two palette bits per pixel, pixel 0 lowest. The last byte is made unsigned first, since
  // shifting it by 24 as an int could reach the sign bit.
  std::uint32_t bits = b[4] | (b[5] << 8) | (b[6] << 16) | (static_cast<std::uint32_t>(b[7]) << 24);
  for (int i = 0; i < 16; ++i) std::memcpy(px[i], pal[(bits >> (2 * i)) & 3], 4);
}

void DecodeBlocks(Format f, const std::uint8_t* src, std::uint32_t srcPitch, std::uint32_t w, std::uint32_t h,
                  std::uint8_t* dst, std::uint32_t dstPitch) {
  const bool dxt1 = f == D3DFMT_DXT1;
  const std::uint32_t blockBytes = dxt1 ? 8 : 16;
  for (std::uint32_t by = 0; by < (h + 3) / 4; ++by) {
    const std::uint8_t* row = src + by * srcPitch;
    for (std::uint32_t bx = 0; bx < (w + 3) / 4; ++bx) {
      const std::uint8_t* b = row + bx * blockBytes;
      std::uint8_t px[16][4];
      if (dxt1) {
        DecodeColourBlock(b, true, px);
      } else {
        // The first 8 bytes of a 16-byte block hold the alpha and the last 8 the colours. Colour
        // is decoded first because it fills in alpha 255, which the next line replaces.
        DecodeColourBlock(b + 8, false, px);
        // Two pixels share an alpha byte, the even one in the low half. Four bits widen by
        // repetition, so 9 becomes 153.
        for (int i = 0; i < 16; ++i) px[i][3] = static_cast<std::uint8_t>(Expand((b[i / 2] >> ((i & 1) * 4)) & 15, 4));
      }
      for (int y = 0; y < 4; ++y) {
        std::uint32_t py = by * 4 + y;
        // Blocks on the bottom and right edges may reach past the picture; their surplus pixels
        // are dropped so that nothing is written outside w x h.
        if (py >= h) break;
        for (int x = 0; x < 4; ++x) {
          std::uint32_t pxi = bx * 4 + x;
          if (pxi >= w) break;
          std::memcpy(dst + py * dstPitch + pxi * 4, px[y * 4 + x], 4);
        }
      }
    }
  }
}

}  // namespace

int TexelBytes(Format f) {
  const TexelLayout* l = LayoutOf(f);
  return l ? l->bytes : 0;
}

// For D3DFMT_A4R4G4B4 this is 15 << 12, or 0xF000. Formats without alpha bits or without a layout
// give 0.
std::uint32_t AlphaMaskOf(Format f) {
  const TexelLayout* l = LayoutOf(f);
  return l && l->a.bits ? ((1u << l->a.bits) - 1) << l->a.shift : 0;
}

std::uint32_t EncodeTexel(Format f, std::uint32_t argb) {
  const TexelLayout* l = LayoutOf(f);
  return l ? Encode(*l, argb) : 0;
}

std::uint32_t DecodeTexel(Format f, std::uint32_t texel) {
  const TexelLayout* l = LayoutOf(f);
  return l ? Decode(*l, texel) : 0xFF000000u;
}

// Reads from the last byte down, so the first byte ends up lowest whatever the byte order of the
// processor. StoreTexel mirrors it, which is why an ARGB value stored in 4 bytes lies as B, G, R,
// A.
std::uint32_t LoadTexel(const std::uint8_t* p, int bytes) {
  std::uint32_t t = 0;
  for (int i = bytes - 1; i >= 0; --i) t = (t << 8) | p[i];
  return t;
}

void StoreTexel(std::uint8_t* p, int bytes, std::uint32_t t) {
  for (int i = 0; i < bytes; ++i) p[i] = static_cast<std::uint8_t>(t >> (8 * i));
}

void ConvertToBgra8(Format f, const std::uint8_t* src, std::uint32_t srcPitch, std::uint32_t w, std::uint32_t h,
                    std::uint8_t* dst, std::uint32_t dstPitch) {
  if (f == D3DFMT_DXT1 || f == D3DFMT_DXT2) {
    DecodeBlocks(f, src, srcPitch, w, h, dst, dstPitch);
    return;
  }
  const TexelLayout* l = LayoutOf(f);
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = src + y * srcPitch;
    std::uint8_t* d = dst + y * dstPitch;
    for (std::uint32_t x = 0; x < w; ++x, d += 4) {
      // Unknown formats read as opaque black.
      StoreTexel(d, 4, l ? Decode(*l, LoadTexel(s + x * l->bytes, l->bytes)) : 0xFF000000u);
    }
  }
}

bool ConvertFromBgra8(Format f, const std::uint8_t* src, std::uint32_t srcPitch, std::uint32_t w, std::uint32_t h,
                      std::uint8_t* dst, std::uint32_t dstPitch) {
  const TexelLayout* l = LayoutOf(f);
  // Tested before anything is written, so a refused format leaves dst untouched.
  if (!l) return false;
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = src + y * srcPitch;
    std::uint8_t* d = dst + y * dstPitch;
    for (std::uint32_t x = 0; x < w; ++x, s += 4) StoreTexel(d + x * l->bytes, l->bytes, Encode(*l, LoadTexel(s, 4)));
  }
  return true;
}

}  // namespace plat::d3d
