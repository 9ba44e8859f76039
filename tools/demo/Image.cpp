/*
 * Provides colour blending, cropping and file encoding for ARGB pictures held in memory. The
 * encoders build a whole file as a byte vector and turn the top-down pixel rows into the order
 * each format wants. TGA and BMP are written here byte by byte, while JPEG and PNG are handed to
 * global encoders as packed channel bytes.
 */
#include "demo/Image.h"

#include <algorithm>

#include "render/Picture.h"

namespace demo {

// Negative sizes become 0. The pixel count uses the clamped members, which works because width and
// height are declared before pixels and so are initialised first.
Image::Image(int w, int h, std::uint32_t fill)
    : width(std::max(w, 0)), height(std::max(h, 0)), pixels(static_cast<std::size_t>(width) * height, fill) {}

// The part outside is cut off, not shifted in: Crop(-2, 0, 5, 5) on a 10x10 picture gives columns
// 0 to 2, so the result is 3 wide and 5 high.
Image Image::Crop(int x, int y, int w, int h) const {
  int x0 = std::max(x, 0), y0 = std::max(y, 0);
  int x1 = std::min(x + w, width), y1 = std::min(y + h, height);
  if (x1 <= x0 || y1 <= y0) return Image();
  Image out(x1 - x0, y1 - y0);
  for (int j = y0; j < y1; ++j)
    std::copy_n(&pixels[static_cast<std::size_t>(j) * width + x0], x1 - x0, &out.At(0, j - y0));
  return out;
}

// Integer arithmetic on colours that are not premultiplied. Opaque white over opaque black at
// coverage 128 gives sa = 128 and oa = 128 + 127 = 255, so each channel is 255 * 128 / 255 = 128.
std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src, int coverage) {
  int sa = AlphaOf(src) * coverage / 255;
  if (sa <= 0) return dst;
  if (sa >= 255) return src | 0xff000000u;
  int da = AlphaOf(dst);
  // out alpha = sa + da (1 - sa); colours weighted so that a transparent
  // destination takes the source colour as it is.
  int oa = sa + da * (255 - sa) / 255;
  if (oa <= 0) return 0;
  // Dividing by the output alpha undoes the weighting, so the stored colour stays unmultiplied.
  auto ch = [&](int s, int d) { return (s * sa + d * da * (255 - sa) / 255) / oa; };
  return Argb(oa, ch(RedOf(src), RedOf(dst)), ch(GreenOf(src), GreenOf(dst)), ch(BlueOf(src), BlueOf(dst)));
}

std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t) {
  t = std::clamp(t, 0.0f, 1.0f);
  // With t clamped the sum is not negative, so adding a half and truncating rounds to nearest: 10
  // and 20 at 0.25 give 12.5, stored as 13.
  auto ch = [&](int x, int y) { return int(x + (y - x) * t + 0.5f); };
  return Argb(ch(AlphaOf(a), AlphaOf(b)), ch(RedOf(a), RedOf(b)), ch(GreenOf(a), GreenOf(b)), ch(BlueOf(a), BlueOf(b)));
}

namespace {

// Low byte first, as both TGA and BMP need: 0x1234 is written as 34 12.
void Put16(std::vector<std::uint8_t>& v, unsigned x) {
  v.push_back(x & 255);
  v.push_back((x >> 8) & 255);
}
void Put32(std::vector<std::uint8_t>& v, std::uint32_t x) {
  for (int i = 0; i < 4; ++i) v.push_back((x >> (8 * i)) & 255);
}

}  // namespace

std::vector<std::uint8_t> EncodeTga(const Image& img) {
  std::vector<std::uint8_t> out;
  out.reserve(18 + img.pixels.size() * 4);
  out.push_back(0);  // no image id
  out.push_back(0);  // no colour map
  out.push_back(2);  // uncompressed true colour
  // The colour map fields, zero because there is no map.
  for (int i = 0; i < 5; ++i) out.push_back(0);
  Put16(out, 0);
  Put16(out, 0);
  Put16(out, unsigned(img.width));
  Put16(out, unsigned(img.height));
  out.push_back(32);
  out.push_back(8);  // 8 alpha bits, origin bottom-left
  std::size_t pos = out.size();
  out.resize(pos + img.pixels.size() * 4);
  for (int y = img.height - 1; y >= 0; --y)
    for (int x = 0; x < img.width; ++x) {
      std::uint32_t c = img.At(x, y);
      out[pos++] = std::uint8_t(BlueOf(c));
      out[pos++] = std::uint8_t(GreenOf(c));
      out[pos++] = std::uint8_t(RedOf(c));
      out[pos++] = std::uint8_t(AlphaOf(c));
    }
  return out;
}

