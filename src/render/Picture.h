// Picture files: JPEG decoding into an in-memory BMP file image, JPEG and PNG
// writing (libjpeg and zlib behind platform/jpeg and platform/zip), and the
// readers of BMP and TGA pictures into 32-bit ARGB pixels. Every reader checks
// its headers against the bytes it was given and refuses bad input with a log
// line.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// A decoded picture: rows top to bottom, each pixel 0xAARRGGBB.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
  // The file carried an alpha channel (32-bit TGA, 16-bit TGA with its
  // attribute bit, BMP with an alpha mask).
  bool hasAlpha = false;

  std::uint32_t At(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

// Largest width or height any reader accepts.
inline constexpr int kMaxPictureSide = 8192;
inline constexpr std::size_t kBmpHeaderSize = 54;

// ---- JPEG ----
// The JPEG in memory as a complete BMP file image: 54-byte header, rows
// bottom-up, stride rounded up to 4 bytes, pixels B, G, R (24 bits) or one
// grey byte with a 256-entry grey palette (8 bits). False, with `out` empty,
// on any libjpeg error, on damaged data libjpeg would only warn about
// (truncated or corrupt scans), and on a declared size far beyond what the
// bytes can hold.
bool JpegToBmpImage(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& out);

// The 54-byte BMP header for a picture of that size; `components` 3 (24-bit)
// or 1 (8-bit, 256 palette entries). Density unit 2 (dots per centimetre)
// gives pixels per metre = density x 100, others 0.
void WriteBmpHeader(std::uint8_t* out, int width, int height, int components, int densityUnit, int xDensity,
                    int yDensity);

// Encodes top-down rows of exactly width x 3 bytes (R, G, B) as a baseline
// JPEG. False (logged) on any libjpeg error.
bool EncodeJpeg(const std::uint8_t* rows, int width, int height, int quality, std::vector<std::uint8_t>& out);
// Screenshots and save thumbnails: the file appears, or is replaced, only when
// the whole picture was encoded and written.
bool SaveJpegFile(const std::uint8_t* rows, int width, int height, int quality, std::string_view path);

// ---- BMP and TGA ----
// Uncompressed and RLE BMP of 1, 4, 8, 16, 24 and 32 bits (core, info and
// V4/V5 headers, bit-field masks).
bool ReadBmp(const std::uint8_t* data, std::size_t size, Picture& out);
// TGA types 1, 2, 3 and their RLE forms 9, 10, 11; 8, 15, 16, 24, 32 bits.
bool ReadTga(const std::uint8_t* data, std::size_t size, Picture& out);
// JPEG straight to pixels (through the BMP image, as the loader does).
bool ReadJpeg(const std::uint8_t* data, std::size_t size, Picture& out);

// Chooses the reader: "BM" is a BMP and FF D8 a JPEG whatever the name says;
// otherwise a name ending in ".tga" is read as TGA. `name` is for the log.
bool ReadPicture(const std::uint8_t* data, std::size_t size, std::string_view name, Picture& out);

// Writes a 24-bit (or, with `withAlpha`, 32-bit) BMP file image of the picture.
void WriteBmp(const Picture& picture, std::vector<std::uint8_t>& out, bool withAlpha = false);
// Encodes top-down rows of width x `channels` bytes (3: R, G, B; 4: R, G, B,
// A) as an 8-bit PNG with unfiltered rows. False (logged) on a bad size.
bool EncodePng(const std::uint8_t* rows, int width, int height, int channels, std::vector<std::uint8_t>& out);

// Writes an uncompressed 32-bit TGA file image (top-left origin, 8 alpha bits).
void WriteTga(const Picture& picture, std::vector<std::uint8_t>& out);

// Box-filtered resize to the given size (used for size limits and mip levels).
void ResizePicture(const Picture& in, int width, int height, Picture& out);
