/*
 * Turns BMP, TGA and JPEG bytes into top-down ARGB pixels and writes pictures back as JPEG, PNG,
 * BMP or TGA. ReadPicture picks a reader by signature, then by name. A JPEG takes a detour: the
 * decoder hands its rows to a sink that builds a complete BMP in memory, and ReadBmp parses that,
 * so both share one pixel path. The readers empty the output first, check sizes before allocating
 * pixels and empty it again on failure, so a caller never gets half a picture. No state is kept
 * between calls.
 */
#include "render/Picture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "core/Log.h"
#include "platform/fs/FileSystem.h"
#include "platform/jpeg/Jpeg.h"
#include "platform/zip/Zlib.h"

namespace {

// ---- little-endian fields ----
std::uint16_t U16(const std::uint8_t* p) { return std::uint16_t(p[0] | (p[1] << 8)); }
// Each byte is widened to 32 bits before its shift; as a plain int, p[3] << 24 would reach the
// sign bit for values from 128 up.
std::uint32_t U32(const std::uint8_t* p) {
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[3]) << 24);
}
std::int32_t S32(const std::uint8_t* p) { return std::int32_t(U32(p)); }
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = std::uint8_t(v);
  p[1] = std::uint8_t(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = std::uint8_t(v >> (8 * i));
}

// Packs without masking, so each channel must already lie in 0 to 255; a larger value would spill
// into the channel above it.
std::uint32_t Argb(unsigned a, unsigned r, unsigned g, unsigned b) {
  return (std::uint32_t(a) << 24) | (std::uint32_t(r) << 16) | (std::uint32_t(g) << 8) | std::uint32_t(b);
}
// 5-bit and 4-bit channels widened so that full intensity stays full.
unsigned Expand5(unsigned v) { return (v << 3) | (v >> 2); }

// A string_view need not end in a zero byte, so the name is copied into a string whose c_str() can
// be passed to %s.
std::string Shown(std::string_view name) { return name.empty() ? std::string("(memory)") : std::string(name); }

// ---- JPEG into a BMP file image ----
// Rows arrive top-down as R, G, B (or grey) and are stored bottom-up as B, G, R.
class BmpImageSink : public plat::jpeg::RowSink {
 public:
  // Keeps a reference: the vector must outlive the sink and must not shrink between Begin and the
  // last Row.
  explicit BmpImageSink(std::vector<std::uint8_t>& out) : m_Out(out) {}
  // Must run before the first Row, because it sizes the image and fixes the stride and pixel
  // offset that Row uses. Rows are padded to 4 bytes: 5 pixels of 3 bytes give (15 + 3) & ~3 = 16.
  // The zero fill also supplies the pad bytes and the fourth byte of each palette entry.
  void Begin(const plat::jpeg::Header& h) override {
    m_Width = std::size_t(h.width);
    m_Height = std::size_t(h.height);
    m_Components = h.components;
    m_Stride = (m_Width * std::size_t(m_Components) + 3) & ~std::size_t(3);
    const std::size_t palette = m_Components == 1 ? 256 * 4 : 0;
    m_Out.assign(kBmpHeaderSize + palette + m_Stride * m_Height, 0);
    WriteBmpHeader(m_Out.data(), h.width, h.height, m_Components, h.densityUnit, h.xDensity, h.yDensity);
    // An 8-bit BMP stores palette indices, so entry i is made the grey i and the samples can be
    // copied unchanged.
    for (std::size_t i = 0; i < palette / 4; ++i) {
      std::uint8_t* e = m_Out.data() + kBmpHeaderSize + i * 4;
      e[0] = e[1] = e[2] = std::uint8_t(i);
    }
    m_Pixels = kBmpHeaderSize + palette;
  }
  void Row(int line, const std::uint8_t* src) override {
    if (line < 0 || std::size_t(line) >= m_Height) return;
    std::uint8_t* dst = m_Out.data() + m_Pixels + (m_Height - 1 - std::size_t(line)) * m_Stride;
    if (m_Components == 3) {
      for (std::size_t x = 0; x < m_Width; ++x) {
        dst[x * 3 + 0] = src[x * 3 + 2];
        dst[x * 3 + 1] = src[x * 3 + 1];
        dst[x * 3 + 2] = src[x * 3 + 0];
      }
    } else {
      std::memcpy(dst, src, m_Width);
    }
  }

 private:
  std::vector<std::uint8_t>& m_Out;
  std::size_t m_Width = 0, m_Height = 0, m_Stride = 0, m_Pixels = 0;
  int m_Components = 0;
};

