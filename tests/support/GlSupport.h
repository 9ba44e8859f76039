// Drawing tests on Mesa's software renderer: a hidden window with an OpenGL
// device, the back buffer read as RGB, and golden pictures (small RGB PNG
// files) compared with a tolerance.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/d3d/Device.h"

struct SDL_Window;

namespace sqtest {

struct RgbImage {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;  // rows top to bottom, R, G, B
  const std::uint8_t* At(int x, int y) const { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
};

bool WritePng(const std::filesystem::path& path, const RgbImage& image);
// Reads 8-bit RGB or RGBA PNG files (any row filter; alpha is dropped).
bool ReadPng(const std::filesystem::path& path, RgbImage* image);

// Compares with the golden picture `name` in `folder` (below the source
// tree): a channel may differ by up to `tolerance`, and up to `maxBadPixels`
// pixels may differ more (edges that rasterisers place differently). A
// missing golden is written and the check fails, asking for it to be looked
// at and committed; on a mismatch the picture drawn is written to the
// temporary folder. Returns "" when the picture matches, else the reason.
std::string CompareWithGolden(const std::string& folder, const std::string& name, const RgbImage& image,
                              int tolerance = 8, int maxBadPixels = 12);

// The whole back buffer (or its top-left width x height) as RGB rows.
RgbImage GrabBackBuffer(plat::d3d::Device* device, int width, int height);

// A hidden window of the back buffer's size and a device on it: X8R8G8B8
// with a D24S8 depth buffer, lockable, windowed. Opened once per test suite;
// the window and SDL stay until the process ends (see KeepGlDriverLoaded).
struct GlTestDevice {
  SDL_Window* window = nullptr;
  plat::d3d::Direct3D* d3d = nullptr;
  plat::d3d::Device* device = nullptr;
  int width = 0, height = 0;

  // "" on success, else why there is no device.
  std::string Open(int width, int height, const char* title);
  // Releases the device and Direct3D.
  void Close();
  plat::d3d::D3DPRESENT_PARAMETERS Params() const;
};

}  // namespace sqtest
