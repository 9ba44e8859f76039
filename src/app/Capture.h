// Picture helpers of the screen capture: BMP headers and rows, pixel
// conversion from the back-buffer formats.
#pragma once
#include <cstdint>
#include <vector>

// Bytes of one 24-bit BMP row, padded to a multiple of 4.
constexpr std::uint32_t BmpRowBytes(int width) { return (std::uint32_t(width) * 3 + 3) & ~3u; }
// The 54-byte header of a bottom-up 24-bit BMP of that size.
void WriteCaptureBmpHeader(int width, int height, std::uint8_t* out);
// One back-buffer pixel (formats 21, 22 and 23) as R, G, B; false for other formats.
bool ConvertPixel(std::uint32_t format, const std::uint8_t* src, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b);
int BytesPerPixel(std::uint32_t format);
// Averages a top-down RGB image down to dw x dh.
void DownscaleRgb(const std::uint8_t* src, int sw, int sh, std::uint8_t* dst, int dw, int dh);
// A whole BMP file from 24-bit pixels: top-down R, G, B or bottom-up B, G, R rows.
std::vector<std::uint8_t> EncodeBmp24(const std::uint8_t* pixels, int width, int height, bool rgbTopDown);
