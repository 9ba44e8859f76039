// A 32-bit ARGB picture in memory and the picture file formats the demo
// builder writes: TGA (32-bit with alpha), BMP (24-bit), JPEG and PNG.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace demo {

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;  // 0xAARRGGBB, rows from the top

  Image() = default;
  Image(int w, int h, std::uint32_t fill = 0);
  bool Empty() const { return width <= 0 || height <= 0; }
  std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
  std::uint32_t& At(int x, int y) { return pixels[static_cast<std::size_t>(y) * width + x]; }
  // The rectangle clipped to the picture; an empty image when nothing is left.
  Image Crop(int x, int y, int w, int h) const;
};

inline std::uint32_t Argb(int a, int r, int g, int b) {
  return (std::uint32_t(a & 255) << 24) | (std::uint32_t(r & 255) << 16) | (std::uint32_t(g & 255) << 8) |
         std::uint32_t(b & 255);
}
inline int AlphaOf(std::uint32_t c) { return int(c >> 24); }
inline int RedOf(std::uint32_t c) { return int((c >> 16) & 255); }
inline int GreenOf(std::uint32_t c) { return int((c >> 8) & 255); }
inline int BlueOf(std::uint32_t c) { return int(c & 255); }

// A channel value rounded and clamped to 0..255.
inline int ChannelByte(float v) { return std::clamp(int(v + 0.5f), 0, 255); }

// Source-over blend of `src` whose alpha is further scaled by `coverage` (0..255).
std::uint32_t BlendOver(std::uint32_t dst, std::uint32_t src, int coverage = 255);
// Linear mix of two colours, t in 0..1 (alpha mixed too).
std::uint32_t Mix(std::uint32_t a, std::uint32_t b, float t);

// File images. Uncompressed TGA, 32 bits with alpha, rows stored bottom-up.
std::vector<std::uint8_t> EncodeTga(const Image& img);
// Reads the uncompressed 24/32-bit TGA files this builder writes; false otherwise.
bool DecodeTga(const std::vector<std::uint8_t>& bytes, Image& out);
// 24-bit BMP, rows bottom-up padded to 4 bytes; alpha is dropped.
std::vector<std::uint8_t> EncodeBmp(const Image& img);
// Baseline JPEG (alpha dropped); empty on failure.
std::vector<std::uint8_t> EncodeJpeg(const Image& img, int quality);
// PNG, RGBA 8 bits per channel.
std::vector<std::uint8_t> EncodePng(const Image& img);

}  // namespace demo