// ---- BMP ----
struct Mask {
  // Describes one channel of a packed pixel: shift is the position of the lowest set bit, bits the
  // length of the run of ones starting there. 0x03E0 gives shift 5 and bits 5.
  std::uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
  void Set(std::uint32_t m) {
    mask = m;
    shift = bits = 0;
    // A zero mask has no lowest set bit, so the search below would shift beyond bit 31.
    if (!m) return;
    while (!((m >> shift) & 1)) ++shift;
    while (shift + bits < 32 && ((m >> (shift + bits)) & 1)) ++bits;
  }
  // A channel without a mask yields the caller's default, so colours can fall back to 0 and alpha
  // to 255. Channels wider than 8 bits keep their top 8.
  unsigned Get(std::uint32_t v, unsigned absent) const {
    if (!mask) return absent;
    std::uint32_t c = (v & mask) >> shift;
    if (bits >= 8) return unsigned(c >> (bits - 8));
    // Widen by repeating the bits (so that all ones stays 255).
    unsigned r = 0;
    // For the 5-bit value 16 the loop runs twice: r becomes 16, then 16 * 32 + 16 = 528. With
    // total at 10 the result is 528 >> 2 = 132.
    for (int have = 0; have < 8; have += bits) r = (r << bits) | c;
    int total = ((8 + bits - 1) / bits) * bits;
    return (r >> (total - 8)) & 0xFF;
  }
};

// Returns false so that a reader can log the reason and refuse in one return statement.
bool BmpFail(const char* why) {
  LogMessage(5, "BMP picture refused: %s", why);
  return false;
}

// Walks two-byte codes: a non-zero first byte is a run of that many pixels, a zero turns the
// second byte into an escape. out.pixels must already hold width * height entries. The result is
// false only when a delta or literal run is cut off, and ReadBmp then empties the picture.
bool DecodeBmpRle(const std::uint8_t* p, std::size_t avail, int bpp, int width, int height, bool topDown,
                  const std::uint32_t* palette, int paletteCount, Picture& out) {
  // Pixels the codes skip stay transparent black, as the format leaves them undefined.
  std::fill(out.pixels.begin(), out.pixels.end(), 0u);
  out.hasAlpha = true;
  int x = 0, y = 0;  // y counts rows in file order
  std::size_t i = 0;
  // x advances even beyond the right edge, so an overlong run is clipped and does not wrap into
  // the next row. An index without a palette entry becomes opaque black.
  auto put = [&](int index) {
    if (x < width && y < height) {
      const int row = topDown ? y : height - 1 - y;
      out.pixels[std::size_t(row) * width + x] = index < paletteCount ? palette[index] : 0xFF000000u;
    }
    ++x;
  };
  while (i + 2 <= avail) {
    const unsigned count = p[i], value = p[i + 1];
    i += 2;
    if (count > 0) {
      // In 4-bit runs the two nibbles alternate, the high one first: the bytes 05 12 draw indices
      // 1, 2, 1, 2, 1.
      for (unsigned k = 0; k < count; ++k) {
        if (bpp == 8)
          put(int(value));
        else
          put(int((k & 1) ? (value & 15) : (value >> 4)));
      }
      continue;
    }
    if (value == 0) {  // end of line
      x = 0;
      if (++y >= height) return true;
    } else if (value == 1) {  // end of picture
      return true;
    } else if (value == 2) {  // delta
      if (i + 2 > avail) return BmpFail("RLE delta runs past the data");
      // Both offsets are unsigned bytes, so a delta moves only right and towards later rows. If x
      // passes the edge, put draws nothing until an end of line resets it.
      x += p[i];
      y += p[i + 1];
      i += 2;
      if (y >= height) return true;
    } else {  // absolute run
      const unsigned n = value;
      const std::size_t bytes = bpp == 8 ? n : (n + 1) / 2;
      // Literal runs are padded to an even byte count: five 4-bit pixels need 3 bytes and occupy
      // 4. Skipping the pad keeps i at the start of a code.
      const std::size_t padded = (bytes + 1) & ~std::size_t(1);
      if (i + padded > avail) return BmpFail("RLE run runs past the data");
      for (unsigned k = 0; k < n; ++k) {
        if (bpp == 8)
          put(p[i + k]);
        else
          put(int((k & 1) ? (p[i + k / 2] & 15) : (p[i + k / 2] >> 4)));
      }
      i += padded;
    }
  }
  return true;  // data ended without an end code: keep what was decoded
}

// ---- TGA ----
bool TgaFail(const char* why) {
  LogMessage(5, "TGA picture refused: %s", why);
  return false;
}

}  // namespace