bool DecodeTga(const std::vector<std::uint8_t>& b, Image& out) {
  if (b.size() < 18) return false;
  int idLen = b[0], mapType = b[1], type = b[2];
  int w = b[12] | (b[13] << 8), h = b[14] | (b[15] << 8), bpp = b[16], desc = b[17];
  if (mapType != 0 || type != 2 || (bpp != 24 && bpp != 32) || w <= 0 || h <= 0) return false;
  std::size_t bytesPer = std::size_t(bpp / 8);
  std::size_t start = 18 + std::size_t(idLen);
  // Dividing the bytes left, instead of multiplying the sizes, avoids overflow. A 2x2 picture of
  // 24 bits needs 12 bytes: 12 / 3 / 2 = 2 rows pass, but 11 give 1 and are refused. Extra bytes
  // after the pixels are accepted.
  if (start > b.size() || (b.size() - start) / bytesPer / std::size_t(w) < std::size_t(h)) return false;
  out = Image(w, h);
  bool topDown = (desc & 0x20) != 0;
  const std::uint8_t* p = b.data() + start;
  for (int row = 0; row < h; ++row) {
    // Without the top-down flag the first stored row is the bottom one, so it goes to h - 1.
    int y = topDown ? row : h - 1 - row;
    for (int x = 0; x < w; ++x, p += bytesPer) out.At(x, y) = Argb(bpp == 32 ? p[3] : 255, p[2], p[1], p[0]);
  }
  return true;
}

std::vector<std::uint8_t> EncodeBmp(const Image& img) {
  // Rounds the row up to a multiple of 4: 5 pixels take 15 bytes and are stored in 16.
  std::uint32_t stride = (std::uint32_t(img.width) * 3 + 3) & ~3u;
  std::uint32_t dataSize = stride * std::uint32_t(img.height);
  std::vector<std::uint8_t> out;
  out.reserve(54 + dataSize);
  out.push_back('B');
  out.push_back('M');
  Put32(out, 54 + dataSize);
  Put32(out, 0);
  // Pixels start after the 14-byte file header and the 40-byte info header.
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, std::uint32_t(img.width));
  // A positive height tells readers that rows run bottom-up, matching the loop below.
  Put32(out, std::uint32_t(img.height));
  Put16(out, 1);
  Put16(out, 24);
  Put32(out, 0);
  Put32(out, dataSize);
  Put32(out, 2835);  // 72 dpi
  Put32(out, 2835);
  Put32(out, 0);
  Put32(out, 0);
  for (int y = img.height - 1; y >= 0; --y) {
    std::size_t rowStart = out.size();
    for (int x = 0; x < img.width; ++x) {
      std::uint32_t c = img.At(x, y);
      out.push_back(BlueOf(c));
      out.push_back(GreenOf(c));
      out.push_back(RedOf(c));
    }
    while (out.size() - rowStart < stride) out.push_back(0);
  }
  return out;
}

namespace {

// R, G, B (and A) bytes of the pixels, rows top-down.
std::vector<std::uint8_t> PixelBytes(const Image& img, int channels) {
  std::vector<std::uint8_t> out;
  out.reserve(img.pixels.size() * std::size_t(channels));
  for (std::uint32_t c : img.pixels) {
    out.push_back(std::uint8_t(RedOf(c)));
    out.push_back(std::uint8_t(GreenOf(c)));
    out.push_back(std::uint8_t(BlueOf(c)));
    if (channels == 4) out.push_back(std::uint8_t(AlphaOf(c)));
  }
  return out;
}

}  // namespace

std::vector<std::uint8_t> EncodeJpeg(const Image& img, int quality) {
  std::vector<std::uint8_t> out;
  // The leading :: selects the global encoder, since the plain name would find this function. The
  // temporary byte vector lives until the call returns, so its data pointer stays valid.
  if (img.Empty() || !::EncodeJpeg(PixelBytes(img, 3).data(), img.width, img.height, quality, out)) return {};
  return out;
}

std::vector<std::uint8_t> EncodePng(const Image& img) {
  std::vector<std::uint8_t> out;
  if (img.Empty() || !::EncodePng(PixelBytes(img, 4).data(), img.width, img.height, 4, out)) return {};
  return out;
}

}  // namespace demo
