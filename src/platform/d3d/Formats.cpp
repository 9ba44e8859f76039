#include "platform/d3d/Formats.h"

#include <cstring>

namespace plat::d3d {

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
  if (i.compressed) return ((width + 3) / 4) * i.bytes;
  return width * i.bytes;
}

std::uint32_t RowCount(Format f, std::uint32_t height) {
  return GetFormatInfo(f).compressed ? (height + 3) / 4 : height;
}

namespace {

inline std::uint16_t Load16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
inline void Store16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
// Widens an n-bit channel to 8 bits the way hardware does (bit replication).
inline std::uint8_t Expand(std::uint32_t v, int bits) {
  switch (bits) {
    case 1:
      return v ? 255 : 0;
    case 2:
      return static_cast<std::uint8_t>(v * 85);
    case 3:
      return static_cast<std::uint8_t>((v << 5) | (v << 2) | (v >> 1));
    case 4:
      return static_cast<std::uint8_t>(v * 17);
    case 5:
      return static_cast<std::uint8_t>((v << 3) | (v >> 2));
    case 6:
      return static_cast<std::uint8_t>((v << 2) | (v >> 4));
    default:
      return static_cast<std::uint8_t>(v);
  }
}

void Colour565(std::uint16_t c, std::uint8_t out[4]) {
  out[0] = Expand(c & 31, 5);
  out[1] = Expand((c >> 5) & 63, 6);
  out[2] = Expand(c >> 11, 5);
  out[3] = 255;
}

// Decodes the colour half of a block into 16 BGRA pixels.
void DecodeColourBlock(const std::uint8_t* b, bool allowTransparent, std::uint8_t px[16][4]) {
  std::uint16_t c0 = Load16(b), c1 = Load16(b + 2);
  std::uint8_t pal[4][4];
  Colour565(c0, pal[0]);
  Colour565(c1, pal[1]);
  if (c0 > c1 || !allowTransparent) {
    for (int k = 0; k < 3; ++k) {
      pal[2][k] = static_cast<std::uint8_t>((2 * pal[0][k] + pal[1][k] + 1) / 3);
      pal[3][k] = static_cast<std::uint8_t>((pal[0][k] + 2 * pal[1][k] + 1) / 3);
    }
    pal[2][3] = pal[3][3] = 255;
  } else {
    for (int k = 0; k < 3; ++k) pal[2][k] = static_cast<std::uint8_t>((pal[0][k] + pal[1][k]) / 2);
    pal[2][3] = 255;
    pal[3][0] = pal[3][1] = pal[3][2] = pal[3][3] = 0;
  }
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
        DecodeColourBlock(b + 8, false, px);
        for (int i = 0; i < 16; ++i) px[i][3] = Expand((b[i / 2] >> ((i & 1) * 4)) & 15, 4);
      }
      for (int y = 0; y < 4; ++y) {
        std::uint32_t py = by * 4 + y;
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

void ConvertToBgra8(Format f, const std::uint8_t* src, std::uint32_t srcPitch, std::uint32_t w, std::uint32_t h,
                    std::uint8_t* dst, std::uint32_t dstPitch) {
  if (f == D3DFMT_DXT1 || f == D3DFMT_DXT2) {
    DecodeBlocks(f, src, srcPitch, w, h, dst, dstPitch);
    return;
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = src + y * srcPitch;
    std::uint8_t* d = dst + y * dstPitch;
    for (std::uint32_t x = 0; x < w; ++x, d += 4) {
      std::uint32_t v;
      switch (f) {
        case D3DFMT_A8R8G8B8:
          std::memcpy(d, s + x * 4, 4);
          break;
        case D3DFMT_X8R8G8B8:
          std::memcpy(d, s + x * 4, 3);
          d[3] = 255;
          break;
        case D3DFMT_R5G6B5:
          Colour565(Load16(s + x * 2), d);
          break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
          v = Load16(s + x * 2);
          d[0] = Expand(v & 31, 5), d[1] = Expand((v >> 5) & 31, 5), d[2] = Expand((v >> 10) & 31, 5);
          d[3] = f == D3DFMT_A1R5G5B5 ? Expand(v >> 15, 1) : 255;
          break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
          v = Load16(s + x * 2);
          d[0] = Expand(v & 15, 4), d[1] = Expand((v >> 4) & 15, 4), d[2] = Expand((v >> 8) & 15, 4);
          d[3] = f == D3DFMT_A4R4G4B4 ? Expand(v >> 12, 4) : 255;
          break;
        case D3DFMT_A8R3G3B2:
          v = Load16(s + x * 2);
          d[0] = Expand(v & 3, 2), d[1] = Expand((v >> 2) & 7, 3), d[2] = Expand((v >> 5) & 7, 3);
          d[3] = static_cast<std::uint8_t>(v >> 8);
          break;
        case D3DFMT_A8:
          d[0] = d[1] = d[2] = 0;
          d[3] = s[x];
          break;
        default:
          d[0] = d[1] = d[2] = 0, d[3] = 255;
          break;
      }
    }
  }
}

bool ConvertFromBgra8(Format f, const std::uint8_t* src, std::uint32_t srcPitch, std::uint32_t w, std::uint32_t h,
                      std::uint8_t* dst, std::uint32_t dstPitch) {
  switch (f) {
    case D3DFMT_A8R8G8B8:
    case D3DFMT_X8R8G8B8:
    case D3DFMT_R5G6B5:
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
    case D3DFMT_A4R4G4B4:
    case D3DFMT_X4R4G4B4:
    case D3DFMT_A8R3G3B2:
    case D3DFMT_A8:
      break;
    default:
      return false;
  }
  for (std::uint32_t y = 0; y < h; ++y) {
    const std::uint8_t* s = src + y * srcPitch;
    std::uint8_t* d = dst + y * dstPitch;
    for (std::uint32_t x = 0; x < w; ++x, s += 4) {
      const std::uint32_t b = s[0], g = s[1], r = s[2], a = s[3];
      switch (f) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
          std::memcpy(d + x * 4, s, 4);
          break;
        case D3DFMT_R5G6B5:
          Store16(d + x * 2, ((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
          break;
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
          Store16(d + x * 2, ((a >> 7) << 15) | ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          break;
        case D3DFMT_A4R4G4B4:
        case D3DFMT_X4R4G4B4:
          Store16(d + x * 2, ((a >> 4) << 12) | ((r >> 4) << 8) | ((g >> 4) << 4) | (b >> 4));
          break;
        case D3DFMT_A8R3G3B2:
          Store16(d + x * 2, (a << 8) | ((r >> 5) << 5) | ((g >> 5) << 2) | (b >> 6));
          break;
        case D3DFMT_A8:
          d[x] = static_cast<std::uint8_t>(a);
          break;
        default:
          break;
      }
    }
  }
  return true;
}

}  // namespace plat::d3d