// Writes by byte offset, so struct padding and host byte order play no part. A 2 x 2 picture with
// 3 components has a stride of 8, pixels at 54 and a file size of 70; with 1 component the palette
// moves the pixels to 54 + 1024 = 1078.
void WriteBmpHeader(std::uint8_t* out, int width, int height, int components, int densityUnit, int xDensity,
                    int yDensity) {
  const std::uint32_t stride = (std::uint32_t(width) * std::uint32_t(components) + 3u) & ~3u;
  const std::uint32_t paletteEntries = components == 1 ? 256 : 0;
  // Fields not written below stay 0. For the compression field that means plain rows, and for
  // those the image size field may be 0 too.
  std::memset(out, 0, kBmpHeaderSize);
  out[0] = 'B';
  out[1] = 'M';
  Put32(out + 2, std::uint32_t(kBmpHeaderSize) + 4 * paletteEntries + stride * std::uint32_t(height));
  Put32(out + 10, std::uint32_t(kBmpHeaderSize) + 4 * paletteEntries);
  Put32(out + 14, 40);
  Put32(out + 18, std::uint32_t(width));
  // A positive height declares bottom-up rows, which is how BmpImageSink and WriteBmp lay them
  // out.
  Put32(out + 22, std::uint32_t(height));
  Put16(out + 26, 1);
  Put16(out + 28, components == 1 ? 8 : 24);
  const bool perCm = densityUnit == 2;
  Put32(out + 38, perCm ? std::uint32_t(xDensity) * 100 : 0);
  Put32(out + 42, perCm ? std::uint32_t(yDensity) * 100 : 0);
  Put32(out + 46, paletteEntries);
}

bool JpegToBmpImage(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!data || size == 0) {
    LogMessage(5, "JPEG picture refused: no data");
    return false;
  }
  BmpImageSink sink(out);
  std::string error;
  if (!plat::jpeg::Decode(data, size, kMaxPictureSide, sink, error)) {
    LogMessage(5, "JPEG picture refused: %s", error.c_str());
    // The sink writes into out while decoding runs, so a failure part way leaves a header and some
    // rows behind.
    out.clear();
    return false;
  }
  return true;
}

bool EncodeJpeg(const std::uint8_t* rows, int width, int height, int quality, std::vector<std::uint8_t>& out) {
  out.clear();
  // libjpeg takes no side longer than 65500, so larger sizes are refused before it is called.
  if (!rows || width <= 0 || height <= 0 || width > 65500 || height > 65500) {
    LogMessage(5, "JPEG encoding refused: picture %dx%d", width, height);
    return false;
  }
  std::string error;
  if (!plat::jpeg::Encode(rows, width, height, quality, out, error)) {
    LogMessage(5, "JPEG encoding failed: %s", error.c_str());
    return false;
  }
  return true;
}

// Encoding goes to memory first, so a picture that fails to encode never touches the file at path.
bool SaveJpegFile(const std::uint8_t* rows, int width, int height, int quality, std::string_view path) {
  std::vector<std::uint8_t> jpeg;
  if (!EncodeJpeg(rows, width, height, quality, jpeg)) return false;
  if (!plat::fs::WriteAtomic(path, jpeg.data(), jpeg.size())) {
    LogMessage(5, "Cannot write picture %s", Shown(path).c_str());
    return false;
  }
  return true;
}

