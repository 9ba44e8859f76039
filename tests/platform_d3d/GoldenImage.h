// Golden pictures of the drawing tests: small RGB PNG files under
// tests/platform_d3d/golden/, compared with a tolerance.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sqtest {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, R, G, B
  const std::uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

bool WritePng(const std::filesystem::path& path, const RgbImage& image);
// Reads the PNG files WritePng makes (8-bit RGB, any row filter).
bool ReadPng(const std::filesystem::path& path, RgbImage* image);

// Compares with the golden picture `name`: a channel may differ by up to
// `tolerance`, and up to `maxBadPixels` pixels may differ more (edges that
// rasterisers place differently). A missing golden is written and the check
// fails, asking for it to be looked at and committed; on a mismatch the
// picture drawn is written beside the test for inspection. Returns "" when
// the picture matches, else the reason.
std::string CompareWithGolden(const std::string& name, const RgbImage& image, int tolerance = 8, int maxBadPixels = 12);

}  // namespace sqtest