// Works in stages: check the header, settle the channel masks, load the palette, unpack the rows.
// afterHeader tracks where masks and palette lie, while the pixels are found through the file's
// own offset field. out gets its size only after those checks, so the earlier returns leave it
// empty.
bool ReadBmp(const std::uint8_t* data, std::size_t size, Picture& out) {
  out = Picture{};
  if (!data || size < 14 + 12) return BmpFail("shorter than its headers");
  if (data[0] != 'B' || data[1] != 'M') return BmpFail("no BM signature");
  const std::uint32_t offBits = U32(data + 10);
  const std::uint32_t headerSize = U32(data + 14);
  // Core (12), info (40), info with RGB or RGBA masks (52, 56), OS/2 2.x (64), V4 (108) and V5 (124).
  int headerMasks = 0;  // colour masks the header itself holds at byte 40
  switch (headerSize) {
    case 12:
    case 40:
    case 64:
      break;
    case 52:
      headerMasks = 3;
      break;
    case 56:
    case 108:
    case 124:
      headerMasks = 4;
      break;
    default:
      return BmpFail("unknown info header size");
  }
  if (14 + std::size_t(headerSize) > size) return BmpFail("info header runs past the file");
  const std::uint8_t* h = data + 14;
  // 64 bits wide, so that negating a height of -2147483648 cannot overflow ahead of the range
  // check.
  std::int64_t width, height;
  unsigned planes, bpp;
  std::uint32_t compression = 0, colorsUsed = 0;
  if (headerSize == 12) {
    // The core header has 16-bit sizes and no fields for compression or colour count; both stay 0,
    // meaning plain rows and a full palette.
    width = U16(h + 4);
    height = std::int16_t(U16(h + 6));
    planes = U16(h + 8);
    bpp = U16(h + 10);
  } else {
    width = S32(h + 4);
    height = S32(h + 8);
    planes = U16(h + 12);
    bpp = U16(h + 14);
    compression = U32(h + 16);
    colorsUsed = U32(h + 32);
  }
  if (planes != 1) return BmpFail("plane count is not 1");
  // A negative height says that the first row in the file is the top one.
  const bool topDown = height < 0;
  if (topDown) height = -height;
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    return BmpFail("picture size out of range");
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return BmpFail("unknown bit depth");
  // 0 plain, 1 RLE8, 2 RLE4, 3 bit fields, 6 bit fields with alpha.
  if (compression == 1 && bpp != 8) return BmpFail("RLE8 needs 8 bits");
  if (compression == 2 && bpp != 4) return BmpFail("RLE4 needs 4 bits");
  if ((compression == 3 || compression == 6) && bpp != 16 && bpp != 32) return BmpFail("bit fields need 16 or 32 bits");
  if (compression > 3 && compression != 6) return BmpFail("unknown compression");
  if (topDown && (compression == 1 || compression == 2)) return BmpFail("RLE picture stored top-down");

  std::size_t afterHeader = 14 + headerSize;
  Mask r, g, b, a;
  bool maskAlpha = false;
  // Without bit fields, 16-bit pixels are 5-5-5 and their top bit is ignored. Masks read from the
  // file replace these defaults.
  if (bpp == 16) {
    r.Set(0x7C00);
    g.Set(0x03E0);
    b.Set(0x001F);
  } else if (bpp == 24 || bpp == 32) {
    r.Set(0x00FF0000);
    g.Set(0x0000FF00);
    b.Set(0x000000FF);
  }
  if (compression == 3 || compression == 6) {
    const std::uint8_t* m;
    const int need = compression == 6 ? 4 : 3;
    // The masks either belong to the header, at its byte 40, or follow it directly. For a 40-byte
    // header that is the same place, byte 54 of the file.
    if (headerMasks > 0) {
      if (headerMasks < need) return BmpFail("the header lacks the alpha mask");
      m = h + 40;
    } else {
      if (afterHeader + std::size_t(need) * 4 > size) return BmpFail("bit masks run past the file");
      m = data + afterHeader;
      afterHeader += std::size_t(need) * 4;
    }
    r.Set(U32(m));
    g.Set(U32(m + 4));
    b.Set(U32(m + 8));
    // The fourth mask is read only where it exists: compression 6 requires it, and the longer
    // headers have a field for it. If it is zero the picture stays opaque.
    if (need == 4 || headerMasks == 4) {
      a.Set(U32(m + 12));
      maskAlpha = a.mask != 0;
    }
    if (!r.mask && !g.mask && !b.mask) return BmpFail("empty colour masks");
  } else if (headerMasks == 4 && bpp == 32 && U32(h + 52) == 0xFF000000u) {
    // A V4/V5 header naming an alpha mask on a plain 32-bit picture.
    a.Set(0xFF000000u);
    maskAlpha = true;
  }

  std::uint32_t palette[256];
  int paletteCount = 0;
  if (bpp <= 8) {
    const std::uint32_t maxEntries = 1u << bpp;
    // A count of 0 stands for the full set. A count of 20 in a 4-bit picture is cut to 16, while
    // one above 256 is refused at any depth.
    std::uint32_t entries = colorsUsed ? colorsUsed : maxEntries;
    if (entries > 256) return BmpFail("palette larger than 256 entries");
    if (entries > maxEntries) entries = maxEntries;
    // Core palettes store B, G, R. The others add a fourth byte, which is not read, so palette
    // colours are always opaque.
    const std::size_t entryBytes = headerSize == 12 ? 3 : 4;
    if (afterHeader + entries * entryBytes > size) return BmpFail("palette runs past the file");
    for (std::uint32_t i = 0; i < entries; ++i) {
      const std::uint8_t* e = data + afterHeader + i * entryBytes;
      palette[i] = Argb(255, e[2], e[1], e[0]);
    }
    paletteCount = int(entries);
  }

  // Tested before the subtraction, so avail is at least 1 and cannot wrap.
  if (offBits >= size) return BmpFail("pixel data offset past the end of the file");
  const std::uint8_t* pixels = data + offBits;
  const std::size_t avail = size - offBits;
  // No real RLE picture packs more than a couple of thousand pixels into a
  // byte; refusing sooner keeps a few forged bytes from claiming a gigabyte.
  if ((compression == 1 || compression == 2) && std::size_t(width) * std::size_t(height) > avail * 2048)
    return BmpFail("RLE data far too short for the picture size");
  out.width = int(width);
  out.height = int(height);
  out.hasAlpha = maskAlpha;

  if (compression == 1 || compression == 2) {
    out.pixels.assign(std::size_t(width) * std::size_t(height), 0);
    if (!DecodeBmpRle(pixels, avail, int(bpp), int(width), int(height), topDown, palette, paletteCount, out)) {
      out = Picture{};
      return false;
    }
    return true;
  }

  // Rows fill whole 32-bit words: 5 pixels of 4 bits are 20 bits, and (20 + 31) / 32 = 1 word, or
  // 4 bytes.
  const std::size_t stride = ((std::size_t(width) * bpp + 31) / 32) * 4;
  if (stride * std::size_t(height) > avail) {
    // The last row may lack its pad bytes in files written carelessly.
    const std::size_t lastRow = (std::size_t(width) * bpp + 7) / 8;
    // With two such rows the last needs only its 3 bytes of pixels, so 4 + 3 = 7 bytes are enough.
    // The loop below never reads pad bytes.
    if (stride * (std::size_t(height) - 1) + lastRow > avail) {
      out = Picture{};
      return BmpFail("pixel rows run past the file");
    }
  }
  out.pixels.assign(std::size_t(width) * std::size_t(height), 0);
  for (std::int64_t fy = 0; fy < height; ++fy) {
    const std::uint8_t* src = pixels + std::size_t(fy) * stride;
    const std::size_t row = std::size_t(topDown ? fy : height - 1 - fy);
    std::uint32_t* dst = out.pixels.data() + row * std::size_t(width);
    for (std::int64_t x = 0; x < width; ++x) {
      std::uint32_t c;
      switch (bpp) {
        case 1:
        case 4:
        case 8: {
          const std::size_t bit = std::size_t(x) * bpp;
          const unsigned byte = src[bit / 8];
          // Pixels are packed from the high bits down: at 4 bits x = 0 shifts by 4 and x = 1 by 0,
          // at 1 bit x = 0 shifts by 7.
          const unsigned idx = (byte >> (8 - bpp - (bit % 8))) & ((1u << bpp) - 1);
          c = int(idx) < paletteCount ? palette[idx] : 0xFF000000u;
          break;
        }
        case 16: {
          const std::uint32_t v = U16(src + x * 2);
          c = Argb(maskAlpha ? a.Get(v, 255) : 255, r.Get(v, 0), g.Get(v, 0), b.Get(v, 0));
          break;
        }
        case 24:
          c = Argb(255, src[x * 3 + 2], src[x * 3 + 1], src[x * 3]);
          break;
        default: {
          const std::uint32_t v = U32(src + x * 4);
          c = Argb(maskAlpha ? a.Get(v, 255) : 255, r.Get(v, 0), g.Get(v, 0), b.Get(v, 0));
          break;
        }
      }
      dst[x] = c;
    }
  }
  return true;
}

// No signature is tested, so a file of another kind is refused only when its header fields or data
// length don't fit. Pixels are first collected in file order and then placed by the origin bits,
// so the decoding itself need not know the origin.
bool ReadTga(const std::uint8_t* data, std::size_t size, Picture& out) {
  out = Picture{};
  if (!data || size < 18) return TgaFail("shorter than its header");
  const unsigned idLength = data[0], mapType = data[1], type = data[2];
  const unsigned mapFirst = U16(data + 3), mapLength = U16(data + 5), mapEntryBits = data[7];
  const int width = U16(data + 12), height = U16(data + 14);
  const unsigned bpp = data[16], desc = data[17];
  if (mapType > 1) return TgaFail("unknown colour map type");
  // Bit 3 of the type marks RLE, so 9, 10 and 11 reduce to 1, 2 and 3, and raw and packed forms
  // share the depth checks and the pixel conversion.
  const unsigned base = type & ~8u;
  if (type != 1 && type != 2 && type != 3 && type != 9 && type != 10 && type != 11)
    return TgaFail("unknown image type");
  if (width <= 0 || height <= 0 || width > kMaxPictureSide || height > kMaxPictureSide)
    return TgaFail("picture size out of range");
  if (desc & 0xC0) return TgaFail("interleaved pictures are not supported");
  if (base == 1) {
    if (mapType != 1) return TgaFail("colour-mapped picture without a colour map");
    if (bpp != 8 && bpp != 16) return TgaFail("colour-mapped picture of unknown index size");
  } else if (base == 2) {
    if (bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32) return TgaFail("true-colour picture of unknown bit depth");
  } else {
    if (bpp != 8 && bpp != 16) return TgaFail("grey picture of unknown bit depth");
  }
  std::size_t pos = 18 + idLength;
  std::vector<std::uint32_t> map;
  // A map is read even when the image type does not use it, because the pixels start after it.
  if (mapType == 1) {
    if (mapEntryBits != 15 && mapEntryBits != 16 && mapEntryBits != 24 && mapEntryBits != 32)
      return TgaFail("unknown colour map entry size");
    const std::size_t entryBytes = (mapEntryBits + 7) / 8;
    if (pos + entryBytes * mapLength > size) return TgaFail("colour map runs past the file");
    map.resize(mapLength);
    for (unsigned i = 0; i < mapLength; ++i) {
      const std::uint8_t* e = data + pos + i * entryBytes;
      if (entryBytes == 2) {
        const unsigned v = U16(e);
        // The attribute bit of map entries is rarely meant as alpha: opaque.
        map[i] = Argb(255, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
      } else if (entryBytes == 3) {
        map[i] = Argb(255, e[2], e[1], e[0]);
      } else {
        map[i] = Argb(e[3], e[2], e[1], e[0]);
      }
    }
    pos += entryBytes * mapLength;
  }
  // Without a colour map pos has not been compared with size yet, and size - pos below would wrap.
  if (pos > size) return TgaFail("identification field runs past the file");

  const unsigned alphaBits = desc & 15;
  const std::size_t pixelBytes = (bpp + 7) / 8;
  const std::size_t total = std::size_t(width) * std::size_t(height);
  out.width = width;
  out.height = height;
  out.hasAlpha = (base == 2 && (bpp == 32 || (bpp == 16 && alphaBits >= 1))) || (base == 3 && bpp == 16) ||
                 (base == 1 && mapEntryBits == 32);
  // Refuse before allocating: uncompressed data must be all there, and an RLE
  // packet of at least 1 + pixelBytes bytes covers at most 128 pixels.
  const std::size_t left = size - pos;
  // For example, 40 bytes of packed 24-bit data hold at most 40 / 4 = 10 whole packets, so the
  // limit is 10 * 128 + 128 = 1408 pixels. The extra 128 makes up for the division rounding down.
  if ((type < 9 && total * pixelBytes > left) || (type >= 9 && total > left / (1 + pixelBytes) * 128 + 128)) {
    out = Picture{};
    return TgaFail("pixel data runs past the file");
  }
  out.pixels.assign(total, 0);

  // Turns one stored pixel into ARGB. The caller must have checked that pixelBytes bytes are
  // there; the result is false only for an index without a map entry.
  auto convert = [&](const std::uint8_t* p, std::uint32_t& c) -> bool {
    if (base == 1) {
      const unsigned idx = bpp == 8 ? p[0] : U16(p);
      // Indices count from mapFirst: with mapFirst 16 and 4 entries, 16 to 19 are valid. Testing
      // the lower bound first keeps the unsigned subtraction from wrapping.
      if (idx < mapFirst || idx - mapFirst >= map.size()) return false;
      c = map[idx - mapFirst];
    } else if (base == 3) {
      c = Argb(bpp == 16 ? p[1] : 255, p[0], p[0], p[0]);
    } else if (bpp == 15 || bpp == 16) {
      const unsigned v = U16(p);
      // The top bit counts as alpha only in 16-bit pixels whose descriptor declares attribute
      // bits; otherwise the pixel is opaque.
      const unsigned alpha = (bpp == 16 && alphaBits >= 1) ? ((v & 0x8000) ? 255 : 0) : 255;
      c = Argb(alpha, Expand5((v >> 10) & 31), Expand5((v >> 5) & 31), Expand5(v & 31));
    } else if (bpp == 24) {
      c = Argb(255, p[2], p[1], p[0]);
    } else {
      c = Argb(p[3], p[2], p[1], p[0]);
    }
    return true;
  };

  // Pixels in file order, placed afterwards by the origin bits.
  std::vector<std::uint32_t> seq(total);
  if (type < 9) {
    if (pos + total * pixelBytes > size) {
      out = Picture{};
      return TgaFail("pixel data runs past the file");
    }
    for (std::size_t i = 0; i < total; ++i)
      if (!convert(data + pos + i * pixelBytes, seq[i])) {
        out = Picture{};
        return TgaFail("colour index outside the colour map");
      }
  } else {
    std::size_t i = 0;
    // Packets are counted against the whole picture, so one may run across the end of a row. Bytes
    // left after the last pixel are ignored.
    while (i < total) {
      if (pos >= size) {
        out = Picture{};
        return TgaFail("RLE data runs past the file");
      }
      // The low 7 bits hold the count minus one: 0x82 repeats the next pixel 3 times, 0x02 is
      // followed by 3 separate pixels.
      const unsigned header = data[pos++];
      const std::size_t count = (header & 0x7F) + 1;
      // seq has exactly total entries, and this test keeps the writes below inside it.
      if (count > total - i) {
        out = Picture{};
        return TgaFail("RLE packet runs past the picture");
      }
      if (header & 0x80) {
        if (pos + pixelBytes > size) {
          out = Picture{};
          return TgaFail("RLE data runs past the file");
        }
        std::uint32_t c;
        if (!convert(data + pos, c)) {
          out = Picture{};
          return TgaFail("colour index outside the colour map");
        }
        pos += pixelBytes;
        for (std::size_t k = 0; k < count; ++k) seq[i++] = c;
      } else {
        if (pos + count * pixelBytes > size) {
          out = Picture{};
          return TgaFail("RLE data runs past the file");
        }
        for (std::size_t k = 0; k < count; ++k, pos += pixelBytes)
          if (!convert(data + pos, seq[i++])) {
            out = Picture{};
            return TgaFail("colour index outside the colour map");
          }
      }
    }
  }
  // With both bits clear the origin is bottom left: in a picture 3 rows tall, file row 0 goes to
  // row 2. rightOrigin mirrors the columns in the same way.
  const bool topOrigin = desc & 0x20, rightOrigin = desc & 0x10;
  for (int fy = 0; fy < height; ++fy) {
    const int row = topOrigin ? fy : height - 1 - fy;
    for (int fx = 0; fx < width; ++fx) {
      const int col = rightOrigin ? width - 1 - fx : fx;
      out.pixels[std::size_t(row) * width + col] = seq[std::size_t(fy) * width + fx];
    }
  }
  return true;
}

// The intermediate BMP has a 40-byte header and 24-bit or grey pixels, so ReadBmp finds no alpha
// mask and the result is opaque.
bool ReadJpeg(const std::uint8_t* data, std::size_t size, Picture& out) {
  out = Picture{};
  std::vector<std::uint8_t> bmp;
  if (!JpegToBmpImage(data, size, bmp)) return false;
  return ReadBmp(bmp.data(), bmp.size(), out);
}

// Testing signatures first cannot claim a valid TGA: its second byte is the colour map type, 0 or
// 1, never 'M' or 0xD8. data must point to size readable bytes, since the signature is read before
// a reader tests for null.
bool ReadPicture(const std::uint8_t* data, std::size_t size, std::string_view name, Picture& out) {
  out = Picture{};
  bool ok;
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    ok = ReadBmp(data, size, out);
  } else if (size >= 2 && data[0] == 0xFF && data[1] == 0xD8) {
    ok = ReadJpeg(data, size, out);
  } else {
    // Setting bit 0x20 turns ASCII capitals into small letters ('T', 0x54, becomes 0x74), so a
    // name ending in .TGA matches too.
    const bool tga = name.size() >= 4 && name[name.size() - 4] == '.' && (name[name.size() - 3] | 0x20) == 't' &&
                     (name[name.size() - 2] | 0x20) == 'g' && (name[name.size() - 1] | 0x20) == 'a';
    if (!tga) {
      LogMessage(5, "Unknown picture format: %s", Shown(name).c_str());
      return false;
    }
    ok = ReadTga(data, size, out);
  }
  // The reader has already logged the reason; this line adds which picture it was.
  if (!ok) LogMessage(5, "Cannot read picture %s", Shown(name).c_str());
  return ok;
}

// pic.pixels must hold width * height entries. The 24-bit form drops alpha; both forms reverse the
// row order, as their positive height demands.
void WriteBmp(const Picture& pic, std::vector<std::uint8_t>& out, bool withAlpha) {
  const std::size_t w = std::size_t(pic.width), h = std::size_t(pic.height);
  if (!withAlpha) {
    const std::size_t stride = (w * 3 + 3) & ~std::size_t(3);
    out.assign(kBmpHeaderSize + stride * h, 0);
    WriteBmpHeader(out.data(), pic.width, pic.height, 3, 0, 0, 0);
    for (std::size_t y = 0; y < h; ++y) {
      std::uint8_t* d = out.data() + kBmpHeaderSize + (h - 1 - y) * stride;
      for (std::size_t x = 0; x < w; ++x) {
        const std::uint32_t c = pic.pixels[y * w + x];
        d[x * 3] = std::uint8_t(c);
        d[x * 3 + 1] = std::uint8_t(c >> 8);
        d[x * 3 + 2] = std::uint8_t(c >> 16);
      }
    }
    return;
  }
  // 32 bits with a V4 header naming the masks, alpha included.
  const std::size_t header = 14 + 108;
  // Pixels of 4 bytes need no row padding, so the size is 122 + w * h * 4.
  out.assign(header + w * h * 4, 0);
  std::uint8_t* p = out.data();
  p[0] = 'B';
  p[1] = 'M';
  Put32(p + 2, std::uint32_t(out.size()));
  Put32(p + 10, std::uint32_t(header));
  Put32(p + 14, 108);
  Put32(p + 18, std::uint32_t(w));
  Put32(p + 22, std::uint32_t(h));
  Put16(p + 26, 1);
  Put16(p + 28, 32);
  // Compression 3 declares bit fields. ReadBmp then takes the masks from header byte 40, file
  // offset 54, and the alpha mask there makes it restore the alpha channel.
  Put32(p + 30, 3);
  Put32(p + 34, std::uint32_t(w * h * 4));
  Put32(p + 54, 0x00FF0000u);
  Put32(p + 58, 0x0000FF00u);
  Put32(p + 62, 0x000000FFu);
  Put32(p + 66, 0xFF000000u);
  Put32(p + 70, 0x73524742u);  // 'sRGB'
  // Stored little-endian, 0xAARRGGBB puts blue first in the file, which matches the four masks.
  for (std::size_t y = 0; y < h; ++y)
    for (std::size_t x = 0; x < w; ++x) Put32(p + header + ((h - 1 - y) * w + x) * 4, pic.pixels[y * w + x]);
}

namespace {

// PNG integers have the high byte first, unlike the BMP and TGA fields: 258 is written as 00 00 01
// 02.
void PutBe32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int i = 3; i >= 0; --i) out.push_back(std::uint8_t(v >> (8 * i)));
}

// The length counts the data alone while the CRC covers type and data, so start is taken after the
// length is written. data must not point into out, whose storage may move as it grows.
void PngChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data, std::size_t size) {
  PutBe32(out, std::uint32_t(size));
  const std::size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  if (size) out.insert(out.end(), data, data + size);
  PutBe32(out, plat::zip::Crc32(out.data() + start, out.size() - start));
}

}  // namespace

// Builds the raw scanlines, compresses them as one stream and stores that in a single IDAT chunk.
// out is cleared first and filled only after compression succeeds, so a failure leaves it empty.
bool EncodePng(const std::uint8_t* rows, int width, int height, int channels, std::vector<std::uint8_t>& out) {
  out.clear();
  if (!rows || width <= 0 || height <= 0 || width > 65535 || height > 65535 || (channels != 3 && channels != 4)) {
    LogMessage(5, "PNG encoding refused: picture %dx%d with %d channels", width, height, channels);
    return false;
  }
  const std::size_t row = std::size_t(width) * std::size_t(channels);
  std::vector<std::uint8_t> raw;
  raw.reserve((row + 1) * std::size_t(height));
  for (int y = 0; y < height; ++y) {
    // Every PNG scanline starts with a filter byte, so a 2 x 2 RGB picture makes (6 + 1) * 2 = 14
    // raw bytes.
    raw.push_back(0);  // filter: none
    raw.insert(raw.end(), rows + row * std::size_t(y), rows + row * std::size_t(y + 1));
  }
  std::vector<std::uint8_t> packed;
  if (!plat::zip::Compress(raw.data(), raw.size(), 6, packed)) {
    LogMessage(5, "PNG encoding failed");
    return false;
  }
  out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<std::uint8_t> ihdr;
  PutBe32(ihdr, std::uint32_t(width));
  PutBe32(ihdr, std::uint32_t(height));
  ihdr.insert(ihdr.end(), {8, std::uint8_t(channels == 4 ? 6 : 2), 0, 0, 0});  // 8 bits, RGB(A), no interlace
  PngChunk(out, "IHDR", ihdr.data(), ihdr.size());
  PngChunk(out, "IDAT", packed.data(), packed.size());
  // With size 0 PngChunk never touches the null pointer, and the CRC covers just the four type
  // letters.
  PngChunk(out, "IEND", nullptr, 0);
  return true;
}

// Sides must fit the 16-bit size fields. The top-left origin matches the order of pic.pixels, so
// no rows are flipped, and Put32 stores B, G, R, A as ReadTga expects.
void WriteTga(const Picture& pic, std::vector<std::uint8_t>& out) {
  const std::size_t n = std::size_t(pic.width) * std::size_t(pic.height);
  out.assign(18 + n * 4, 0);
  out[2] = 2;
  Put16(out.data() + 12, std::uint32_t(pic.width));
  Put16(out.data() + 14, std::uint32_t(pic.height));
  out[16] = 32;
  out[17] = 0x28;  // top-left origin, 8 alpha bits
  for (std::size_t i = 0; i < n; ++i) Put32(out.data() + 18 + i * 4, pic.pixels[i]);
}

// The result is built in r and moved out at the end, so in and out may be the same object. The
// four channels are averaged independently; alpha does not weight the colours.
void ResizePicture(const Picture& in, int width, int height, Picture& out) {
  Picture r;
  r.width = width;
  r.height = height;
  r.hasAlpha = in.hasAlpha;
  r.pixels.assign(std::size_t(width) * std::size_t(height), 0);
  if (in.width <= 0 || in.height <= 0 || width <= 0 || height <= 0) {
    out = std::move(r);
    return;
  }
  // Source texels per target texel. Going from 3 to 2 gives 1.5: target 0 covers 0 to 1.5 and
  // takes source 0 with weight 1 and source 1 with weight 0.5.
  const double sx = double(in.width) / width, sy = double(in.height) / height;
  for (int y = 0; y < height; ++y) {
    const double y0 = y * sy, y1 = (y + 1) * sy;
    for (int x = 0; x < width; ++x) {
      const double x0 = x * sx, x1 = (x + 1) * sx;
      double acc[4] = {0, 0, 0, 0}, total = 0;
      // Each source texel counts by the area it shares with the target texel.
      for (int iy = int(y0); iy < in.height && iy < y1; ++iy) {
        const double wy = std::min<double>(iy + 1, y1) - std::max<double>(iy, y0);
        if (wy <= 0) continue;
        for (int ix = int(x0); ix < in.width && ix < x1; ++ix) {
          const double wx = std::min<double>(ix + 1, x1) - std::max<double>(ix, x0);
          if (wx <= 0) continue;
          const double wgt = wx * wy;
          const std::uint32_t c = in.At(ix, iy);
          for (int k = 0; k < 4; ++k) acc[k] += wgt * double((c >> (8 * k)) & 0xFF);
          total += wgt;
        }
      }
      std::uint32_t c = 0;
      // Dividing by the weight actually gathered keeps the average right even where rounding trims
      // the covered area.
      if (total > 0)
        for (int k = 0; k < 4; ++k) {
          const unsigned v = unsigned(acc[k] / total + 0.5);
          c |= std::uint32_t(v > 255 ? 255 : v) << (8 * k);
        }
      r.pixels[std::size_t(y) * width + x] = c;
    }
  }
  out = std::move(r);
}
